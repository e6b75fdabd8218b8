#pragma once

#include "tests/support/ChildProcess.h"

#include <QByteArray>
#include <QStringList>

namespace KvTest {

// A part of a test that must run in a process of its own: one that mounts a
// file system in namespaces of its own, or one that is killed halfway
// through a save. The test starts its own binary anew to run only that part
// (StartChildBody) rather than forking: a fork copies the locks that the
// test's other threads (a worker pool, Qt's) held at that moment, and the
// child may wait on them for ever; a program started afresh holds none.
//
// A body runs on the main thread with the application object built and no
// other thread started; it talks to the test through its standard output
// (Say) and its exit code.
using TChildBody = int (*)(const QStringList &arguments);

// Registers a body under `name` at start-up:
//   const KvTest::ChildBody saveOntoReadOnly("SaveOntoReadOnly", &SaveOntoReadOnly);
class ChildBody
{
public:
    ChildBody(const char *name, TChildBody body);
};

// Starts this test binary running the body `name` with `arguments`; its
// lines come to child.ReadLine. False when it could not be started.
bool StartChildBody(ChildProcess &child, const char *name, const QStringList &arguments, const QString &errorFile = {});

// Writes one line to the test that started this body, at once.
void Say(const QByteArray &line);

// For main: whether the command line names a body, and running it (its exit
// code). A body inherits the test's environment and working folder.
bool NamesChildBody(int argc, char **argv);
int RunChildBody(int argc, char **argv);

} // namespace KvTest

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/types.h>

namespace KvTest {

// A helper program of a test (a local server, a key maker), started with
// posix_spawn. QProcess forks, and a fork in a process whose threads
// ThreadSanitizer watches trips up its runtime; posix_spawn it follows. The
// program is killed and reaped when the object goes.
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts `program` (looked up in PATH) with `arguments`; its standard
    // output comes to ReadLine, its error output goes to `errorFile` (empty:
    // this process's). False when it could not be started.
    bool Start(const QString &program, const QStringList &arguments, const QString &errorFile = {});

    // The next line of its output without the line end; empty when none came
    // within `ms` or the output ended.
    QByteArray ReadLine(int ms);

    // Its exit code once it ended within `ms`; -1 when it did not (or was
    // killed by a signal).
    int Wait(int ms);

    void Kill();

private:
    pid_t m_pid = -1;
    int m_output = -1;
    QByteArray m_pending;
};

// Runs a program to its end (at most `ms`): true when it exited with 0.
// `errorText` receives its error output.
bool RunProgram(const QString &program, const QStringList &arguments, QString &errorText, int ms = 30000);

} // namespace KvTest

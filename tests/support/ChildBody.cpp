/*
 * Keeps a table from names to child bodies, filled by ChildBody objects at start-up. When the test
 * binary is started again with the body option, this runs the body that the command line names.
 */
#include "tests/support/ChildBody.h"

#include <QCoreApplication>

#include <cstring>
#include <map>
#include <string>

#include <unistd.h>

namespace KvTest {

namespace {

constexpr char Option[] = "--kv-child-body=";

// A function-local static is built on first use, so ChildBody objects in any file can register
// during static initialisation in any order.
std::map<std::string, TChildBody> &Bodies()
{
    static std::map<std::string, TChildBody> bodies;
    return bodies;
}

} // namespace

ChildBody::ChildBody(const char *name, TChildBody body)
{
    // emplace keeps the first body under a name and ignores a later duplicate.
    Bodies().emplace(name, body);
}

bool StartChildBody(ChildProcess &child, const char *name, const QStringList &arguments, const QString &errorFile)
{
    return child.Start(QCoreApplication::applicationFilePath(),
                       QStringList{QString::fromLatin1(Option) + QString::fromLatin1(name)} + arguments, errorFile);
}

void Say(const QByteArray &line)
{
    const QByteArray bytes = line + '\n';
    for (qsizetype done = 0; done < bytes.size();) {
        // Writes straight to the descriptor, bypassing stdio buffering, and loops over partial
        // writes; on an error the rest of the line is dropped.
        const ssize_t n = ::write(STDOUT_FILENO, bytes.constData() + done, std::size_t(bytes.size() - done));
        if (n <= 0) {
            return;
        }
        done += n;
    }
}

bool NamesChildBody(int argc, char **argv)
{
    // sizeof Option - 1 leaves out the terminating zero, so only the prefix is compared.
    return argc >= 2 && std::strncmp(argv[1], Option, sizeof Option - 1) == 0;
}

int RunChildBody(int argc, char **argv)
{
    const auto found = Bodies().find(argv[1] + sizeof Option - 1);
    if (found == Bodies().end()) {
        // 127 means that no body was registered under that name.
        return 127;
    }
    QStringList arguments;
    for (int i = 2; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return found->second(arguments);
}

} // namespace KvTest

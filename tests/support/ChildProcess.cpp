/*
 * Starts helper programs with posix_spawnp. Their standard output goes through a pipe that
 * ReadLine drains line by line, and their error output can be sent to a file. A started object
 * holds the child's pid and the pipe's read end. Wait reaps the child once it ends. Kill, which
 * the destructor also runs, kills and reaps any child still recorded and closes the pipe.
 */
#include "tests/support/ChildProcess.h"

#include "tests/support/TestEnv.h"

#include <QFile>

#include <chrono>
#include <thread>
#include <vector>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace KvTest {

ChildProcess::~ChildProcess()
{
    Kill();
}

bool ChildProcess::Start(const QString &program, const QStringList &arguments, const QString &errorFile)
{
    int pipeFds[2];
    // O_CLOEXEC keeps both pipe ends out of the child; only the dup2 copy on its standard output
    // survives the exec.
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    const QByteArray errorPath = errorFile.toLocal8Bit();
    if (!errorFile.isEmpty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.constData(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    // argv points into these QByteArrays, so they must outlive the spawn; texts is not changed
    // after the pointers are taken.
    std::vector<QByteArray> texts{program.toLocal8Bit()};
    for (const QString &argument : arguments) {
        texts.push_back(argument.toLocal8Bit());
    }
    std::vector<char *> argv;
    for (QByteArray &text : texts) {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);
    const int failed = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its copy of the write end so that read sees end of file once the child
    // exits.
    close(pipeFds[1]);
    if (failed != 0) {
        close(pipeFds[0]);
        m_pid = -1;
        return false;
    }
    m_output = pipeFds[0];
    return true;
}

QByteArray ChildProcess::ReadLine(int ms)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const qsizetype newline = m_pending.indexOf('\n');
        if (newline >= 0) {
            // A complete line is taken from the buffer first: pending "ok\r\nrest" gives "ok" and
            // keeps "rest". A partial line left when the output ends is never returned.
            QByteArray line = m_pending.left(newline);
            m_pending.remove(0, newline + 1);
            return line.endsWith('\r') ? line.chopped(1) : line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        if (m_output < 0 || left.count() <= 0) {
            return {};
        }
        pollfd wait{m_output, POLLIN, 0};
        // A timeout or an interrupted poll goes round again, and the deadline check there ends the
        // wait.
        if (poll(&wait, 1, int(left.count())) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t got = read(m_output, buffer, sizeof buffer);
        // End of output or a read error closes the pipe, so later calls return empty at once.
        if (got <= 0) {
            close(m_output);
            m_output = -1;
            return {};
        }
        m_pending.append(buffer, got);
    }
}

int ChildProcess::Wait(int ms)
{
    if (m_pid <= 0) {
        return -1;
    }
    int status = 0;
    // Polls waitpid without blocking until it reports this child or `ms` has passed.
    const bool ended = WaitUntil([&] { return waitpid(m_pid, &status, WNOHANG) == m_pid; }, ms);
    if (!ended) {
        return -1;
    }
    // The child is reaped, so dropping its pid keeps Kill from signalling a pid that may be
    // reused.
    m_pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::Kill()
{
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        int status = 0;
        // Blocks until the killed child is reaped, retrying when a signal interrupts waitpid.
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    if (m_output >= 0) {
        close(m_output);
        m_output = -1;
    }
}

bool RunProgram(const QString &program, const QStringList &arguments, QString &errorText, int ms)
{
    const QString errors = NewTempFolder(QStringLiteral("run")) + QStringLiteral("/stderr");
    ChildProcess child;
    if (!child.Start(program, arguments, errors)) {
        errorText = program + QStringLiteral(": cannot be started");
        return false;
    }
    // On a timeout Wait gives -1, and the child is killed when `child` goes out of scope. The
    // error file is read either way.
    const int code = child.Wait(ms);
    QFile file(errors);
    errorText = file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    return code == 0;
}

} // namespace KvTest

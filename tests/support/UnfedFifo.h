#pragma once

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace KvTest {

// A named pipe nobody writes to. A reader that opens it without care waits
// for a writer for ever; so that such a reader fails its test instead of
// hanging it, a watchdog opens the writing end once `graceMs` passed and
// closes it at once, and the reader sees an empty file. ReleasedAReader()
// tells whether anyone had to be let go.
class CUnfedFifo
{
public:
    explicit CUnfedFifo(const QString &path, int graceMs = 3000)
        : m_path(QFile::encodeName(path)), m_made(::mkfifo(m_path.constData(), 0600) == 0)
    {
        m_watchdog = std::thread([this, graceMs] { Watch(graceMs); });
    }
    ~CUnfedFifo()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_watchdog.join();
    }
    CUnfedFifo(const CUnfedFifo &) = delete;
    CUnfedFifo &operator=(const CUnfedFifo &) = delete;

    bool Made() const { return m_made; }
    bool ReleasedAReader() const { return m_released; }

private:
    void Watch(int graceMs)
    {
        std::unique_lock lock(m_mutex);
        const auto done = [this] { return m_done; };
        if (m_wake.wait_for(lock, std::chrono::milliseconds(graceMs), done)) {
            return;
        }
        while (!m_done) {
            // Fails at once while no reader waits on the other end.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                m_released = true;
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(20), done);
        }
    }

    const QByteArray m_path;
    const bool m_made;
    std::atomic<bool> m_released{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_watchdog;
};

} // namespace KvTest

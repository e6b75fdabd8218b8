#include "streams/WakeupFd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <stdexcept>

namespace StreamIO {

CWakeupFd::CWakeupFd()
{
    m_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_fd < 0) {
        throw std::runtime_error("eventfd failed");
    }
}

CWakeupFd::~CWakeupFd()
{
    ::close(m_fd);
}

void CWakeupFd::Signal()
{
    const std::uint64_t one = 1;
    // A full counter (never in practice) is still a pending signal.
    [[maybe_unused]] auto r = ::write(m_fd, &one, sizeof one);
    // After the write: a drain that misses the flag sees the signal as one
    // that came just after it, and the next drain forgets it.
    m_pending.store(true, std::memory_order_release);
}

void CWakeupFd::Drain()
{
    if (!m_pending.exchange(false, std::memory_order_acq_rel)) {
        return;
    }
    std::uint64_t value = 0;
    [[maybe_unused]] auto r = ::read(m_fd, &value, sizeof value);
}

bool CWakeupFd::IsSignalled() const
{
    pollfd p{m_fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

int CWakeupFd::Wait(int fd, short events, int timeoutMs) const
{
    pollfd p[2] = {{fd, events, 0}, {m_fd, POLLIN, 0}};
    const int count = fd >= 0 ? 2 : 1;
    pollfd *set = fd >= 0 ? p : p + 1;
    for (;;) {
        const int r = ::poll(set, count, timeoutMs < 0 ? -1 : timeoutMs);
        if (r < 0) {
            if (errno == EINTR) {
                continue; // a signal handler of the application; wait on
            }
            return -2;
        }
        if (p[1].revents & POLLIN) {
            return -1;
        }
        return fd >= 0 ? p[0].revents : 0;
    }
}

} // namespace StreamIO

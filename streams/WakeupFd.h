#pragma once

#include <poll.h>

#include <atomic>

namespace StreamIO {

// An eventfd that another thread signals to end a poll() of the owning
// thread early. The owner drains it when a transfer starts, so a signal that
// came while nothing was pending never cancels the next transfer.
class CWakeupFd
{
public:
    CWakeupFd();
    ~CWakeupFd();
    CWakeupFd(const CWakeupFd &) = delete;
    CWakeupFd &operator=(const CWakeupFd &) = delete;

    int Fd() const { return m_fd; }
    // Any thread.
    void Signal();
    // Owning thread: forgets signals given so far.
    void Drain();
    // True when a signal is pending, without consuming it.
    bool IsSignalled() const;

    // poll() on fd for events and on the wake-up, up to timeoutMs (-1 no
    // limit). Returns the revents of fd (0 on time-out) or -1 when woken;
    // a failing poll gives -2 with errno set.
    int Wait(int fd, short events, int timeoutMs) const;

private:
    int m_fd = -1;
    // Set after each signal, so that a drain with nothing to forget, at the
    // start and end of every transfer, costs no system call.
    std::atomic<bool> m_pending{false};
};

} // namespace StreamIO

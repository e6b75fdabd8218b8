/*
 * Gives one connection buffered nonblocking reads and writes that stop waiting as soon as the
 * shared stop eventfd is readable. Fill receives into m_buf, and GetByte and Read consume m_pos up
 * to m_len, refilling only when the buffer is empty, so bytes read ahead are kept for later calls.
 * Close ends the connection with a FIN and Reset with an RST.
 */
#include "tools/instrument-sim/SocketIo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace InstrumentSim {

SocketIo::SocketIo(int fd, int stopFd) : m_fd(fd), m_stopFd(stopFd) {}

SocketIo::~SocketIo()
{
    Close();
}

bool SocketIo::WaitFor(short events, int timeoutMs, bool &timedOut)
{
    timedOut = false;
    pollfd fds[2] = {{m_fd, events, 0}, {m_stopFd, POLLIN, 0}};
    for (;;) {
        const int n = ::poll(fds, 2, timeoutMs);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // Stop wins even when the socket is also ready.
        if (n < 0 || fds[1].revents != 0) {
            return false;
        }
        if (n == 0) {
            timedOut = true;
            return false;
        }
        // POLLERR or POLLHUP also count as ready, so the next recv or send reports them.
        return true; // readable, writable, or an error the next call reports
    }
}

int SocketIo::Fill(int timeoutMs)
{
    if (m_fd < 0) {
        return kClosed;
    }
    for (;;) {
        // recv is tried before waiting, so queued data is taken without a poll. Each wait gets the
        // full timeoutMs again.
        const ssize_t got = ::recv(m_fd, m_buf, sizeof m_buf, 0);
        if (got > 0) {
            m_pos = 0;
            m_len = static_cast<std::size_t>(got);
            return 0;
        }
        // A zero return means the peer closed the connection.
        if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            return kClosed;
        }
        bool timedOut = false;
        if (!WaitFor(POLLIN, timeoutMs, timedOut)) {
            return timedOut ? kTimeout : kClosed;
        }
    }
}

int SocketIo::GetByte(int timeoutMs)
{
    if (m_pos == m_len) {
        if (const int r = Fill(timeoutMs); r != 0) {
            return r;
        }
    }
    // The cast yields a byte value from 0 to 255.
    return static_cast<unsigned char>(m_buf[m_pos++]);
}

bool SocketIo::Read(char *dest, std::size_t n, int timeoutMs)
{
    while (n > 0) {
        if (m_pos == m_len && Fill(timeoutMs) != 0) {
            // On failure, bytes already copied are consumed and lost, and timeout cannot be told
            // apart from close.
            return false;
        }
        const std::size_t take = std::min(n, m_len - m_pos);
        std::memcpy(dest, m_buf + m_pos, take);
        m_pos += take;
        dest += take;
        n -= take;
    }
    return true;
}

bool SocketIo::Trickle(const QByteArray &data, int gapMs)
{
    for (const char byte : data) {
        if (!Write(&byte, 1)) {
            return false;
        }
        // The gap is waited on the stop fd, so a stop cuts the trickle short. Any nonzero n,
        // whether stop or a poll error, ends it.
        pollfd stop = {m_stopFd, POLLIN, 0};
        int n = 0;
        while ((n = ::poll(&stop, 1, gapMs)) < 0 && errno == EINTR) {
        }
        if (n != 0) {
            return false;
        }
    }
    return true;
}

bool SocketIo::Write(const char *data, std::size_t n)
{
    while (n > 0 && m_fd >= 0) {
        // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE.
        const ssize_t put = ::send(m_fd, data, n, MSG_NOSIGNAL);
        if (put > 0) {
            data += put;
            n -= static_cast<std::size_t>(put);
            continue;
        }
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return false;
        }
        bool timedOut = false;
        // Waits without a timeout, so only readiness, an error or a stop ends the wait.
        if (!WaitFor(POLLOUT, -1, timedOut)) {
            return false;
        }
    }
    return n == 0;
}

void SocketIo::Close()
{
    // Sends a FIN before closing. Setting m_fd to -1 makes a second call harmless.
    if (m_fd >= 0) {
        ::shutdown(m_fd, SHUT_WR);
        ::close(m_fd);
        m_fd = -1;
    }
}

void SocketIo::Reset()
{
    if (m_fd >= 0) {
        // A zero linger makes close discard unsent data and send an RST.
        linger abort{1, 0};
        ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(m_fd);
        m_fd = -1;
    }
}

} // namespace InstrumentSim

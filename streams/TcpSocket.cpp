#include "streams/TcpSocket.h"

#include "streams/Deadline.h"
#include "streams/SocketError.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace StreamIO {

CTcpSocket::~CTcpSocket()
{
    if (m_listener >= 0) {
        ::close(m_listener);
    }
}

std::uint32_t CTcpSocket::Open()
{
    if (!IsServer()) {
        return Connect(SOCK_STREAM);
    }
    int fd = -1;
    if (const std::uint32_t result = Bind(SOCK_STREAM, fd)) {
        return result;
    }
    if (::listen(fd, 1) != 0) {
        const std::uint32_t result = WsaFromErrno(errno);
        ::close(fd);
        return result;
    }
    m_listener = fd;
    return 0;
}

std::uint32_t CTcpSocket::Close()
{
    const std::uint32_t result = CIpSocket::Close();
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
    }
    return result;
}

std::uint32_t CTcpSocket::Accept(int waitMs)
{
    if (m_listener < 0) {
        return WsaENotConn;
    }
    if (const std::uint32_t result = Wait(m_listener, POLLIN, waitMs)) {
        return result;
    }
    const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        // A client that gave up between the poll and the accept.
        return errno == EAGAIN || errno == ECONNABORTED ? 1460 : WsaFromErrno(errno);
    }
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on);
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    SetNoDelay(fd);
    SetSocket(fd);
    m_connected = true;
    // One client per listen: later ones are refused until this one is gone.
    ::close(m_listener);
    m_listener = -1;
    return 0;
}

std::uint32_t CTcpSocket::Repair()
{
    // Also after a reconnect that failed: the next transfer tries again.
    const bool lost = IsServer() ? Socket() < 0 && m_listener < 0 : Socket() < 0;
    return m_broken || lost ? Reestablish() : 0;
}

std::uint32_t CTcpSocket::Receive(void *buffer, int size, int &count, int waitMs)
{
    count = 0;
    if (const std::uint32_t result = Repair()) {
        return result;
    }
    const CDeadline deadline(waitMs);
    if (IsServer() && !m_connected) {
        if (const std::uint32_t result = Accept(waitMs)) {
            return result;
        }
    }
    for (;;) {
        if (const std::uint32_t result = Wait(Socket(), POLLIN, deadline.RemainingMs())) {
            if (IsServer() && IsConnectionLoss(result)) {
                return Reestablish();
            }
            return result;
        }
        const ssize_t got = ::recv(Socket(), buffer, static_cast<size_t>(size), 0);
        if (got > 0) {
            count = static_cast<int>(got);
            return 0;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
            continue;
        }
        if (got < 0 && !IsServer()) {
            const std::uint32_t error = WsaFromErrno(errno);
            if (IsResetCode(error)) {
                // The stream connects anew and its read goes on.
                m_broken = true;
                return error;
            }
        }
        if (got < 0 || IsServer()) {
            // Failed or (on a server) closed: a new connection takes its
            // place, and what the new open gives is the result.
            return Reestablish();
        }
        m_peerClosed = true;
        return 0;
    }
}

std::uint32_t CTcpSocket::Send(const void *buffer, int size, int &count)
{
    count = 0;
    if (const std::uint32_t result = Repair()) {
        return result;
    }
    const CDeadline deadline(WriteTimeout());
    if (IsServer() && !m_connected) {
        if (const std::uint32_t result = Accept(WriteTimeout())) {
            return result;
        }
    }
    const auto *p = static_cast<const char *>(buffer);
    while (count < size) {
        if (const std::uint32_t result = Wait(Socket(), POLLOUT, deadline.RemainingMs())) {
            return result;
        }
        const ssize_t put = ::send(Socket(), p + count, static_cast<size_t>(size - count), MSG_NOSIGNAL);
        if (put >= 0) {
            count += static_cast<int>(put);
            continue;
        }
        if (errno == EAGAIN || errno == EINTR) {
            continue;
        }
        const std::uint32_t result = WsaFromErrno(errno);
        if (!IsConnectionLoss(result)) {
            return result;
        }
        if (IsServer()) {
            count = 0;
            return Reestablish();
        }
        // The connection is replaced before the next transfer (the reset
        // shows only once on this system). A reset goes to the stream, which
        // connects anew at once.
        m_broken = true;
        if (IsResetCode(result)) {
            return result;
        }
        count = 0;
        return 0;
    }
    return 0;
}

} // namespace StreamIO

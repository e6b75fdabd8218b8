/*
 * Socket layer shared by the TCP and UDP transports. It splits "IP:host:port" names, connects
 * clients with a bounded and abortable wait, binds servers, and runs the transfer and cancel
 * handshake. Every wait goes through the wake-up descriptor, so a Cancel taken under m_mutex
 * together with BeginTransfer and EndTransfer can end a poll from another thread. A cancelled
 * transfer marks the socket broken at EndTransfer, and Close clears the broken and peer-closed
 * flags. Results are 0 or Winsock-style codes from the SocketError helpers.
 */
#include "streams/IpSocket.h"

#include "platform/Ansi.h"
#include "streams/Deadline.h"
#include "streams/SocketError.h"
#include "streams/TransportSettings.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace StreamIO {

namespace {

// Connect waits are cut into slices of at most this length, so IsConnectAborted is checked at
// least this often.
constexpr int kAbortPollMs = 50;

} // namespace

void SetNoDelay(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

bool ParseNumericIPv4(const QByteArray &host, sockaddr_in &address)
{
    const QList<QByteArray> parts = host.split('.');
    if (parts.size() != 4) {
        return false;
    }
    std::uint32_t value = 0;
    for (const QByteArray &part : parts) {
        // The three-digit cap keeps number at 999 or less before the 255 check, so the arithmetic
        // cannot overflow.
        if (part.isEmpty() || part.size() > 3) {
            return false;
        }
        unsigned number = 0;
        for (char c : part) {
            if (c < '0' || c > '9') {
                return false;
            }
            number = number * 10 + static_cast<unsigned>(c - '0');
        }
        if (number > 255) {
            return false;
        }
        // Each part shifts the earlier ones up one byte, so the first part ends as the most
        // significant byte.
        value = (value << 8) | number;
    }
    std::memset(&address, 0, sizeof address);
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(value);
    return true;
}

CIpSocket::CIpSocket(const QString &name)
{
    // Examples: "IP:dev:5025" has its first ':' at 2 and its last at 6, giving host "dev" and port
    // "5025". "IP::5025" gives an empty host, which makes a server. "dev:80" gives "dev" and "80".
    // A name with no ':' is all host with an empty port.
    const qsizetype first = name.indexOf(QLatin1Char(':'));
    const qsizetype last = name.lastIndexOf(QLatin1Char(':'));
    QString host;
    QString port;
    if (first < 0) {
        host = name;
    } else if (first == last) {
        host = name.left(first);
        port = name.mid(last + 1);
    } else {
        host = name.mid(first + 1, last - first - 1);
        port = name.mid(last + 1);
    }
    m_host = Ansi::FromUnicode(host);
    m_port = Ansi::FromUnicode(port);
}

CIpSocket::~CIpSocket()
{
    if (m_socket >= 0) {
        ::close(m_socket);
    }
}

void CIpSocket::SetSocket(int fd)
{
    std::lock_guard lock(m_mutex);
    m_socket = fd;
}

std::uint32_t CIpSocket::Close()
{
    std::uint32_t result = 0;
    if (m_socket >= 0) {
        // A connection the peer already ended has nothing left to shut.
        if (m_connected && ::shutdown(m_socket, SHUT_RDWR) != 0 && errno != ENOTCONN) {
            result = WsaFromErrno(errno);
        }
        m_connected = false;
        // The member is cleared under the lock before close, so that a Cancel never shuts a
        // descriptor number the system may already have reused.
        const int fd = m_socket;
        SetSocket(-1);
        ::close(fd);
    }
    // Reset even when there was no socket, so the next Open starts with clean flags.
    m_peerClosed = false;
    m_broken = false;
    return result;
}

std::uint32_t CIpSocket::Reestablish()
{
    Close();
    return Open();
}

std::uint32_t CIpSocket::ReadableCount()
{
    int available = 0;
    // A missing socket, a failing ioctl and a negative count all read as nothing waiting.
    if (m_socket < 0 || ::ioctl(m_socket, FIONREAD, &available) != 0 || available < 0) {
        return 0;
    }
    return static_cast<std::uint32_t>(available);
}

void CIpSocket::BeginTransfer()
{
    std::lock_guard lock(m_mutex);
    m_inTransfer = true;
    m_cancelled = false;
    // Discards a wake-up left over from an earlier cancel, so that it cannot end this transfer's
    // first wait.
    m_wake.Drain();
}

void CIpSocket::EndTransfer()
{
    std::lock_guard lock(m_mutex);
    m_inTransfer = false;
    // Whatever the transfer delivered, the connection may carry the rest of
    // an answer no one waits for any more: the next transfer connects anew.
    if (m_cancelled) {
        m_broken = true;
        m_cancelled = false;
    }
    // No Cancel can signal after this point until the next BeginTransfer, so the drain leaves the
    // descriptor quiet.
    m_wake.Drain();
}

bool CIpSocket::Cancel()
{
    // One step under the lock with BeginTransfer and EndTransfer: a cancel
    // either finds no transfer and does nothing, or marks the transfer it
    // ends, so that EndTransfer always sees it.
    std::lock_guard lock(m_mutex);
    if (!m_inTransfer) {
        return false;
    }
    m_cancelled = true;
    m_wake.Signal();
    int type = 0;
    socklen_t length = sizeof type;
    // Only stream sockets are shut down; a UDP transfer is ended by the wake-up signal alone.
    if (m_socket >= 0 && ::getsockopt(m_socket, SOL_SOCKET, SO_TYPE, &type, &length) == 0 && type == SOCK_STREAM) {
        ::shutdown(m_socket, SHUT_RDWR);
    }
    return true;
}

std::uint32_t CIpSocket::Wait(int fd, short events, int timeoutMs, short *revents) const
{
    // As read here, the wake-up wait gives -1 when signalled, -2 when poll failed with errno set,
    // and otherwise the event mask, with 0 meaning no event before the time-out.
    const int r = m_wake.Wait(fd, events, timeoutMs);
    if (r == -1) {
        return ErrorOperationAborted;
    }
    if (r == -2) {
        return WsaFromErrno(errno);
    }
    if (revents) {
        *revents = static_cast<short>(r);
    }
    return r == 0 ? 1460 : 0;
}

std::uint32_t CIpSocket::ResolveClient(int type, addrinfo **list)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = type;
    hints.ai_protocol = type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP;
    const int r = ::getaddrinfo(m_host.constData(), m_port.constData(), &hints, list);
    // errno is passed along for resolver failures that report their cause through it.
    return r == 0 ? 0 : WsaFromGai(r, errno);
}

std::uint32_t CIpSocket::ConnectOne(int type, const sockaddr *address, unsigned length)
{
    // Non-blocking, so connect returns EINPROGRESS at once and the loop below decides how long to
    // wait.
    const int fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return WsaFromErrno(errno);
    }
    std::uint32_t result = 0;
    if (::connect(fd, address, length) != 0) {
        if (errno != EINPROGRESS) {
            result = WsaFromErrno(errno);
        } else {
            // The connect has a limit of its own and listens to the device
            // worker's abort, so a dead host cannot hold a thread for minutes.
            const CDeadline deadline(ConnectTimeoutMs());
            for (;;) {
                if (IsConnectAborted()) {
                    result = WsaEIntr;
                    break;
                }
                const int left = deadline.RemainingMs();
                if (left == 0) {
                    result = WsaETimedOut;
                    break;
                }
                // Example: with 120 ms left the slice is 50; with 30 left it is 30. A negative
                // remainder, like a large one, polls for 50.
                const int slice = left < 0 || left > kAbortPollMs ? kAbortPollMs : left;
                result = Wait(fd, POLLOUT, slice);
                // A slice that ended without an event only goes round again, to check the abort
                // and the deadline.
                if (result == 1460) {
                    continue;
                }
                if (result == 0) {
                    // Writability only says the connect finished; SO_ERROR tells whether it
                    // succeeded.
                    int error = 0;
                    socklen_t size = sizeof error;
                    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
                        error = errno;
                    }
                    result = error == 0 ? 0 : WsaFromErrno(error);
                }
                break;
            }
        }
    }
    if (result != 0) {
        ::close(fd);
        return result;
    }
    if (type == SOCK_STREAM) {
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_OOBINLINE, &on, sizeof on);
        SetNoDelay(fd);
    }
    // The descriptor is stored, under the lock, only once the connect has succeeded.
    SetSocket(fd);
    m_connected = true;
    return 0;
}

std::uint32_t CIpSocket::Connect(int type)
{
    sockaddr_in numeric{};
    // A numeric host with a decimal port of at most 65535 skips the resolver; any other port text
    // falls through to getaddrinfo.
    if (ParseNumericIPv4(m_host, numeric)) {
        bool ok = false;
        const unsigned port = QString::fromLatin1(m_port).toUInt(&ok);
        if (ok && port <= 0xFFFF) {
            numeric.sin_port = htons(static_cast<std::uint16_t>(port));
            return ConnectOne(type, reinterpret_cast<const sockaddr *>(&numeric), sizeof numeric);
        }
    }
    addrinfo *list = nullptr;
    std::uint32_t result = ResolveClient(type, &list);
    if (result != 0) {
        return result;
    }
    for (addrinfo *a = list; a; a = a->ai_next) {
        result = ConnectOne(type, a->ai_addr, a->ai_addrlen);
        // An abort or cancel stops the search; otherwise every address is tried and the last one's
        // code is returned.
        if (result == 0 || result == WsaEIntr || result == ErrorOperationAborted) {
            break;
        }
    }
    ::freeaddrinfo(list);
    return result;
}

std::uint32_t CIpSocket::Bind(int type, int &fd)
{
    fd = -1;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = type;
    hints.ai_protocol = type == SOCK_STREAM ? IPPROTO_TCP : IPPROTO_UDP;
    // Numeric flags only: the bind address and port are never looked up by name.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV | AI_NUMERICHOST;
    // Every IPv4 address unless the settings name one.
    const QByteArray bindTo = ServerBindAddress().toLatin1();
    sockaddr_in numeric{};
    // The format is checked first, so that a host name in the settings gives WsaEAddrNotAvail
    // rather than a resolver error.
    if (!bindTo.isEmpty() && !ParseNumericIPv4(bindTo, numeric)) {
        return WsaEAddrNotAvail;
    }
    addrinfo *list = nullptr;
    const int r = ::getaddrinfo(bindTo.isEmpty() ? nullptr : bindTo.constData(), m_port.constData(), &hints, &list);
    if (r != 0) {
        return WsaFromGai(r, errno);
    }
    std::uint32_t result = 0;
    fd = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result = WsaFromErrno(errno);
    } else {
        if (type == SOCK_STREAM) {
            // The server listens anew after every client; without this the
            // port stays blocked while the last connection lingers.
            const int on = 1;
            ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        }
        // Only the first address getaddrinfo returns is bound; on success the caller owns fd, and
        // on failure fd is -1.
        if (::bind(fd, list->ai_addr, list->ai_addrlen) != 0) {
            result = WsaFromErrno(errno);
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(list);
    return result;
}

} // namespace StreamIO

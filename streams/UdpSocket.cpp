#include "streams/UdpSocket.h"

#include "streams/SocketError.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace StreamIO {

namespace {

// An ICMP "port unreachable" shows as ECONNREFUSED here and as
// WSAECONNRESET on Windows; the stream treats it as the reset it was there.
std::uint32_t UdpError(int err)
{
    return err == ECONNREFUSED ? WsaEConnReset : WsaFromErrno(err);
}

} // namespace

std::uint32_t CUdpSocket::Open()
{
    if (!IsServer()) {
        return Connect(SOCK_DGRAM);
    }
    int fd = -1;
    if (const std::uint32_t result = Bind(SOCK_DGRAM, fd)) {
        return result;
    }
    SetSocket(fd);
    m_connected = false;
    return 0;
}

std::uint32_t CUdpSocket::Close()
{
    // A datagram socket is never shut down, only closed.
    m_connected = false;
    const std::uint32_t result = CIpSocket::Close();
    m_pending.Clear();
    return result;
}

std::uint32_t CUdpSocket::ReadableCount()
{
    return static_cast<std::uint32_t>(m_pending.Size()) + CIpSocket::ReadableCount();
}

std::uint32_t CUdpSocket::ReceiveDatagram(void *buffer, int size, int &count)
{
    // The size of the datagram waiting, whatever the request.
    const ssize_t length = ::recv(Socket(), nullptr, 0, MSG_PEEK | MSG_TRUNC);
    if (length < 0) {
        return UdpError(errno);
    }
    // A datagram larger than the request is taken whole and served from here.
    const bool whole = length > size;
    void *target = whole ? m_pending.Reserve(static_cast<std::size_t>(length)) : buffer;
    const std::size_t capacity = static_cast<std::size_t>(whole ? length : size);
    ssize_t got = 0;
    if (IsServer()) {
        m_peerLength = sizeof m_peer;
        got = ::recvfrom(Socket(), target, capacity, 0, reinterpret_cast<sockaddr *>(&m_peer), &m_peerLength);
        m_connected = got > 0;
    } else {
        got = ::recv(Socket(), target, capacity, 0);
    }
    if (got < 0) {
        m_pending.Clear();
        return UdpError(errno);
    }
    if (!whole) {
        count = static_cast<int>(got);
        return 0;
    }
    m_pending.Commit(static_cast<std::size_t>(got));
    count = static_cast<int>(m_pending.Take(buffer, static_cast<std::size_t>(size)));
    return 0;
}

std::uint32_t CUdpSocket::Receive(void *buffer, int size, int &count, int waitMs)
{
    count = 0;
    if (!m_pending.Empty()) {
        count = static_cast<int>(m_pending.Take(buffer, static_cast<std::size_t>(size)));
        return 0;
    }
    if (Socket() < 0) {
        return WsaENotSock;
    }
    if (const std::uint32_t result = Wait(Socket(), POLLIN, waitMs)) {
        if (IsServer()) {
            m_connected = false;
        }
        return result;
    }
    const std::uint32_t result = ReceiveDatagram(buffer, size, count);
    if (result != 0 && IsServer()) {
        m_connected = false;
    }
    return result;
}

std::uint32_t CUdpSocket::Send(const void *buffer, int size, int &count)
{
    count = 0;
    if (!m_connected || Socket() < 0) {
        return 0; // a server has nobody to answer before it heard from someone
    }
    if (const std::uint32_t result = Wait(Socket(), POLLOUT, WriteTimeout())) {
        return result;
    }
    ssize_t put = 0;
    if (IsServer()) {
        put = ::sendto(Socket(), buffer, static_cast<size_t>(size), MSG_NOSIGNAL,
                       reinterpret_cast<const sockaddr *>(&m_peer), m_peerLength);
    } else {
        put = ::send(Socket(), buffer, static_cast<size_t>(size), MSG_NOSIGNAL);
    }
    if (put >= 0) {
        count = static_cast<int>(put);
        return 0;
    }
    const std::uint32_t result = UdpError(errno);
    if (IsServer()) {
        m_connected = false;
    }
    if (result == WsaEConnAborted || result == WsaEConnReset || result == WsaETimedOut) {
        return 0;
    }
    return result;
}

} // namespace StreamIO

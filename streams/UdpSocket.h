#pragma once

#include "streams/ByteQueue.h"
#include "streams/IpSocket.h"

#include <sys/socket.h>

namespace StreamIO {

// UDP: a client whose peer is fixed by connecting, or a server bound to the
// port that answers the sender of the last datagram it received. A datagram
// larger than a receive request is kept and served by the next receives.
class CUdpSocket : public CIpSocket
{
public:
    using CIpSocket::CIpSocket;

    std::uint32_t Open() override;
    std::uint32_t Close() override;
    std::uint32_t Receive(void *buffer, int size, int &count, int waitMs) override;
    std::uint32_t Send(const void *buffer, int size, int &count) override;
    std::uint32_t ReadableCount() override;

private:
    std::uint32_t ReceiveDatagram(void *buffer, int size, int &count);

    sockaddr_storage m_peer{};
    socklen_t m_peerLength = 0;
    CByteQueue m_pending;
};

} // namespace StreamIO

#pragma once

#include "streams/IpSocket.h"

namespace StreamIO {

// TCP: a client connected to host:port, or a server that listens on the
// port (every IPv4 address) and takes exactly one client, accepted by the
// first receive or send; after that client it listens anew.
class CTcpSocket : public CIpSocket
{
public:
    using CIpSocket::CIpSocket;
    ~CTcpSocket() override;

    std::uint32_t Open() override;
    std::uint32_t Close() override;
    std::uint32_t Receive(void *buffer, int size, int &count, int waitMs) override;
    std::uint32_t Send(const void *buffer, int size, int &count) override;

    bool IsListening() const { return m_listener >= 0; }

private:
    // Server without a client: waits up to waitMs for one (1460 when none).
    std::uint32_t Accept(int waitMs);
    // A connection lost or cut off by Cancel is replaced before use.
    std::uint32_t Repair();

    int m_listener = -1;
};

} // namespace StreamIO

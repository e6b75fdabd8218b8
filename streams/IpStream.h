#pragma once

#include "streams/IoStream.h"

#include <memory>
#include <mutex>

namespace StreamIO {

class CIpSocket;

// The instrument protocol over Ethernet: "IP:host:port" is a TCP client,
// "IP::port" a TCP server that takes the first client (bound to every IPv4
// address of this computer), and flag 0x8000 makes either a UDP endpoint.
// The read keeps its own time-out loop above the socket and reconnects by
// itself when the peer aborts or resets the connection.
//
// CancelIo may come from another thread: it ends the read or write in
// progress (which returns what it moved with 1460) and, for TCP, the
// connection, which the next transfer replaces. Only the owning thread
// opens, closes and deletes the stream.
class CIpStream : public CIoStream
{
public:
    CIpStream();
    // Opens; throws the failure with the name.
    CIpStream(const QString &name, std::uint32_t flags);
    ~CIpStream() override;

    // "IP:" is put in front of a name without it.
    bool Open(const QString &name, std::uint32_t flags) override;
    void Close() override;
    bool IsOpen() const override { return m_socket != nullptr; }
    void PurgeInput() override;
    std::uint32_t GetInputCount() override;
    bool GetTimeouts(std::int32_t &readMs, std::int32_t &writeMs) override;
    bool SetTimeouts(std::int32_t readMs, std::int32_t writeMs) override;
    // Closes the socket, waits 50 ms and opens it again.
    bool Abort() override;
    bool CancelIo() override;
    std::uint32_t Read(void *buffer, std::uint32_t count) override;
    std::uint32_t Write(const void *buffer, std::uint32_t count) override;

    bool IsConnected() const;

private:
    void RequireSocket(std::uint32_t accessFlag, std::uint32_t refusal);
    // After a reset: a new connection on the same socket object; 0 or the
    // failing open's code (the stream stays open and the next transfer
    // tries again).
    std::uint32_t Reconnect();
    void DropSocket();

    std::unique_ptr<CIpSocket> m_socket;
    // Guards m_socket against CancelIo from another thread.
    mutable std::mutex m_socketMutex;
};

} // namespace StreamIO

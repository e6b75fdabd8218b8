/*
 * The byte-stream face of the socket layer. Open picks a UDP or TCP socket from the flags and
 * keeps it only once it has opened. Read and Write wrap each transfer in a TransferScope so that
 * CancelIo from another thread can end it. A reset is handled by reconnecting the same socket
 * object, and Read keeps one deadline across its receives, so a reconnect spends the same
 * time-out. Cancellation and time-outs are recorded as 1460; other socket codes are thrown through
 * Fail. m_socketMutex covers the pointer where another thread can reach it: in CancelIo, in Open's
 * store and in DropSocket.
 */
#include "streams/IpStream.h"

#include "platform/FileException.h"
#include "streams/Deadline.h"
#include "streams/SocketError.h"
#include "streams/TcpSocket.h"
#include "streams/UdpSocket.h"

#include <chrono>
#include <thread>
#include <vector>

namespace StreamIO {

namespace {

constexpr auto kAbortPause = std::chrono::milliseconds(50);

// Brackets one stream transfer on the socket (see CIpSocket::BeginTransfer).
class TransferScope
{
public:
    // Begin in the constructor and end in the destructor, so that EndTransfer also runs when Fail
    // throws out of a transfer.
    explicit TransferScope(CIpSocket &socket) : m_socket(socket) { m_socket.BeginTransfer(); }
    ~TransferScope() { m_socket.EndTransfer(); }
    TransferScope(const TransferScope &) = delete;
    TransferScope &operator=(const TransferScope &) = delete;

private:
    CIpSocket &m_socket;
};

} // namespace

CIpStream::CIpStream() = default;

CIpStream::CIpStream(const QString &name, std::uint32_t flags)
{
    if (!Open(name, flags)) {
        // Reached with the code Open recorded; a socket that fails to open is thrown from inside
        // Open already.
        throw FileException(GetLastError(), GetName());
    }
}

CIpStream::~CIpStream()
{
    if (m_socket) {
        m_socket->Close();
        DropSocket();
    }
}

void CIpStream::DropSocket()
{
    // old is declared before the lock, so it is destroyed after the lock is released: the socket's
    // destructor runs outside the mutex, and CancelIo sees either the old socket or none.
    std::unique_ptr<CIpSocket> old;
    std::lock_guard lock(m_socketMutex);
    old = std::move(m_socket);
}

bool CIpStream::Open(const QString &name, std::uint32_t flags)
{
    if (IsOpen()) {
        // A second Open is refused with a recorded code, not an exception.
        SetLastError(FileException::NotSupported);
        return false;
    }
    const QString full =
        name.startsWith(QLatin1String("IP:"), Qt::CaseInsensitive) ? name : QStringLiteral("IP:") + name;
    BeginOpen(full, flags);
    std::unique_ptr<CIpSocket> socket;
    if (flags & Udp) {
        socket = std::make_unique<CUdpSocket>(full);
    } else {
        socket = std::make_unique<CTcpSocket>(full);
    }
    // On failure the new socket is freed here and Fail throws, leaving the stream closed but with
    // the name and flags that Reopen uses.
    if (const std::uint32_t result = socket->Open()) {
        Fail(result);
    }
    std::lock_guard lock(m_socketMutex);
    m_socket = std::move(socket);
    return true;
}

void CIpStream::Close()
{
    ClearError();
    if (!m_socket) {
        Fail(FileException::InvalidHandle);
    }
    const std::uint32_t result = m_socket->Close();
    // Dropped even when the close reports a failure, which is thrown afterwards.
    DropSocket();
    if (result != 0) {
        Fail(result);
    }
}

std::uint32_t CIpStream::Reconnect()
{
    // The same socket object connects anew, so its time-outs stay and a
    // cancel from another thread still reaches the connect. When that fails
    // it stays, closed, and the next transfer tries again.
    return m_socket->Reestablish();
}

bool CIpStream::GetTimeouts(std::int32_t &readMs, std::int32_t &writeMs)
{
    if (!m_socket) {
        return false;
    }
    readMs = m_socket->ReadTimeout();
    writeMs = m_socket->WriteTimeout();
    return true;
}

bool CIpStream::SetTimeouts(std::int32_t readMs, std::int32_t writeMs)
{
    if (!m_socket) {
        return false;
    }
    // Every negative value becomes -1, the socket's "no limit".
    m_socket->SetTimeouts(readMs < 0 ? -1 : readMs, writeMs < 0 ? -1 : writeMs);
    return true;
}

std::uint32_t CIpStream::GetInputCount()
{
    return m_socket ? m_socket->ReadableCount() : 0;
}

void CIpStream::PurgeInput()
{
    ClearError();
    if (!m_socket) {
        return;
    }
    // Drains only what FIONREAD reports, in chunks of at most 4096 with no wait, and stops at any
    // error or empty receive; the last result stays in GetLastError.
    std::vector<char> scratch(4096);
    std::uint32_t waiting = m_socket->ReadableCount();
    while (waiting > 0) {
        const int want = waiting < scratch.size() ? static_cast<int>(waiting) : static_cast<int>(scratch.size());
        int count = 0;
        const std::uint32_t result = m_socket->Receive(scratch.data(), want, count, 0);
        SetLastError(result);
        if (result != 0 || count == 0) {
            break;
        }
        waiting = m_socket->ReadableCount();
    }
}

bool CIpStream::Abort()
{
    if (!m_socket) {
        return false;
    }
    ClearError();
    // The close result is ignored; only a failing reopen is thrown.
    m_socket->Close();
    std::this_thread::sleep_for(kAbortPause);
    if (const std::uint32_t result = m_socket->Open()) {
        Fail(result);
    }
    return true;
}

bool CIpStream::CancelIo()
{
    // Held so that the owning thread cannot drop the socket while Cancel runs on it.
    std::lock_guard lock(m_socketMutex);
    if (m_socket) {
        m_socket->Cancel();
    }
    return true;
}

bool CIpStream::IsConnected() const
{
    return m_socket && m_socket->IsConnected();
}

void CIpStream::RequireSocket(std::uint32_t accessFlag, std::uint32_t refusal)
{
    if (!m_socket) {
        Fail(FileException::InvalidHandle);
    }
    if (!(GetOpenFlags() & accessFlag)) {
        Fail(refusal);
    }
}

std::uint32_t CIpStream::Read(void *buffer, std::uint32_t count)
{
    RequireSocket(OpenRead, FileException::ReadFault);
    ClearError();
    if (count == 0) {
        return 0;
    }
    // One deadline for the whole read: each Receive waits only for what remains of it.
    const CDeadline deadline(m_socket->ReadTimeout());
    TransferScope scope(*m_socket);
    auto *p = static_cast<char *>(buffer);
    std::uint32_t total = 0;
    for (;;) {
        int got = 0;
        std::uint32_t result =
            m_socket->Receive(p + total, static_cast<int>(count - total), got, deadline.RemainingMs());
        // Counted before the result is checked, so bytes from a receive that also failed are kept.
        total += static_cast<std::uint32_t>(got);
        // A reset connection is replaced and the read goes on within its
        // time-out, whether or not part of the data came before the reset.
        const bool reset = IsResetCode(result);
        if (reset) {
            result = Reconnect();
        }
        SetLastError(result);
        if (result == ErrorOperationAborted) {
            // A cancelled read returns what it got and looks like a time-out to the caller.
            SetLastError(FileException::Timeout);
            return total;
        }
        if (result != 0 && result != FileException::Timeout) {
            Fail(result);
        }
        // Example: a first receive that returns 0 with 0 bytes and no reset means the peer closed,
        // so 38 is recorded. After a reset this is skipped and the loop tries the new connection.
        if (!reset && total == 0 && result != FileException::Timeout) {
            // The peer ended the connection before anything came.
            SetLastError(FileException::HandleEof);
            return total;
        }
        // Here result is 0 or the time-out code; a time-out returns whatever was read.
        if (result != 0 || total == count) {
            return total;
        }
        // A peer that closed after part of the data ends the read with what came, recorded as a
        // time-out.
        if (m_socket->PeerClosed() || deadline.Passed()) {
            SetLastError(FileException::Timeout);
            return total;
        }
    }
}

std::uint32_t CIpStream::Write(const void *buffer, std::uint32_t count)
{
    RequireSocket(OpenWrite, FileException::WriteFault);
    ClearError();
    if (count == 0) {
        return 0;
    }
    TransferScope scope(*m_socket);
    int put = 0;
    std::uint32_t result = m_socket->Send(buffer, static_cast<int>(count), put);
    if (IsResetCode(result)) {
        result = Reconnect();
        // Nothing of it reached the old connection: it goes out on the new
        // one. Part of it did: it is not sent again.
        if (result == 0 && put == 0) {
            result = m_socket->Send(buffer, static_cast<int>(count), put);
            if (IsResetCode(result)) {
                result = 0; // replaced before the next transfer
            }
        }
    }
    SetLastError(result);
    if (result == ErrorOperationAborted) {
        // As in Read, a cancelled write returns what went out and is recorded as a time-out.
        SetLastError(FileException::Timeout);
        return static_cast<std::uint32_t>(put);
    }
    if (result != 0 && result != FileException::Timeout) {
        Fail(result);
    }
    if (put == 0 && result != FileException::Timeout) {
        // Example: a resend that hit a second reset leaves result 0 with put 0, so 38 is recorded.
        SetLastError(FileException::HandleEof);
    }
    return static_cast<std::uint32_t>(put);
}

} // namespace StreamIO

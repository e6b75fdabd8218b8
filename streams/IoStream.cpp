/*
 * Shared bookkeeping for every transport. The constructor and destructor tie the stream into the
 * stream table for its whole life, BeginOpen records the name and flags that Reopen replays, and
 * Fail or FailSystem record a code before throwing it with the name. Reads and writes start with
 * BeginRead or BeginWrite, which throw when the stream is closed or opened for the other
 * direction. The default time-out and seek members report no support.
 */
#include "streams/IoStream.h"

#include "platform/FileException.h"
#include "streams/StreamTable.h"

#include <exception>

namespace StreamIO {

CIoStream::CIoStream(QString name) : m_name(std::move(name))
{
    m_handle = detail::RegisterStream(this);
}

CIoStream::~CIoStream()
{
    detail::UnregisterStream(this, m_handle);
}

bool CIoStream::Reopen()
{
    if (m_name.isEmpty()) {
        return false;
    }
    // A copy, so that the argument Open receives is not the member that BeginOpen assigns.
    const QString name = m_name; // Open stores the name again
    return Open(name, m_flags);
}

void CIoStream::CloseNoThrow()
{
    try {
        Close();
    } catch (const std::exception &) {
        // Clean-up path: the stream is given up either way.
    }
}

bool CIoStream::GetTimeouts(std::int32_t &, std::int32_t &)
{
    return false;
}

bool CIoStream::SetTimeouts(std::int32_t, std::int32_t)
{
    return false;
}

bool CIoStream::IsTimeout() const
{
    const std::uint32_t code = GetLastError();
    // Both codes that transfers only record, not throw, count here, so a poller treats "peer
    // ended" and "ran out of time" alike.
    return code == FileException::HandleEof || code == FileException::Timeout;
}

std::uint8_t CIoStream::ReadByte()
{
    std::uint8_t value = 0;
    Read(&value, 1);
    return value;
}

std::uint32_t CIoStream::WriteByte(std::uint8_t value)
{
    return Write(&value, 1);
}

std::uint32_t CIoStream::Seek(std::int32_t, std::uint32_t)
{
    return 0;
}

std::uint32_t CIoStream::SeekTo(std::uint32_t)
{
    return 0;
}

void CIoStream::Fail(std::uint32_t code)
{
    m_lastError = code;
    throw FileException(code, m_name);
}

void CIoStream::FailSystem(int err)
{
    FileException failure = FileException::FromSystem(err, m_name);
    // Recorded before the throw, so that GetLastError agrees with the exception a caller catches.
    m_lastError = failure.code();
    throw failure;
}

void CIoStream::BeginOpen(const QString &name, std::uint32_t flags)
{
    m_name = name;
    m_flags = flags;
    m_lastError = 0;
}

void CIoStream::RequireOpen()
{
    if (!IsOpen()) {
        Fail(FileException::InvalidHandle);
    }
}

void CIoStream::BeginRead()
{
    // Cleared first, so that a code left by an earlier call never outlives a transfer that
    // succeeds.
    ClearError();
    RequireOpen();
    if (!CanRead()) {
        Fail(FileException::ReadFault);
    }
}

void CIoStream::BeginWrite()
{
    ClearError();
    RequireOpen();
    if (!CanWrite()) {
        Fail(FileException::WriteFault);
    }
}

} // namespace StreamIO

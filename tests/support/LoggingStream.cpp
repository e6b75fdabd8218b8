/*
 * Wraps an owned stream and forwards every call to it. Open, reopen, close, purge, timeout
 * changes, reads and writes are noted in a log guarded by a mutex, so a test thread can read the
 * log while the protocol code runs on another. Once SetBroken(true) was called, Read and Write
 * throw a FileException instead of forwarding.
 */
#include "tests/support/LoggingStream.h"

#include "platform/FileException.h"

namespace KvTest {

// The base is built before m_inner, so inner is still non-null when its name is taken.
LoggingStream::LoggingStream(std::unique_ptr<StreamIO::CIoStream> inner)
    : CIoStream(inner->GetName()), m_inner(std::move(inner))
{
}

bool LoggingStream::Open(const QString &name, std::uint32_t flags)
{
    Note(QStringLiteral("open"));
    return m_inner->Open(name, flags);
}

bool LoggingStream::Reopen()
{
    Note(QStringLiteral("reopen"));
    return m_inner->Reopen();
}

void LoggingStream::Close()
{
    Note(QStringLiteral("close"));
    m_inner->Close();
}

bool LoggingStream::IsOpen() const
{
    return m_inner->IsOpen();
}

void LoggingStream::PurgeInput()
{
    Note(QStringLiteral("purge"));
    m_inner->PurgeInput();
}

std::uint32_t LoggingStream::GetInputCount()
{
    return m_inner->GetInputCount();
}

void LoggingStream::Flush()
{
    m_inner->Flush();
}

bool LoggingStream::GetTimeouts(std::int32_t &readMs, std::int32_t &writeMs)
{
    return m_inner->GetTimeouts(readMs, writeMs);
}

bool LoggingStream::SetTimeouts(std::int32_t readMs, std::int32_t writeMs)
{
    Note(QStringLiteral("timeouts %1/%2").arg(readMs).arg(writeMs));
    return m_inner->SetTimeouts(readMs, writeMs);
}

bool LoggingStream::IsTimeout() const
{
    return m_inner->IsTimeout();
}

std::uint32_t LoggingStream::GetLastError() const
{
    return m_inner->GetLastError();
}

std::uint32_t LoggingStream::Read(void *buffer, std::uint32_t count)
{
    // A broken stream notes the failure and throws before the inner stream is touched.
    if (m_broken) {
        Note(QStringLiteral("read failure"));
        throw FileException(FileException::ReadFault, GetName());
    }
    const std::uint32_t got = m_inner->Read(buffer, count);
    // Logged after the read with the count actually got, e.g. "read 2/8" when only two of eight
    // bytes came.
    Note(QStringLiteral("read %1/%2").arg(got).arg(count));
    return got;
}

std::uint32_t LoggingStream::Write(const void *buffer, std::uint32_t count)
{
    if (m_broken) {
        Note(QStringLiteral("write failure"));
        throw FileException(FileException::WriteFault, GetName());
    }
    // Logged before forwarding, so a write the inner stream then fails still shows. The bytes 0x01
    // 0xAB give "write 01 ab".
    Note(QStringLiteral("write ") +
         QString::fromLatin1(QByteArray(static_cast<const char *>(buffer), qsizetype(count)).toHex(' ')));
    return m_inner->Write(buffer, count);
}

QStringList LoggingStream::Log() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

QStringList LoggingStream::Log(const QString &prefix) const
{
    QStringList out;
    // Log() copies the log under the lock and the copy is filtered unlocked; taking the
    // non-recursive mutex here as well would deadlock.
    for (const QString &entry : Log()) {
        if (entry.startsWith(prefix))
            out.append(entry);
    }
    return out;
}

void LoggingStream::ClearLog()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

void LoggingStream::Note(const QString &entry)
{
    std::lock_guard lock(m_mutex);
    m_log.append(entry);
}

} // namespace KvTest

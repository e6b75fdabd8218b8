/*
 * Keeps a byte array and a 32-bit read/write position together so the array can be used as a
 * stream. Reads copy from the position and stop at the end of the array. Writes copy at the
 * position and grow the array as needed. Seeks only move the position, so it may point past the
 * end; the next write fills the space in between with zero bytes.
 */
#include "data/ByteArrayStream.h"

#include "platform/FileException.h"

#include <algorithm>
#include <cstring>
#include <limits>

CByteArrayStream::CByteArrayStream(QByteArray bytes, const QString &name) : CIoStream(name), m_bytes(std::move(bytes))
{
    // The stream starts open for reading and writing, and its position starts at 0.
    BeginOpen(name, StreamIO::OpenRead | StreamIO::OpenWrite);
}

bool CByteArrayStream::Open(const QString &name, std::uint32_t flags)
{
    // Reopening moves the position back to the start but keeps the bytes, so a stream can be
    // written, reopened and then read back.
    BeginOpen(name, flags);
    m_position = 0;
    m_open = true;
    return true;
}

std::uint32_t CByteArrayStream::Read(void *buffer, std::uint32_t count)
{
    ClearError();
    if (!m_open) {
        Fail(FileException::InvalidHandle);
    }
    // The position may lie past the end after a seek. Clamping the remaining length at 0 makes
    // such a read return nothing instead of a negative count.
    const qsizetype available = std::max<qsizetype>(0, m_bytes.size() - static_cast<qsizetype>(m_position));
    const auto n = static_cast<std::uint32_t>(std::min<qsizetype>(count, available));
    if (n > 0) {
        std::memcpy(buffer, m_bytes.constData() + m_position, n);
    }
    m_position += n;
    // Only a request for at least one byte that gets none is marked as end of file. A zero-byte
    // read returns 0 with no error set.
    if (n == 0 && count > 0) {
        SetLastError(FileException::HandleEof);
    }
    return n;
}

std::uint32_t CByteArrayStream::Write(const void *buffer, std::uint32_t count)
{
    ClearError();
    if (!m_open) {
        Fail(FileException::InvalidHandle);
    }
    // Positions are 32-bit, as on every stream.
    if (count > std::numeric_limits<std::uint32_t>::max() - m_position) {
        Fail(FileException::FileTooLarge);
    }
    // For example, writing 4 bytes at position 10 into a 6-byte array resizes it to 14 and
    // zero-fills bytes 6 to 9.
    const qsizetype end = static_cast<qsizetype>(m_position) + count;
    if (end > m_bytes.size()) {
        m_bytes.resize(end, '\0');
    }
    if (count > 0) {
        std::memcpy(m_bytes.data() + m_position, buffer, count);
    }
    m_position += count;
    return count;
}

std::uint32_t CByteArrayStream::Seek(std::int32_t offset, std::uint32_t origin)
{
    ClearError();
    std::int64_t base = 0;
    if (origin == StreamIO::SeekCurrent) {
        base = m_position;
    } else if (origin == StreamIO::SeekEnd) {
        base = m_bytes.size();
    }
    const std::int64_t target = base + offset;
    if (target < 0) {
        Fail(FileException::NegativeSeek);
    }
    // Positions are 32-bit, so a target above that range is refused rather than cut short.
    if (target > std::numeric_limits<std::uint32_t>::max()) {
        Fail(FileException::Seek);
    }
    m_position = static_cast<std::uint32_t>(target);
    return m_position;
}

std::uint32_t CByteArrayStream::SeekTo(std::uint32_t position)
{
    ClearError();
    // The position is not checked against the length. A read there returns 0, and a write there
    // zero-fills the gap.
    m_position = position;
    return m_position;
}

void CByteArrayStream::Truncate()
{
    ClearError();
    // Truncating when the position is at or past the end leaves the array as it is.
    if (static_cast<qsizetype>(m_position) < m_bytes.size()) {
        m_bytes.truncate(m_position);
    }
}

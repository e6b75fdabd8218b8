/*
 * Stores one RAM-disk file in a malloc'd block guarded by the file's own mutex: the data methods
 * lock it, and the Locked helpers expect it to be held already. A linear file keeps its data from
 * offset 0, with m_write as its length, and uses the caller's position. A FIFO is a ring from
 * m_read to m_write that ignores the position and sets it to 0. GrowLocked is where the block
 * grows, rounding up to GrowthStep and unwrapping a ring, and FreeLocked empties either kind.
 */
#include "streams/RamFile.h"

#include "platform/FileException.h"
#include "streams/IoStream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace StreamIO {

namespace {
// The largest size a 32-bit length can state; any wanted capacity above it throws.
constexpr std::uint64_t MaxSize = std::numeric_limits<std::uint32_t>::max();
}

CRamFile::CRamFile(QString name, std::uint32_t flags)
    : m_name(std::move(name)), m_flags(flags & (ShareRead | ShareWrite | Fifo)), m_fifo((flags & Fifo) != 0)
{
}

CRamFile::~CRamFile()
{
    std::free(m_data);
}

std::uint32_t CRamFile::LengthLocked() const
{
    if (!IsFifo()) {
        return m_write;
    }
    // With capacity 512, read 500 and write 10, the ring holds 512 - 490 = 22 bytes; equal offsets
    // mean empty.
    return m_write >= m_read ? m_write - m_read : m_capacity - (m_read - m_write);
}

std::uint32_t CRamFile::Length() const
{
    std::lock_guard guard(m_lock);
    return LengthLocked();
}

std::uint32_t CRamFile::Capacity() const
{
    std::lock_guard guard(m_lock);
    return m_capacity;
}

void CRamFile::GrowLocked(std::uint64_t bytes)
{
    if (bytes <= m_capacity) {
        return;
    }
    // Rounds up in whole steps above the old capacity: from 0, a request for 700 bytes gives 2
    // steps, which is 1024. The check throws before the block is touched, so a refused growth
    // leaves content and capacity unchanged.
    const std::uint64_t steps = (bytes - m_capacity + GrowthStep - 1) / GrowthStep;
    const std::uint64_t wanted = m_capacity + steps * GrowthStep;
    if (wanted > MaxSize) {
        throw FileException(FileException::OutOfMemory, m_name);
    }
    const auto capacity = static_cast<std::uint32_t>(wanted);
    const std::uint32_t length = LengthLocked();
    // Linear files always have m_read 0 and take this path; a FIFO with m_read 0 holds its data
    // contiguously from offset 0, so realloc keeps it in place too.
    if (m_read == 0) {
        // Data from the block's start: the block can grow where it is.
        auto *grown = static_cast<std::uint8_t *>(std::realloc(m_data, capacity));
        if (!grown) {
            throw FileException(FileException::OutOfMemory, m_name);
        }
        m_data = grown;
    } else {
        // A FIFO's data in reading order, the wrapped part last.
        auto *block = static_cast<std::uint8_t *>(std::malloc(capacity));
        if (!block) {
            throw FileException(FileException::OutOfMemory, m_name);
        }
        // With capacity 512, read 500 and length 22, the 12 bytes up to the block's end come
        // first, then 10 from its start.
        const std::uint32_t first = std::min(length, m_capacity - m_read);
        std::memcpy(block, m_data + m_read, first);
        std::memcpy(block + first, m_data, length - first);
        std::free(m_data);
        m_data = block;
    }
    m_capacity = capacity;
    // Either way the data now starts at offset 0, so a linear file's m_write stays its length.
    m_read = 0;
    m_write = length;
}

void CRamFile::FreeLocked()
{
    std::free(m_data);
    m_data = nullptr;
    m_capacity = m_read = m_write = 0;
}

void CRamFile::Reserve(std::uint64_t bytes)
{
    std::lock_guard guard(m_lock);
    GrowLocked(bytes);
}

std::uint32_t CRamFile::Read(std::uint32_t *position, void *buffer, std::uint32_t count)
{
    if (count == 0 || !buffer) {
        return 0;
    }
    auto *out = static_cast<std::uint8_t *>(buffer);
    std::lock_guard guard(m_lock);
    const std::uint32_t length = LengthLocked();
    if (IsFifo()) {
        *position = 0;
        // A FIFO read takes what is buffered; an empty ring returns 0 and leaves the offsets
        // alone.
        const std::uint32_t n = std::min(count, length);
        if (n == 0) {
            return 0;
        }
        const std::uint32_t first = std::min(n, m_capacity - m_read);
        std::memcpy(out, m_data + m_read, first);
        std::memcpy(out + first, m_data, n - first);
        // With capacity 512 and read 500, reading 20 copies 12 and then 8 and leaves read at 8;
        // reading exactly 12 makes first equal the room to the end, so read wraps to 0.
        m_read = (first < m_capacity - m_read) ? m_read + n : n - first;
        return n;
    }
    // A position at or past the end, for example one set by the stream's SeekTo, reads nothing.
    if (*position >= length) {
        return 0;
    }
    const std::uint32_t n = std::min(count, length - *position);
    std::memcpy(out, m_data + *position, n);
    *position += n;
    return n;
}

std::uint32_t CRamFile::Write(std::uint32_t *position, const void *buffer, std::uint32_t count)
{
    if (count == 0 || !buffer) {
        return 0;
    }
    const auto *in = static_cast<const std::uint8_t *>(buffer);
    std::lock_guard guard(m_lock);
    if (IsFifo()) {
        *position = 0;
        // The extra byte keeps one slot free, so a full ring never has equal offsets, which
        // LengthLocked would read as empty. The growth may unwrap the ring, which is why the
        // offsets are used only after it.
        GrowLocked(std::uint64_t(LengthLocked()) + count + 1);
        const std::uint32_t first = std::min(count, m_capacity - m_write);
        std::memcpy(m_data + m_write, in, first);
        std::memcpy(m_data, in + first, count - first);
        // With capacity 512 and write 500, writing 20 bytes puts 12 at the end and 8 at the start
        // and leaves write at 8.
        m_write = (first < m_capacity - m_write) ? m_write + count : count - first;
        return count;
    }
    const std::uint64_t end = std::uint64_t(*position) + count;
    GrowLocked(end);
    // With length 10, writing 4 bytes at position 20 zeroes bytes 10 to 19 and makes the length
    // 24.
    if (*position > m_write) {
        // The gap between the old end and the write holds no stale bytes.
        std::memset(m_data + m_write, 0, *position - m_write);
    }
    std::memcpy(m_data + *position, in, count);
    *position = static_cast<std::uint32_t>(end);
    m_write = std::max(m_write, *position);
    return count;
}

void CRamFile::Seek(std::uint32_t *position, std::int32_t offset, std::uint32_t origin)
{
    std::lock_guard guard(m_lock);
    if (IsFifo()) {
        *position = 0;
        throw FileException(FileException::SeekOnDevice, m_name);
    }
    std::int64_t base = 0;
    // An unknown origin throws the same code as a move beyond the end.
    switch (origin) {
    case SeekCurrent: base = *position; break;
    case SeekBegin: base = 0; break;
    case SeekEnd: base = LengthLocked(); break;
    default: throw FileException(FileException::SeekOnDevice, m_name);
    }
    const std::int64_t target = base + offset;
    // With length 100, SeekEnd by -120 aims at -20 and throws NegativeSeek; SeekCurrent from 90 by
    // +20 aims at 110 and throws SeekOnDevice. SeekBegin with a negative offset is always
    // NegativeSeek.
    if (target < 0 || (origin == SeekBegin && offset < 0)) {
        throw FileException(FileException::NegativeSeek, m_name);
    }
    if (target > LengthLocked()) {
        throw FileException(FileException::SeekOnDevice, m_name);
    }
    *position = static_cast<std::uint32_t>(target);
}

void CRamFile::SetEnd(std::uint32_t position)
{
    std::lock_guard guard(m_lock);
    // Position 0 frees the block for both kinds, which discards a FIFO's unread bytes; a FIFO
    // ignores any other position.
    if (position == 0) {
        FreeLocked();
        return;
    }
    if (IsFifo()) {
        return;
    }
    // Shrinking keeps the capacity; growing zero-fills the new bytes from the old end.
    GrowLocked(position);
    if (position > m_write) {
        std::memset(m_data + m_write, 0, position - m_write);
    }
    m_write = position;
}

} // namespace StreamIO

#pragma once

#include <QString>

#include <cstdint>
#include <mutex>

namespace StreamIO {

// One named in-memory file of the RAM disk: a linear file, or a FIFO ring
// that one stream fills and another drains (one byte of the ring always
// stays free, so equal pointers mean empty).
//
// Sizes are 32-bit: growth beyond 4 GiB, like a failed allocation, throws
// 14 and leaves the content as it was.
class CRamFile
{
public:
    CRamFile(QString name, std::uint32_t flags);
    ~CRamFile();
    CRamFile(const CRamFile &) = delete;
    CRamFile &operator=(const CRamFile &) = delete;

    // Marks of a FIFO created without share bits.
    static constexpr std::uint32_t ReaderAttached = 0x10000000;
    static constexpr std::uint32_t WriterAttached = 0x20000000;
    static constexpr std::uint32_t GrowthStep = 512;

    const QString &Name() const { return m_name; }
    // The creator's share and FIFO bits plus the attach marks; changed only
    // under the RAM disk's lock.
    std::uint32_t Flags() const { return m_flags; }
    bool IsFifo() const { return m_fifo; }

    std::uint32_t Length() const;
    std::uint32_t Capacity() const;

    // Copies up to count bytes at *position (a FIFO: from its read end,
    // *position set to 0) and advances; returns the count copied.
    std::uint32_t Read(std::uint32_t *position, void *buffer, std::uint32_t count);
    // Writes count bytes at *position (a FIFO: at its write end), growing
    // the file; returns count.
    std::uint32_t Write(std::uint32_t *position, const void *buffer, std::uint32_t count);
    // Moves *position; refuses (132) moves beyond the data and any move on
    // a FIFO, and moves before the start with 131.
    void Seek(std::uint32_t *position, std::int32_t offset, std::uint32_t origin);
    // Ends the data at position; 0 frees the block (a FIFO ignores others).
    void SetEnd(std::uint32_t position);
    // Grows the capacity to at least bytes.
    void Reserve(std::uint64_t bytes);

private:
    friend class CRamDisk;

    std::uint32_t LengthLocked() const;
    void GrowLocked(std::uint64_t bytes);
    void FreeLocked();

    const QString m_name;
    std::uint32_t m_flags;
    const bool m_fifo;
    int m_references = 0; // guarded by the RAM disk's lock

    mutable std::mutex m_lock; // guards what follows
    std::uint8_t *m_data = nullptr;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_read = 0;  // FIFO read offset; 0 for a linear file
    std::uint32_t m_write = 0; // FIFO write offset; a linear file's length
};

} // namespace StreamIO

#pragma once

#include <QString>
#include <QStringView>

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace StreamIO {

class CIoStream;

// Values the archive moves as 1, 2, 4 or 8 bytes; floats and doubles travel
// as their bits.
template <typename T>
concept ArchiveValue = (std::integral<T> || std::floating_point<T>)&&!std::same_as<T, bool> &&
                       (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

// The buffered binary reader and writer under every stored format:
// fixed-width values, byte and 16-bit blocks, and tagged strings (a tag
// byte, a 16-bit length in characters, then UTF-16 units, or 8-bit
// Windows-1252 characters for tag 0xFF; the writer always writes 0xFE).
// Little-endian unless built big-endian. The layout is the file format.
//
// Single values touch only the buffer; the stream sees one Read per refill
// and one Write per flush. Failures throw FileException with a Win32 code
// and the stream's name. One thread uses an archive at a time.
class CZVArchive
{
public:
    enum Mode : std::uint16_t {
        Store = 0x00,
        Load = 0x01,
        AbandonOnDestroy = 0x02, // the destructor aborts instead of closing
        BigEndian = 0x10,        // either big-endian bit sets both
        BigEndianAlt = 0x80,
    };
    static constexpr std::uint32_t DefaultBufferSize = 0x400000;
    static constexpr std::uint32_t MinBufferSize = 16;

    // On a registered stream: it stays registered and is closed through
    // CloseStream when the archive closes. Throws 6 for an unknown handle or
    // a closed stream.
    CZVArchive(std::uint32_t handle, std::uint16_t mode, std::uint32_t bufferSize = DefaultBufferSize);
    // Takes the stream over: closing the archive closes and deletes it.
    // Throws 6 for a null or closed stream.
    CZVArchive(std::unique_ptr<CIoStream> stream, std::uint16_t mode, std::uint32_t bufferSize = DefaultBufferSize);
    // Opens the path as a disk file (0x0101 to load, 0x0133 to store).
    CZVArchive(const QString &path, std::uint16_t mode, std::uint32_t bufferSize = DefaultBufferSize);
    // Each constructor starts at the stream's position 0; a storing archive
    // empties the stream first, a loading one fills its buffer. When that
    // fails, the stream is abandoned and the failure passed on.

    // Closes (or aborts, with AbandonOnDestroy), reporting nothing.
    virtual ~CZVArchive();
    CZVArchive(const CZVArchive &) = delete;
    CZVArchive &operator=(const CZVArchive &) = delete;

    bool IsLoading() const { return (m_mode & Load) != 0; }
    bool IsStoring() const { return !IsLoading(); }
    bool IsBigEndian() const { return (m_mode & BigEndian) != 0; }
    std::uint16_t GetMode() const { return m_mode; }
    std::uint32_t GetBufferSize() const { return m_size; }
    // The stream, null once closed.
    CIoStream *GetStream() const { return m_stream; }

    template <ArchiveValue T>
    void Read(T &value)
    {
        if (m_readEnd - m_cur < static_cast<std::ptrdiff_t>(sizeof(T))) {
            FillBuffer(sizeof(T));
        }
        T v;
        std::memcpy(&v, m_cur, sizeof(T));
        m_cur += sizeof(T);
        value = m_swap ? Swapped(v) : v;
    }
    template <ArchiveValue T>
    T Read()
    {
        T v;
        Read(v);
        return v;
    }
    template <ArchiveValue T>
    void Write(T value)
    {
        if (m_writeEnd - m_cur < static_cast<std::ptrdiff_t>(sizeof(T))) {
            Flush();
        }
        if (m_swap) {
            value = Swapped(value);
        }
        std::memcpy(m_cur, &value, sizeof(T));
        m_cur += sizeof(T);
    }

    // Loading: the next `count` bytes where they lie in the buffer, for a
    // reader that decodes a whole record at once; null when fewer are
    // buffered, or when values need swapping, and then the reader takes
    // them value by value. Skip passes over what it decoded.
    const std::uint8_t *Buffered(std::uint32_t count) const
    {
        return !m_swap && m_readEnd - m_cur >= static_cast<std::ptrdiff_t>(count) ? m_cur : nullptr;
    }
    void Skip(std::uint32_t count) { m_cur += count; }

    void ReadByte(std::uint8_t &value) { Read(value); }
    void ReadWord(std::uint16_t &value) { Read(value); }
    void ReadDword(std::uint32_t &value) { Read(value); }
    void ReadQword(std::uint64_t &value) { Read(value); }
    void WriteByte(std::uint8_t value) { Write(value); }
    void WriteWord(std::uint16_t value) { Write(value); }
    void WriteDword(std::uint32_t value) { Write(value); }
    void WriteQword(std::uint64_t value) { Write(value); }

    // Blocks, refilling or flushing as often as the buffer needs.
    void ReadBytes(void *destination, std::uint32_t count);
    void ReadWords(std::uint16_t *destination, std::uint32_t count);
    void WriteBytes(const void *source, std::uint32_t count);
    void WriteWords(const std::uint16_t *source, std::uint32_t count);

    // A tagged string. The text ends at its first zero unit, as the format
    // has always stored C strings; more than 65535 units throws 122 and
    // writes nothing. Characters of a tag-0xFF string end at the first zero
    // byte. The text is replaced only when the whole string was read.
    void ReadString(QString &text);
    QString ReadString();
    void WriteString(QStringView text);

    // Writes the buffered bytes to the stream (storing archives).
    void Flush();
    // Moves to an absolute stream offset; a move to the current position
    // does nothing, not even a stream call. A failed move throws (132 when
    // the stream landed elsewhere) and leaves the archive where it was.
    void Seek(std::uint32_t offset);
    // Stream offset of the next byte read or written.
    std::uint32_t GetPosition() const { return m_bufPos + static_cast<std::uint32_t>(m_cur - m_start); }
    // Flushes and closes the stream; afterwards everything fails with 38.
    void Close();
    // Lets the stream go without flushing; buffered bytes are lost.
    void Abort();

private:
    CZVArchive(std::uint16_t mode, std::uint32_t bufferSize);
    void Start();
    void FillBuffer(std::uint32_t needed);
    void Detach();
    [[noreturn]] void Fail(std::uint32_t code) const;

    template <typename T>
    static T Swapped(T v)
    {
        if constexpr (sizeof(T) == 1) {
            return v;
        } else if constexpr (sizeof(T) == 2) {
            return std::bit_cast<T>(__builtin_bswap16(std::bit_cast<std::uint16_t>(v)));
        } else if constexpr (sizeof(T) == 4) {
            return std::bit_cast<T>(__builtin_bswap32(std::bit_cast<std::uint32_t>(v)));
        } else {
            return std::bit_cast<T>(__builtin_bswap64(std::bit_cast<std::uint64_t>(v)));
        }
    }

    std::uint32_t m_handle = 0;
    CIoStream *m_stream = nullptr;
    std::unique_ptr<CIoStream> m_owned; // the stream when not built on a handle
    std::uint16_t m_mode;
    bool m_swap;
    std::uint32_t m_size;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    // Loading: [m_cur, m_readEnd) is unread and m_writeEnd == m_start.
    // Storing: [m_start, m_cur) is unwritten, m_writeEnd is the buffer's
    // end and m_readEnd == m_start. So a read on a storing archive, a write
    // on a loading one, and both after closing fall to the slow paths,
    // which refuse them.
    std::uint8_t *m_start = nullptr;
    std::uint8_t *m_cur = nullptr;
    std::uint8_t *m_readEnd = nullptr;
    std::uint8_t *m_writeEnd = nullptr;
    std::uint32_t m_bufPos = 0; // stream offset of m_start
};

} // namespace StreamIO

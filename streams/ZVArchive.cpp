/*
 * Implements the buffered archive over a CIoStream. Each public constructor first delegates to the
 * private one, which sizes the buffer and settles the byte order. It then attaches a stream (a
 * registered handle, an owned stream or a new disk file) and calls Start. Reads are served from
 * the buffer and refilled by FillBuffer, which slides the unread bytes to the front. Writes
 * collect in the buffer until Flush hands them to the stream. m_bufPos holds the stream offset of
 * the buffer's start, so positions map both ways. Close and Abort both end in Detach, after which
 * every slow path fails with HandleEof.
 */
#include "streams/ZVArchive.h"

#include "platform/Ansi.h"
#include "platform/FileException.h"
#include "streams/FileStream.h"
#include "streams/StreamTable.h"

#include <algorithm>

namespace StreamIO {

namespace {
// The length field is 16 bits wide.
constexpr std::uint32_t MaxStringLength = 0xFFFF;
constexpr std::uint8_t WideTag = 0xFE;
constexpr std::uint8_t NarrowTag = 0xFF;
} // namespace

// m_swap is true when the requested byte order differs from the host's. The buffer is never
// smaller than MinBufferSize and starts uninitialized.
CZVArchive::CZVArchive(std::uint16_t mode, std::uint32_t bufferSize)
    : m_mode((mode & (BigEndian | BigEndianAlt)) ? (mode | BigEndian | BigEndianAlt) : mode),
      m_swap(((m_mode & BigEndian) != 0) == (std::endian::native == std::endian::little)),
      m_size(std::max(bufferSize, MinBufferSize)), m_buffer(std::make_unique_for_overwrite<std::uint8_t[]>(m_size))
{
    // With all four pointers at the start, neither fast path has room until Start sets up the
    // buffer for the mode.
    m_start = m_cur = m_readEnd = m_writeEnd = m_buffer.get();
}

CZVArchive::CZVArchive(std::uint32_t handle, std::uint16_t mode, std::uint32_t bufferSize)
    : CZVArchive(mode, bufferSize)
{
    CIoStream *stream = FindStream(handle);
    if (!stream || !stream->IsOpen()) {
        throw FileException(FileException::InvalidHandle, stream ? stream->GetName() : QString());
    }
    m_stream = stream;
    // A nonzero m_handle tells Close and Abort to release the stream through CloseStream; m_owned
    // stays null.
    m_handle = handle;
    Start();
}

CZVArchive::CZVArchive(std::unique_ptr<CIoStream> stream, std::uint16_t mode, std::uint32_t bufferSize)
    : CZVArchive(mode, bufferSize)
{
    if (!stream || !stream->IsOpen()) {
        throw FileException(FileException::InvalidHandle, stream ? stream->GetName() : QString());
    }
    m_owned = std::move(stream);
    m_stream = m_owned.get();
    Start();
}

CZVArchive::CZVArchive(const QString &path, std::uint16_t mode, std::uint32_t bufferSize) : CZVArchive(mode, bufferSize)
{
    const std::uint32_t flags =
        IsLoading() ? (OpenRead | OpenExisting | ShareRead) : (OpenWrite | CreateAlways | ShareRead);
    m_owned = std::make_unique<CFileStream>(path, flags);
    m_stream = m_owned.get();
    Start();
}

void CZVArchive::Start()
{
    try {
        m_stream->SeekTo(0);
        if (IsStoring()) {
            m_stream->Truncate(); // storing replaces the whole content
            // A storing archive gets the whole buffer as write room.
            m_writeEnd = m_start + m_size;
        } else {
            // Needing 0 bytes means an empty stream loads without error.
            FillBuffer(0);
        }
    } catch (...) {
        // Abort sets m_stream to null. The destructor still runs because the delegated constructor
        // finished, but it then returns at once.
        Abort();
        throw;
    }
}

CZVArchive::~CZVArchive()
{
    if (!m_stream) {
        return;
    }
    try {
        if (m_mode & AbandonOnDestroy) {
            Abort();
        } else {
            Close();
        }
    } catch (...) {
        // Close can throw from its Flush before it detaches, which leaves the stream attached for
        // Abort to release.
        Abort(); // a failed flush must not keep the stream
    }
}

void CZVArchive::Fail(std::uint32_t code) const
{
    throw FileException(code, m_stream ? m_stream->GetName() : QString());
}

void CZVArchive::FillBuffer(std::uint32_t needed)
{
    if (!m_stream) {
        Fail(FileException::HandleEof);
    }
    if (IsStoring()) {
        Fail(FileException::ReadFault);
    }
    // A need larger than the buffer could never be met by any refill.
    if (needed > m_size) {
        Fail(FileException::InsufficientBuffer);
    }
    const auto unread = static_cast<std::uint32_t>(m_readEnd - m_cur);
    // Slide: with a 16-byte buffer, m_cur at 12 and m_readEnd at 16, the 4 unread bytes move to
    // the front and m_bufPos grows by 12.
    std::memmove(m_start, m_cur, unread);
    m_bufPos += static_cast<std::uint32_t>(m_cur - m_start);
    m_cur = m_start;
    m_readEnd = m_start + unread;
    const std::uint32_t room = m_size - unread;
    // The min guards against a stream that reports more bytes than were asked for.
    const std::uint32_t got = std::min(m_stream->Read(m_readEnd, room), room);
    m_readEnd += got;
    // The bytes that did arrive stay buffered; the call fails only when the need is not met.
    if (unread + got < needed) {
        Fail(FileException::HandleEof);
    }
}

void CZVArchive::Flush()
{
    if (!m_stream) {
        Fail(FileException::HandleEof);
    }
    if (IsLoading()) {
        Fail(FileException::WriteFault);
    }
    const auto pending = static_cast<std::uint32_t>(m_cur - m_start);
    if (pending == 0) {
        return;
    }
    const std::uint32_t written = std::min(m_stream->Write(m_start, pending), pending);
    m_bufPos += written;
    m_cur = m_start; // what did not go out is dropped
    if (written < pending) {
        Fail(FileException::WriteFault);
    }
    // Even a complete write can leave an error on the stream, and that error is reported too.
    if (const std::uint32_t code = m_stream->GetLastError()) {
        Fail(code);
    }
}

void CZVArchive::ReadBytes(void *destination, std::uint32_t count)
{
    auto *out = static_cast<std::uint8_t *>(destination);
    for (;;) {
        // On a storing archive m_readEnd is below m_cur, so available is 0 and FillBuffer then
        // refuses with ReadFault.
        const std::ptrdiff_t available = std::max<std::ptrdiff_t>(m_readEnd - m_cur, 0);
        const auto take = static_cast<std::uint32_t>(std::min<std::ptrdiff_t>(available, count));
        if (take != 0) {
            std::memcpy(out, m_cur, take);
            m_cur += take;
            out += take;
            count -= take;
        }
        if (count == 0) {
            return;
        }
        // Each refill asks for at most a buffer's worth, so a longer block takes several rounds.
        FillBuffer(std::min(count, m_size));
    }
}

void CZVArchive::ReadWords(std::uint16_t *destination, std::uint32_t count)
{
    // The byte count must fit in 32 bits.
    if (std::uint64_t(count) * 2 > 0xFFFFFFFFu) {
        Fail(FileException::InsufficientBuffer);
    }
    ReadBytes(destination, count * 2);
    if (m_swap) {
        for (std::uint32_t i = 0; i < count; ++i) {
            destination[i] = Swapped(destination[i]);
        }
    }
}

void CZVArchive::WriteBytes(const void *source, std::uint32_t count)
{
    const auto *in = static_cast<const std::uint8_t *>(source);
    // On a loading archive m_writeEnd equals m_start, so this Flush refuses with WriteFault.
    if (m_writeEnd - m_cur < static_cast<std::ptrdiff_t>(count)) {
        Flush();
    }
    // Larger than the whole buffer: whole buffers of even size, so that a
    // 16-bit unit is never split between two stream writes.
    const std::uint32_t chunk = m_size & ~1u;
    // The flush above emptied the buffer whenever count exceeds m_size. Example: with m_size 17
    // the chunk is 16, and 40 bytes go out as 16 and 16, leaving 8 buffered.
    while (count > m_size) {
        std::memcpy(m_cur, in, chunk);
        m_cur += chunk;
        Flush();
        in += chunk;
        count -= chunk;
    }
    if (count != 0) {
        std::memcpy(m_cur, in, count);
        m_cur += count;
    }
}

void CZVArchive::WriteWords(const std::uint16_t *source, std::uint32_t count)
{
    // Swapped words go one value at a time through Write, which swaps each one and flushes when
    // needed.
    if (m_swap) {
        for (std::uint32_t i = 0; i < count; ++i) {
            Write(source[i]);
        }
        return;
    }
    if (std::uint64_t(count) * 2 > 0xFFFFFFFFu) {
        Fail(FileException::InsufficientBuffer);
    }
    WriteBytes(source, count * 2);
}

void CZVArchive::ReadString(QString &text)
{
    const auto tag = Read<std::uint8_t>();
    const auto length = Read<std::uint16_t>();
    // Any tag other than 0xFF reads as UTF-16 units.
    if (tag == NarrowTag) {
        // The length counts bytes here. text is assigned only after the read, so a failure leaves
        // it unchanged.
        QByteArray bytes(length, Qt::Uninitialized);
        ReadBytes(bytes.data(), length);
        const qsizetype zero = bytes.indexOf('\0');
        if (zero >= 0) {
            bytes.truncate(zero);
        }
        text = Ansi::ToUnicode(bytes);
        return;
    }
    QString units(length, Qt::Uninitialized);
    ReadWords(reinterpret_cast<std::uint16_t *>(units.data()), length);
    text = std::move(units);
}

QString CZVArchive::ReadString()
{
    QString text;
    ReadString(text);
    return text;
}

void CZVArchive::WriteString(QStringView text)
{
    qsizetype length = text.indexOf(QChar(u'\0'));
    if (length < 0) {
        length = text.size();
    }
    if (length > qsizetype(MaxStringLength)) {
        Fail(FileException::InsufficientBuffer);
    }
    Write(WideTag);
    Write(static_cast<std::uint16_t>(length));
    // The UTF-16 units are written directly; WriteWords swaps them for big-endian archives.
    WriteWords(reinterpret_cast<const std::uint16_t *>(text.utf16()), static_cast<std::uint32_t>(length));
}

void CZVArchive::Seek(std::uint32_t offset)
{
    if (offset == GetPosition()) {
        return;
    }
    if (IsStoring()) {
        // Buffered bytes go out at the old position, and m_cur returns to m_start.
        Flush();
    }
    if (!m_stream) {
        Fail(FileException::HandleEof);
    }
    // Where the stream stands now: after the buffered bytes when loading.
    const std::uint32_t streamAt = m_bufPos + static_cast<std::uint32_t>((IsLoading() ? m_readEnd : m_cur) - m_start);
    std::uint32_t code = 0;
    try {
        // A stream that lands on any other offset counts as a failure with SeekOnDevice.
        if (m_stream->SeekTo(offset) != offset) {
            code = FileException::SeekOnDevice;
        }
    } catch (const FileException &e) {
        code = e.code();
    }
    if (code != 0) {
        // Back to where the buffer expects the stream, so that the archive
        // goes on as before the failed move.
        try {
            // Errors from this restoring move are dropped, so the first failure is the one
            // reported.
            m_stream->SeekTo(streamAt);
        } catch (const FileException &) {
        }
        Fail(code);
    }
    m_bufPos = offset;
    // A loading archive drops its buffer and refills from the new offset; a storing one already
    // has an empty buffer.
    if (IsLoading()) {
        m_cur = m_readEnd = m_start;
        FillBuffer(0);
    }
}

void CZVArchive::Detach()
{
    // Detach only forgets the stream and does not close it; the callers deal with m_owned.
    m_stream = nullptr;
    m_handle = 0;
    m_cur = m_readEnd = m_writeEnd = m_start;
    m_bufPos = 0;
}

void CZVArchive::Close()
{
    if (!m_stream) {
        Fail(FileException::HandleEof);
    }
    if (IsStoring()) {
        Flush();
    }
    // Let go first, so that a failing close cannot leave the archive
    // holding a stream it no longer owns.
    const std::uint32_t handle = m_handle;
    // Moving m_owned into a local makes sure the stream is deleted when Close returns or throws.
    std::unique_ptr<CIoStream> owned = std::move(m_owned);
    Detach();
    if (handle != 0) {
        if (const std::uint32_t code = CloseStream(handle)) {
            // The stream is already detached, so this exception carries no stream name.
            throw FileException(code);
        }
    } else {
        owned->Close();
    }
}

void CZVArchive::Abort()
{
    if (!m_stream) {
        return;
    }
    if (m_handle != 0) {
        // CloseStream's result is ignored, because Abort reports nothing.
        CloseStream(m_handle);
    }
    m_owned.reset(); // its destructor lets the transport go without a flush
    Detach();
}

} // namespace StreamIO

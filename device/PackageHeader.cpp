/*
 * Parses an update package's fixed header, component list and trailer from a stream, then reads
 * its table of 16-byte block descriptors in a separate call. Read runs ReadHeader, ReadComponents
 * and ReadTrailer in that order and stops at the first failure. Each step sets a validity flag
 * that the later steps test, and ReadBlockDescriptors refuses to run unless the trailer flag is
 * set. All multi-byte fields are little-endian. Counts read from the file are checked against
 * fixed limits and, on a seekable stream, against the bytes left, before anything is sized by
 * them.
 */
#include "device/PackageHeader.h"

#include "platform/Ansi.h"
#include "platform/FileException.h"
#include "streams/IoStream.h"

namespace Device {

namespace {

// Little-endian: the bytes 0x34, 0x12 give 0x1234.
std::uint16_t U16(const std::uint8_t *p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t U32(const std::uint8_t *p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Reads until count bytes came or the stream delivers nothing more.
bool ReadExact(StreamIO::CIoStream *stream, std::uint8_t *buffer, std::uint32_t count)
{
    std::uint32_t done = 0;
    while (done < count) {
        // A short read is followed by another for the rest. A read that gives 0 bytes ends the
        // loop with false and leaves the buffer partly filled.
        const std::uint32_t got = stream->Read(buffer + done, count - done);
        if (got == 0)
            return false;
        done += got;
    }
    return true;
}

// The bytes left behind the position, or -1 when the stream cannot tell.
std::int64_t Remaining(StreamIO::CIoStream *stream)
{
    // With -1 the callers skip their size checks, so a non-seekable stream is bounded only by
    // MaxBlocks and the read loops.
    if (!stream->IsSeekable())
        return -1;
    const std::uint32_t length = stream->GetLength();
    const std::uint32_t position = stream->GetPosition();
    return position <= length ? static_cast<std::int64_t>(length - position) : 0;
}

QString SizeText(std::uint8_t flags, std::uint8_t size)
{
    // The first flag that applies wins. KB with size 5 gives "20 kB", MB with size 25 gives "2.5
    // MB", and Bytes with size 3 gives "48 B". A size of 0 skips the KB and MB cases.
    if ((flags & SContentEntry::FlagSizeKB) && size != 0)
        return QString::number(size * 4) + QLatin1String(" kB");
    if ((flags & SContentEntry::FlagSizeMB) && size != 0)
        return QString::number(size / 10.0, 'f', 1) + QLatin1String(" MB");
    if (flags & SContentEntry::FlagSizeBytes)
        return QString::number(size * 16) + QLatin1String(" B");
    return {};
}

QString HardwareText(const std::uint8_t *chars)
{
    // Three single characters; a NUL ends the text as it did in the format.
    qsizetype length = 0;
    while (length < 3 && chars[length] != 0)
        ++length;
    return Ansi::ToUnicode(QByteArrayView(reinterpret_cast<const char *>(chars), length));
}

} // namespace

SBlockDescriptor SBlockDescriptor::FromBytes(const std::uint8_t *bytes)
{
    SBlockDescriptor block;
    block.dataLength = U32(bytes + 4);
    block.enterMode = bytes[10];
    block.leaveMode = bytes[11];
    block.payloadKind = bytes[12];
    block.targetModule = bytes[13];
    return block;
}

CPackageHeader::CPackageHeader()
{
    // A header that has not been read successfully reports version 0.1.0.0.
    m_contents.version = CVersion::FromParts(0, 1, 0, 0);
}

bool CPackageHeader::Read(StreamIO::CIoStream *stream)
{
    if (!stream)
        return false;
    try {
        return ReadHeader(stream) && ReadComponents(stream) && ReadTrailer(stream);
    } catch (const FileException &) {
        return false;
    }
}

bool CPackageHeader::ReadHeader(StreamIO::CIoStream *stream)
{
    // A failed read must not leave the flags of an earlier one standing.
    m_headerValid = m_componentsComplete = m_trailerValid = false;
    m_contents.entries.clear();
    m_componentCount = 0;
    std::uint8_t bytes[HeaderSize];
    if (!ReadExact(stream, bytes, HeaderSize))
        return false;

    if (U32(bytes) != Magic || U32(bytes + 4) != 1 || U16(bytes + 8) != 1)
        return false;
    m_contents.version = CVersion::FromValue(0x100000000ULL + U16(bytes + 10));
    const std::uint32_t count = U32(bytes + 12);
    // A count of 0 or above MaxComponents rejects the header, so ReadComponents never reserves
    // room for more than 2000 entries.
    if (count < 1 || count > MaxComponents)
        return false;
    m_componentCount = count;
    m_headerValid = true;
    return true;
}

bool CPackageHeader::ReadComponents(StreamIO::CIoStream *stream)
{
    m_contents.entries.reserve(m_componentCount);
    while (m_contents.entries.size() < m_componentCount) {
        std::uint8_t r[ComponentSize];
        if (!ReadExact(stream, r, ComponentSize))
            break;
        const std::uint16_t kind = U16(r + 2);
        const std::uint16_t blockCount = U16(r + 16);
        // The loop stops on a short record, a kind at or above MaxComponentKind, or a component
        // with no blocks. The list then stays short of the count and the read fails.
        if (kind >= MaxComponentKind || blockCount == 0)
            break;
        SContentEntry entry;
        entry.presentFlags = r[0];
        entry.order = r[1];
        entry.kind = kind;
        entry.version = CVersion::FromParts(U16(r + 4), U16(r + 6), U16(r + 8), 0);
        if (entry.presentFlags & SContentEntry::FlagHardwareText)
            entry.hardwareText = HardwareText(r + 10);
        entry.sizeText = SizeText(entry.presentFlags, r[13]);
        entry.firstBlock = U16(r + 14);
        entry.blockCount = blockCount;
        m_contents.Add(entry);
    }
    m_componentsComplete = m_contents.entries.size() == m_componentCount;
    return m_componentsComplete;
}

bool CPackageHeader::ReadTrailer(StreamIO::CIoStream *stream)
{
    std::uint8_t t[TrailerSize];
    if (!ReadExact(stream, t, TrailerSize))
        return false;
    const std::uint32_t blockCount = U32(t);
    const std::uint8_t packageClass = t[16];
    // All 161 trailer bytes are consumed before these checks, so a failed check still leaves the
    // stream past the trailer.
    if (!m_headerValid || !m_componentsComplete || blockCount == 0)
        return false;
    if (packageClass != 0 && packageClass != 1 && packageClass != 2 && packageClass != 4)
        return false;
    // The update job sizes its block table and flags by this count and walks
    // the components' block ranges: a count the file cannot hold, or a range
    // past the table, would make it allocate or write out of all proportion.
    if (blockCount > MaxBlocks)
        return false;
    const std::int64_t remaining = Remaining(stream);
    // Example: 100 blocks need 1600 table bytes behind the trailer, so with 1000 bytes left the
    // package is refused.
    if (remaining >= 0 && static_cast<std::int64_t>(blockCount) * SBlockDescriptor::Size > remaining)
        return false;
    for (const SContentEntry &entry : m_contents.entries) {
        // A component whose first block is 90 and which has 20 blocks ends at 110. That is past a
        // table of 100 blocks, so the package is refused.
        if (std::uint32_t(entry.firstBlock) + entry.blockCount > blockCount)
            return false;
    }

    m_blockCount = blockCount;
    m_osVersion = CVersion::FromParts(U16(t + 4), U16(t + 6), U16(t + 8), 0);
    m_deviceType = U32(t + 12);
    m_packageClass = packageClass;
    m_valueA = U32(t + 17);
    m_valueB = U32(t + 21);
    m_hwRevisionLow = U16(t + 25);
    m_hwRevisionHigh = U16(t + 27);
    // Offsets 33 to 160 hold the key block, which ends exactly at the end of the 161-byte trailer.
    std::copy(t + 33, t + 33 + KeySize, m_keyBlock.begin());
    m_trailerValid = true;
    return true;
}

bool CPackageHeader::ReadBlockDescriptors(StreamIO::CIoStream *stream, std::vector<SBlockDescriptor> &out) const
{
    out.clear();
    // m_blockCount is checked again here because the fields are public and can change after Read.
    if (!stream || !m_trailerValid || m_blockCount == 0 || m_blockCount > MaxBlocks)
        return false;
    const std::int64_t remaining = Remaining(stream);
    const std::int64_t tableBytes = static_cast<std::int64_t>(m_blockCount) * SBlockDescriptor::Size;
    if (remaining >= 0 && tableBytes > remaining)
        return false;

    std::vector<SBlockDescriptor> blocks;
    blocks.reserve(m_blockCount);
    std::int64_t dataBytes = 0;
    for (std::uint32_t i = 0; i < m_blockCount; ++i) {
        std::uint8_t bytes[SBlockDescriptor::Size];
        if (!ReadExact(stream, bytes, SBlockDescriptor::Size))
            return false;
        blocks.push_back(SBlockDescriptor::FromBytes(bytes));
        // The data lengths are summed in 64 bits, so many 32-bit lengths cannot wrap. With 2
        // blocks, 1000 bytes left and a 32-byte table, the block data may total at most 968 bytes.
        dataBytes += blocks.back().dataLength;
    }
    // The transfer step reads each block into one buffer of its length.
    if (remaining >= 0 && dataBytes > remaining - tableBytes)
        return false;
    // Only a complete, checked table replaces `out`; every failure leaves it empty from the clear
    // at the top.
    out = std::move(blocks);
    return true;
}

} // namespace Device

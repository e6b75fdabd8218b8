/*
 * Builds the two frame kinds of the update protocol and reads a block's sub-header. Both frames
 * carry checksums that bring the sum over the covered bytes to zero. The sub-header reader
 * validates the fixed part, then reads and discards the rest of the header, so the stream is left
 * at the block's text.
 */
#include "device/UpdateFrames.h"

#include "streams/IoStream.h"

#include <cstdio>

namespace Device {

namespace {

std::uint32_t U32At(const std::uint8_t *bytes)
{
    return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
           std::uint32_t(bytes[3]) << 24;
}

} // namespace

QByteArray ModeFrame(char letter, std::uint8_t a, std::uint8_t b)
{
    // For a=0x10, b=0x20: 3+16+32 = 0x33, so check = 0xCC and the frame for 'A' is
    // "SA031020CC\r\n".
    const auto check = std::uint8_t(0xFF - ((3 + a + b) & 0xFF));
    char text[16];
    // The frame is always 12 characters: 'S', the letter, then four two-digit hex fields and CR
    // LF.
    std::snprintf(text, sizeof text, "S%c03%02X%02X%02X\r\n", letter, a, b, check);
    return QByteArray(text, 12);
}

QByteArray ModuleFrame(std::uint8_t command, QByteArrayView payload)
{
    QByteArray frame;
    frame.reserve(payload.size() + 7);
    frame.append(char(0x01)).append(char(command));
    frame.append(char(payload.size() & 0xFF)).append(char((payload.size() >> 8) & 0xFF));
    frame.append(payload);
    std::uint32_t sum = 0;
    for (const char c : frame) {
        sum += std::uint8_t(c);
    }
    // The 16-bit complement of the sum of every byte so far, the 0x01 included. For command 0x05
    // with no payload, the sum is 6 and the trailer bytes are FA FF 17.
    const auto check = std::uint16_t(0x10000 - (sum & 0xFFFF));
    frame.append(char(check & 0xFF)).append(char(check >> 8)).append(char(0x17));
    return frame;
}

bool SBlockSubHeader::Parse(const std::uint8_t *bytes, std::uint32_t blockLength, SBlockSubHeader &out)
{
    // Only the low 16 bits of the little-endian field count as the header length.
    const std::uint32_t length = U32At(bytes + 4) & 0xFFFF;
    if (length < MinLength || length > MaxLength || blockLength < length) {
        return false;
    }
    // The field at offset 12 must equal the text that follows the header. For a 1000-byte block
    // with a 64-byte header it must be 936.
    if (U32At(bytes + 12) != blockLength - length) {
        return false;
    }
    out.headerLength = length;
    out.textLength = blockLength - length;
    return true;
}

bool ReadBlockSubHeader(StreamIO::CIoStream &stream, std::uint32_t blockLength, SBlockSubHeader &out)
{
    std::uint8_t fixed[SBlockSubHeader::FixedSize];
    if (stream.Read(fixed, sizeof fixed) != sizeof fixed) {
        return false;
    }
    SBlockSubHeader header;
    if (!SBlockSubHeader::Parse(fixed, blockLength, header)) {
        return false;
    }
    // The rest of the header is read into scratch space and thrown away, so the next stream read
    // starts at the text.
    std::uint8_t rest[SBlockSubHeader::MaxLength];
    const std::uint32_t skip = header.headerLength - SBlockSubHeader::FixedSize;
    if (skip > 0 && stream.Read(rest, skip) != skip) {
        return false;
    }
    // out is written only after every read has succeeded.
    out = header;
    return true;
}

} // namespace Device

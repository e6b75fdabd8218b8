#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

namespace StreamIO {
class CIoStream;
}

namespace Device {

// A mode frame of an update loader: "S", the command letter, the four bytes
// 03, a, b and a check byte that makes the four sum to 0xFF, written as
// eight upper-case hexadecimal digits, then CR LF ("SC030102F9\r\n").
QByteArray ModeFrame(char letter, std::uint8_t a = 0, std::uint8_t b = 0);

// A frame of the radio module and of ":"-record transfers: 0x01, the
// command, the payload length (16 bits, little-endian), the payload, a
// 16-bit little-endian check that makes all bytes before it sum to zero
// modulo 0x10000, and 0x17.
QByteArray ModuleFrame(std::uint8_t command, QByteArrayView payload = {});

// The sub-header at the start of a record-text block of an update package:
// its length H (low 16 bits of the second 32-bit word, 16..512) and the
// record-text length behind it (the fourth word, which must be the block
// length minus H).
struct SBlockSubHeader
{
    static constexpr std::uint32_t FixedSize = 16;
    static constexpr std::uint32_t MinLength = 16;
    static constexpr std::uint32_t MaxLength = 512;

    std::uint32_t headerLength = 0;
    std::uint32_t textLength = 0;

    // From the first 16 bytes; false when H or the text length do not fit.
    static bool Parse(const std::uint8_t *bytes, std::uint32_t blockLength, SBlockSubHeader &out);
};

// Reads the sub-header from the stream and skips the rest of it, so that the
// stream stands at the record text. False when the bytes are not all there
// or do not fit; a stream failure passes to the caller.
bool ReadBlockSubHeader(StreamIO::CIoStream &stream, std::uint32_t blockLength, SBlockSubHeader &out);

} // namespace Device

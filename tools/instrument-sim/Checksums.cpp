#include "tools/instrument-sim/Checksums.h"

namespace InstrumentSim::Checksum {

namespace {

// One reflected CRC register of any width up to 32 bits.
std::uint32_t Reflected(QByteArrayView data, std::uint32_t reversedPoly, std::uint32_t crc)
{
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) ? (crc >> 1) ^ reversedPoly : crc >> 1;
        }
    }
    return crc;
}

} // namespace

std::uint8_t Crc8Maxim(QByteArrayView data)
{
    return static_cast<std::uint8_t>(Reflected(data, 0x8Cu, 0));
}

std::uint16_t Crc16Arc(QByteArrayView data)
{
    return static_cast<std::uint16_t>(Reflected(data, 0xA001u, 0));
}

std::uint32_t Crc32(QByteArrayView data)
{
    return ~Reflected(data, 0xEDB88320u, 0xFFFFFFFFu);
}

} // namespace InstrumentSim::Checksum

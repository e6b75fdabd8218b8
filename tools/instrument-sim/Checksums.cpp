#include "tools/instrument-sim/Checksums.h"

#include <array>

namespace InstrumentSim::Checksum {

namespace {

// One byte through a reflected CRC register of any width up to 32 bits, bit
// by bit.
constexpr std::uint32_t ByteStep(std::uint32_t crc, std::uint32_t reversedPoly)
{
    for (int bit = 0; bit < 8; ++bit) {
        crc = (crc & 1u) ? (crc >> 1) ^ reversedPoly : crc >> 1;
    }
    return crc;
}

// The bit-by-bit step for each low byte of the register, so that a byte costs
// one look-up: blocks of megabytes pass through the simulator.
template <std::uint32_t ReversedPoly>
constexpr std::array<std::uint32_t, 256> kTable = [] {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        table[i] = ByteStep(i, ReversedPoly);
    }
    return table;
}();

template <std::uint32_t ReversedPoly>
std::uint32_t Reflected(QByteArrayView data, std::uint32_t crc)
{
    const auto &table = kTable<ReversedPoly>;
    for (const char c : data) {
        crc = (crc >> 8) ^ table[(crc ^ static_cast<unsigned char>(c)) & 0xFFu];
    }
    return crc;
}

} // namespace

std::uint8_t Crc8Maxim(QByteArrayView data)
{
    return static_cast<std::uint8_t>(Reflected<0x8Cu>(data, 0));
}

std::uint16_t Crc16Arc(QByteArrayView data)
{
    return static_cast<std::uint16_t>(Reflected<0xA001u>(data, 0));
}

std::uint32_t Crc32(QByteArrayView data)
{
    return ~Reflected<0xEDB88320u>(data, 0xFFFFFFFFu);
}

} // namespace InstrumentSim::Checksum

#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Table-driven CRC steps for the instrument's binary frames. They apply no
// start value and no final XOR of their own: the caller passes the start and
// finishes the result (CRC-8/MAXIM and CRC-16/ARC start at 0; CRC-32 starts
// at 0xFFFFFFFF and is XORed with 0xFFFFFFFF afterwards). A null table means
// the standard one; null data or length 0 gives 0.
std::uint8_t Crc8Update(const void *data, std::size_t length, std::uint8_t crc, const std::uint8_t *table = nullptr);
std::uint16_t Crc16Update(const void *data, std::size_t length, std::uint16_t crc,
                          const std::uint16_t *table = nullptr);
std::uint32_t Crc32Update(const void *data, std::size_t length, std::uint32_t crc,
                          const std::uint32_t *table = nullptr);

// The standard tables: CRC-8/MAXIM (reflected 0x8C), CRC-16/ARC (reflected
// 0xA001), CRC-32 (reflected 0xEDB88320).
const std::array<std::uint8_t, 256> &Crc8MaximTable();
const std::array<std::uint16_t, 256> &Crc16ArcTable();
const std::array<std::uint32_t, 256> &Crc32Table();

// MSB-first CRC-32 over 32-bit words, without reflection and without final
// XOR; with the defaults it is CRC-32/MPEG-2.
class CCrc32
{
public:
    explicit CCrc32(std::uint32_t polynomial = 0x04C11DB7, std::uint32_t initial = 0xFFFFFFFF);

    std::uint32_t Polynomial() const { return m_polynomial; }
    std::uint32_t Initial() const { return m_initial; }
    static constexpr int WordSize = 4;

    // Each word is XORed in whole and shifted 32 times. Null words or a count
    // below 1 gives 0.
    std::uint32_t UpdateWords(const std::uint32_t *words, std::uint32_t crc, int count) const;

    // The bytes as big-endian words, then a tail of 1 to 3 bytes, all from the
    // given start value (also for inputs shorter than one word). Null data or
    // a length below 1 gives 0.
    std::uint32_t Compute(const void *data, std::uint32_t start, int length) const;

private:
    std::uint32_t Step(std::uint32_t crc) const { return (crc << 8) ^ m_table[crc >> 24]; }

    std::uint32_t m_polynomial;
    std::uint32_t m_initial;
    // Eight shift steps of the polynomial at once, indexed by the top byte.
    std::array<std::uint32_t, 256> m_table;
};

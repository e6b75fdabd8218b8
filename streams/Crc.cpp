#include "streams/Crc.h"

namespace {

template <typename T>
constexpr std::array<T, 256> ReflectedTable(T polynomial)
{
    std::array<T, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        T crc = static_cast<T>(i);
        for (int bit = 0; bit < 8; ++bit) {
            crc = static_cast<T>((crc & 1) ? (crc >> 1) ^ polynomial : crc >> 1);
        }
        table[i] = crc;
    }
    return table;
}

constexpr auto Crc8Maxim = ReflectedTable<std::uint8_t>(0x8C);
constexpr auto Crc16Arc = ReflectedTable<std::uint16_t>(0xA001);
constexpr auto Crc32Reflected = ReflectedTable<std::uint32_t>(0xEDB88320);

// One step rule for all three widths; for 8 bits the shifted-out part is
// zero, leaving crc = table[byte XOR crc].
template <typename T>
T ReflectedUpdate(const void *data, std::size_t length, T crc, const T *table)
{
    if (data == nullptr || length == 0) {
        return 0;
    }
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    for (std::size_t i = 0; i < length; ++i) {
        crc = static_cast<T>((crc >> 8) ^ table[(crc ^ bytes[i]) & 0xFF]);
    }
    return crc;
}

// Slicing by eight for the standard CRC-16 and CRC-32: eight bytes per step
// through tables that each advance the register by one more zero byte.
// Update blocks run to megabytes, the byte-wise step was the slowest part of
// sending them.
template <typename T>
constexpr std::array<std::array<std::uint32_t, 256>, 8> Slices(const std::array<T, 256> &base)
{
    std::array<std::array<std::uint32_t, 256>, 8> slices{};
    for (unsigned i = 0; i < 256; ++i) {
        slices[0][i] = base[i];
    }
    for (unsigned k = 1; k < 8; ++k) {
        for (unsigned i = 0; i < 256; ++i) {
            const std::uint32_t previous = slices[k - 1][i];
            slices[k][i] = (previous >> 8) ^ slices[0][previous & 0xFF];
        }
    }
    return slices;
}

constexpr auto Crc16Slices = Slices(Crc16Arc);
constexpr auto Crc32Slices = Slices(Crc32Reflected);

std::uint32_t SlicedUpdate(const std::uint8_t *bytes, std::size_t length, std::uint32_t crc,
                           const std::array<std::array<std::uint32_t, 256>, 8> &t)
{
    for (; length >= 8; bytes += 8, length -= 8) {
        const std::uint32_t low = crc ^ (std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 |
                                         std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^ t[3][bytes[4]] ^
              t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
    }
    for (; length > 0; ++bytes, --length) {
        crc = (crc >> 8) ^ t[0][(crc ^ *bytes) & 0xFF];
    }
    return crc;
}

} // namespace

const std::array<std::uint8_t, 256> &Crc8MaximTable()
{
    return Crc8Maxim;
}

const std::array<std::uint16_t, 256> &Crc16ArcTable()
{
    return Crc16Arc;
}

const std::array<std::uint32_t, 256> &Crc32Table()
{
    return Crc32Reflected;
}

std::uint8_t Crc8Update(const void *data, std::size_t length, std::uint8_t crc, const std::uint8_t *table)
{
    return ReflectedUpdate(data, length, crc, table ? table : Crc8Maxim.data());
}

std::uint16_t Crc16Update(const void *data, std::size_t length, std::uint16_t crc, const std::uint16_t *table)
{
    if ((table == nullptr || table == Crc16Arc.data()) && data != nullptr && length != 0) {
        return static_cast<std::uint16_t>(
            SlicedUpdate(static_cast<const std::uint8_t *>(data), length, crc, Crc16Slices));
    }
    return ReflectedUpdate(data, length, crc, table ? table : Crc16Arc.data());
}

std::uint32_t Crc32Update(const void *data, std::size_t length, std::uint32_t crc, const std::uint32_t *table)
{
    if ((table == nullptr || table == Crc32Reflected.data()) && data != nullptr && length != 0) {
        return SlicedUpdate(static_cast<const std::uint8_t *>(data), length, crc, Crc32Slices);
    }
    return ReflectedUpdate(data, length, crc, table ? table : Crc32Reflected.data());
}

CCrc32::CCrc32(std::uint32_t polynomial, std::uint32_t initial)
    : m_polynomial(polynomial), m_initial(initial), m_table{}
{
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc << 1) ^ ((crc & 0x80000000u) ? m_polynomial : 0);
        }
        m_table[i] = crc;
    }
}

std::uint32_t CCrc32::UpdateWords(const std::uint32_t *words, std::uint32_t crc, int count) const
{
    if (words == nullptr || count < 1) {
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        crc ^= words[i];
        // 32 single-bit shifts, a byte at a time.
        crc = Step(Step(Step(Step(crc))));
    }
    return crc;
}

std::uint32_t CCrc32::Compute(const void *data, std::uint32_t start, int length) const
{
    if (data == nullptr || length < 1) {
        return 0;
    }
    // Feeding a big-endian word and shifting 32 times is the same as feeding
    // its four bytes one by one, and so are the 8- and 16-step tails: the
    // whole input is one byte-wise MSB-first pass.
    const auto *bytes = static_cast<const std::uint8_t *>(data);
    std::uint32_t crc = start;
    for (int i = 0; i < length; ++i) {
        crc = Step(crc ^ (std::uint32_t(bytes[i]) << 24));
    }
    return crc;
}

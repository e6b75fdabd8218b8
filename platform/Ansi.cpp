/*
 * Converts between 8-bit text and UTF-16, one unit per byte. The table covers only bytes 0x80 to
 * 0x9F; every other byte keeps its value.
 */
#include "platform/Ansi.h"

#include <array>

namespace Ansi {

namespace {

// 0x80..0x9F; the rest of the range is Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t UnitOf(unsigned char b)
{
    // Bytes outside 0x80..0x9F keep their value, so 0x41 gives U+0041 and 0xE9 gives U+00E9.
    return (b >= 0x80 && b <= 0x9F) ? kHigh[b - 0x80] : char16_t(b);
}

} // namespace

QString ToUnicode(QByteArrayView bytes)
{
    // The size is fixed up front because every byte yields exactly one unit.
    QString out(bytes.size(), Qt::Uninitialized);
    auto *d = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        d[i] = UnitOf(static_cast<unsigned char>(bytes[i]));
    }
    return out;
}

char ToByte(char16_t unit)
{
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        return static_cast<char>(unit);
    }
    // Units in 0x80..0x9F or above 0xFF are searched for in the table, and the index gives the
    // byte, so table slot 5 yields 0x85.
    for (std::size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == unit) {
            return static_cast<char>(0x80 + i);
        }
    }
    return '?';
}

QByteArray FromUnicode(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        out[i] = ToByte(text[i].unicode());
    }
    return out;
}

} // namespace Ansi

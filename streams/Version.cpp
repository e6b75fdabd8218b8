/*
 * Converts version texts to the packed value of CVersion and back. Parse drops spaces, turns
 * commas into dots, then reads up to four dot-separated signed decimal fields with ReadField. The
 * number of fields read chooses the packing: one field is the value itself, two fill the 32-bit
 * halves, and three or four fill 16-bit parts, with a missing fourth part as 0. An overflowing
 * field, no field at all, or a field outside its packing's range gives 0.
 */
#include "streams/Version.h"

#include <array>
#include <limits>

namespace {

// The characters isspace accepts in the C locale; tabs and line breaks survive Parse's space
// removal, so they can still lead a field.
bool IsBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// One signed decimal field as the C scanner reads it: leading white space,
// an optional sign, at least one digit. A field too large for 64 bits is
// refused rather than wrapped, so such a text never becomes a version.
bool ReadField(const QString &text, qsizetype &pos, std::int64_t &field, bool &overflow)
{
    qsizetype i = pos;
    while (i < text.size() && IsBlank(text[i].unicode())) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const qsizetype digitsStart = i;
    std::uint64_t magnitude = 0;
    // limit is 2^63, the magnitude of the most negative int64, so "-9223372036854775808" reads;
    // the same magnitude without a minus sign overflows below.
    constexpr std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + 1;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        const unsigned digit = text[i].unicode() - u'0';
        // Keeps magnitude * 10 + digit within limit. After an overflow the remaining digits are
        // still consumed, so pos ends past the whole field.
        if (magnitude > (limit - digit) / 10) {
            overflow = true;
        } else {
            magnitude = magnitude * 10 + digit;
        }
        ++i;
    }
    // With no digits, pos stays where it was, so a lone sign is not consumed.
    if (i == digitsStart) {
        return false;
    }
    if (!negative && magnitude == limit) {
        overflow = true;
    }
    // Negating in unsigned arithmetic gives the two's-complement value, which also covers 2^63.
    field = negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    pos = i;
    return true;
}

std::uint64_t Parse(const QString &original)
{
    QString text = original;
    text.remove(u' ');
    text.replace(u',', u'.');

    std::array<std::int64_t, 4> fields{};
    int n = 0;
    bool overflow = false;
    qsizetype pos = 0;
    while (n < 4) {
        if (n > 0) {
            // Every field after the first needs a dot right after the previous one. Anything else
            // ends the list and the rest of the text is ignored: "1.2-beta" reads as two fields.
            if (pos >= text.size() || text[pos] != u'.') {
                break;
            }
            ++pos;
        }
        if (!ReadField(text, pos, fields[n], overflow)) {
            break;
        }
        ++n;
    }
    // An overflow in any field voids the whole text, even if later fields were fine.
    if (overflow) {
        return 0;
    }

    switch (n) {
    // The length test counts the whole text left after space removal, including anything after the
    // number.
    case 1: return text.size() > 19 ? 0 : static_cast<std::uint64_t>(fields[0]);
    case 2: {
        constexpr std::int64_t maxHalf = 0xFFFFFFFF;
        if (fields[0] < 0 || fields[0] > maxHalf || fields[1] < 0 || fields[1] > maxHalf) {
            return 0;
        }
        // "2.2" gives 0x0000000200000002.
        return (static_cast<std::uint64_t>(fields[0]) << 32) | static_cast<std::uint64_t>(fields[1]);
    }
    case 3: fields[3] = 0; [[fallthrough]];
    case 4: {
        std::uint64_t value = 0;
        for (const std::int64_t field : fields) {
            if (field < 0 || field > 0xFFFF) {
                return 0;
            }
            // Each field shifts the earlier ones up by 16 bits, so the first field ends in bits
            // 48-63.
            value = (value << 16) | static_cast<std::uint64_t>(field);
        }
        return value;
    }
    default: return 0;
    }
}

} // namespace

CVersion::CVersion(const QString &text) : m_value(Parse(text)) {}

CVersion CVersion::FromValue(std::uint64_t value)
{
    CVersion version;
    version.m_value = value;
    return version;
}

CVersion CVersion::FromParts(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d)
{
    return FromValue((std::uint64_t(a) << 48) | (std::uint64_t(b) << 32) | (std::uint64_t(c) << 16) | d);
}

QString CVersion::ToString(int kind) const
{
    switch (kind) {
    case 2: return QStringLiteral("%1.%2").arg(m_value >> 32).arg(m_value & 0xFFFFFFFFu);
    case 3: return QStringLiteral("%1.%2.%3").arg(GetPart(0)).arg(GetPart(1)).arg(GetPart(2));
    case 4: return QStringLiteral("%1.%2.%3.%4").arg(GetPart(0)).arg(GetPart(1)).arg(GetPart(2)).arg(GetPart(3));
    // The value is printed as signed, so one with bit 63 set prints as a negative number.
    default: return QString::number(static_cast<qint64>(m_value));
    }
}

std::uint16_t CVersion::GetPart(int index) const
{
    if (index < 0 || index > 3) {
        return 0;
    }
    // The shift puts the wanted part in the low 16 bits, and the cast drops everything above it.
    return static_cast<std::uint16_t>(m_value >> (48 - 16 * index));
}

/*
 * Small text helpers: a strict number-shape test, a hex-digit parser that writes its output only
 * when every digit is valid, and a conversion to the fixed 8-bit code page through Ansi.
 */
#include "platform/TextHelpers.h"

#include "platform/Ansi.h"

#include <algorithm>

bool IsNumberText(const QString &text)
{
    if (text.isEmpty()) {
        return false;
    }
    bool dot = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.') {
            // A second '.' returns false at once, so "1.2.3" fails at its second dot.
            if (dot) {
                return false;
            }
            dot = true;
        } else if (c == u'-') {
            // A '-' anywhere after the first character fails, so "-5" passes but "5-" does not.
            if (i != 0) {
                return false;
            }
        } else if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

int ParseHexBytes(std::string_view hex, int digitCount, std::span<std::uint8_t> out)
{
    if (digitCount < 0 || static_cast<std::size_t>(digitCount) > hex.size()) {
        return -1;
    }
    // Rounds up: a digitCount of 5 gives 3 bytes, read as one digit and then two pairs, so "ABCDE"
    // becomes 0x0A, 0xBC, 0xDE; a digitCount of 0 returns 0 and leaves `out` as it was.
    const auto bytes = static_cast<std::size_t>(digitCount + 1) / 2;
    if (out.size() < bytes) {
        return -1;
    }
    // Parse into a copy so that a bad digit leaves `out` as it was.
    std::string parsed(bytes, '\0');
    std::size_t pos = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::size_t width = (i == 0 && digitCount % 2 != 0) ? 1 : 2;
        int value = 0;
        for (std::size_t k = 0; k < width; ++k) {
            const int digit = HexDigit(hex[pos++]);
            if (digit < 0) {
                return -1;
            }
            value = value * 16 + digit;
        }
        parsed[i] = static_cast<char>(value);
    }
    std::copy(parsed.begin(), parsed.end(), out.begin());
    return static_cast<int>(bytes);
}

std::string ToStdString(const QString &text)
{
    return Ansi::FromUnicode(text).toStdString();
}

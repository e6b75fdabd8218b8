#pragma once

#include <QString>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

// Not empty, only characters of "-.0123456789", at most one '.', and a '-'
// only as the first character.
bool IsNumberText(const QString &text);

// Bytes from the first `digitCount` hex digits of `hex`, most significant
// digit first; an odd count gives the first byte one digit. Returns the
// number of bytes, (digitCount + 1) / 2, or -1 when `out` is too short,
// `hex` holds fewer than `digitCount` characters, or a digit is not
// hexadecimal.
int ParseHexBytes(std::string_view hex, int digitCount, std::span<std::uint8_t> out);

// The text in the fixed 8-bit code page (Windows-1252); a character it
// cannot represent becomes '?'.
std::string ToStdString(const QString &text);

#include "data/DisplayUnits.h"

#include <charconv>

namespace DisplayUnits {

QString Fixed(double value, int decimals)
{
    // Room for the largest double written out in full.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) {
        return QString::number(value, 'f', decimals);
    }
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace DisplayUnits

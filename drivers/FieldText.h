#pragma once

#include <QString>

#include <algorithm>

namespace Device {

// Whether a text may go into one field of an instrument command: printable
// ASCII without the field separator ';', at most `limit` characters. Any
// other character would move a field boundary, end a NUL-ended field early,
// or reach the instrument as something else than the user typed.
inline bool IsFieldText(const QString &text, qsizetype limit)
{
    return text.size() <= limit && std::all_of(text.begin(), text.end(), [](QChar c) {
               return c.unicode() >= 0x20 && c.unicode() < 0x7F && c != QLatin1Char(';');
           });
}

} // namespace Device

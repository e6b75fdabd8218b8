#pragma once

#include <QString>

// Unit factors and texts shared by the display records. The factors are the
// exact values the files and the instrument agree on; keep every digit.
namespace DisplayUnits {

inline constexpr double InchPerMm = 0.03937007874015748;
inline constexpr double FootPerMetre = 3.2808398950131233;
inline constexpr double EighthInchPerMm = 0.31496062992125984;

// The inch sign is one double-quote character.
inline QString InchSign() { return QStringLiteral("\""); }
inline QString Dash() { return QStringLiteral("-"); }

// Fixed-point text with `decimals` places and a decimal point whatever the
// user's locale. Rounds like printf's "%.*f" (exact ties to even), which
// QString::number does not: it would show -263.25 as "-263.3".
QString Fixed(double value, int decimals);

} // namespace DisplayUnits

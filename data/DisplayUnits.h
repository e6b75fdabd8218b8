#pragma once

#include <QString>

// Unit factors and texts shared by the display records. The factors are the
// exact values the files and the instrument agree on; keep every digit.
namespace DisplayUnits {

// A unit as a display record shows it: its text, the factor from the stored
// millimetres (or metres), and the decimals of its values.
struct TUnit
{
    QString text;
    double factor = 1.0;
    int precision = 0;
};

inline constexpr double InchPerMm = 0.03937007874015748;
inline constexpr double FootPerMetre = 3.2808398950131233;
inline constexpr double EighthInchPerMm = 0.31496062992125984;

// The inch sign is one double-quote character.
inline QString InchSign()
{
    return QStringLiteral("\"");
}
inline QString Dash()
{
    return QStringLiteral("-");
}

// Hands a text to an optional out-parameter.
inline void Put(QString *out, const QString &text)
{
    if (out != nullptr) {
        *out = text;
    }
}

// Fixed-point text with `decimals` places and a decimal point whatever the
// user's locale. Rounds like printf's "%.*f" (exact ties to even), which
// QString::number does not: it would show -263.25 as "-263.3".
QString Fixed(double value, int decimals);

} // namespace DisplayUnits

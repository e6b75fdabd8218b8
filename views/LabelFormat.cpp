/*
 * Formats one number through a printf-style pattern without calling printf. Format walks the
 * pattern and copies plain text. It hands the first conversion that Parse accepts to Text, which
 * builds the digits and lets Pad apply the sign, width and zero flags. Only f, F, d and i
 * conversions are accepted, with optional l or h modifiers. SetPrecision uses Parse to find the
 * same first conversion and edits its precision in place.
 */
#include "views/LabelFormat.h"

#include "data/DisplayUnits.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// begin and end bound the whole conversion in the format; precisionBegin and precisionEnd bound
// its precision digits, an empty span for "%.f", and SetPrecision rewrites that span.
struct Conversion
{
    qsizetype begin = 0; // at '%'
    qsizetype end = 0;   // after the conversion character
    bool left = false;
    bool plus = false;
    bool space = false;
    bool zero = false;
    int width = 0;
    std::optional<int> precision;
    qsizetype precisionBegin = -1, precisionEnd = -1;
    QChar conversion;
};

// Parse rejects any conversion beyond these limits, so a damaged format cannot ask for huge
// padding or digit counts.
constexpr int MaxWidth = 200;
constexpr int MaxPrecision = 40;

// Parses the conversion that starts at `at` (a '%'); none when it is not
// one of the forms supported.
std::optional<Conversion> Parse(const QString &f, qsizetype at)
{
    Conversion s;
    s.begin = at;
    qsizetype i = at + 1;
    // '#' is accepted and ignored; the first character that is not a flag ends the flag run.
    for (; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('-')) {
            s.left = true;
        } else if (c == QLatin1Char('+')) {
            s.plus = true;
        } else if (c == QLatin1Char(' ')) {
            s.space = true;
        } else if (c == QLatin1Char('0')) {
            s.zero = true;
        } else if (c != QLatin1Char('#')) {
            break;
        }
    }
    // Reads ASCII digits only and caps the value at 1,000,000 so a long digit run cannot overflow;
    // the capped value still exceeds both limits, so Parse rejects it later.
    auto number = [&](int &out) {
        long long v = 0;
        bool any = false;
        while (i < f.size() && f[i].isDigit() && f[i].unicode() < 128) {
            v = std::min<long long>(v * 10 + (f[i].unicode() - '0'), 1'000'000);
            ++i;
            any = true;
        }
        out = static_cast<int>(v);
        return any;
    };
    number(s.width);
    // A '.' always yields a precision, 0 when no digits follow: "%5.0lf" gives width 5 and
    // precision 0, with the span covering the single '0'.
    if (i < f.size() && f[i] == QLatin1Char('.')) {
        ++i;
        s.precisionBegin = i;
        int p = 0;
        number(p);
        s.precision = p;
        s.precisionEnd = i;
    }
    while (i < f.size() && (f[i] == QLatin1Char('l') || f[i] == QLatin1Char('h'))) {
        ++i;
    }
    if (i >= f.size()) {
        return std::nullopt;
    }
    const QChar conv = f[i];
    if (conv != QLatin1Char('f') && conv != QLatin1Char('F') && conv != QLatin1Char('d') && conv != QLatin1Char('i')) {
        return std::nullopt;
    }
    s.conversion = conv;
    s.end = i + 1;
    if (s.width > MaxWidth || s.precision.value_or(0) > MaxPrecision) {
        return std::nullopt;
    }
    return s;
}

QString Pad(const Conversion &s, QString body)
{
    const bool negative = body.startsWith(QLatin1Char('-'));
    if (!negative && s.plus) {
        body.prepend(QLatin1Char('+'));
    } else if (!negative && s.space) {
        body.prepend(QLatin1Char(' '));
    }
    const qsizetype missing = s.width - body.size();
    if (missing <= 0) {
        return body;
    }
    if (s.left) {
        return body + QString(missing, QLatin1Char(' '));
    }
    // Zero padding needs the text to end in a digit, so "nan" and "inf" are padded with spaces,
    // and the zeros go after any sign: width 6 with '0' turns "-1.5" into "-001.5". The '-' flag
    // is checked first and overrides '0'.
    const bool finite = body.back().isDigit();
    if (s.zero && finite) {
        const qsizetype sign = body.front().isDigit() ? 0 : 1;
        return body.insert(sign, QString(missing, QLatin1Char('0')));
    }
    return QString(missing, QLatin1Char(' ')) + body;
}

QString Text(const Conversion &s, double value)
{
    if (std::isnan(value)) {
        return Pad(s, std::signbit(value) ? QStringLiteral("-nan") : QStringLiteral("nan"));
    }
    if (std::isinf(value)) {
        return Pad(s, value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf"));
    }
    if (s.conversion == QLatin1Char('d') || s.conversion == QLatin1Char('i')) {
        // Integer conversions clamp to the int range and truncate toward zero, so 2.9 prints as 2
        // and -2.9 as -2.
        const double t = std::trunc(std::clamp(value, -2147483648.0, 2147483647.0));
        const QString digits = QString::number(static_cast<long long>(t));
        // A precision on an integer sets a minimum digit count and cancels the '0' flag: "%.3d"
        // with 7 gives "007", and "%5.3d" with -7 gives " -007".
        if (s.precision && *s.precision > 0) {
            const bool negative = digits.startsWith(QLatin1Char('-'));
            QString magnitude = negative ? digits.mid(1) : digits;
            magnitude = magnitude.rightJustified(*s.precision, QLatin1Char('0'));
            Conversion noZero = s;
            noZero.zero = false;
            return Pad(noZero, negative ? QLatin1Char('-') + magnitude : magnitude);
        }
        return Pad(s, digits);
    }
    return Pad(s, DisplayUnits::Fixed(value, s.precision.value_or(6)));
}

QString Format(const QString &format, double value)
{
    QString out;
    bool used = false;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i += 2;
            continue;
        }
        // Once a conversion has been used, Parse is never called again, so every later '%' is
        // copied as text; a '%' that does not parse is copied alone, and scanning resumes right
        // after it.
        const std::optional<Conversion> conv = used ? std::nullopt : Parse(format, i);
        if (!conv) {
            out += c;
            ++i;
            continue;
        }
        out += Text(*conv, value);
        used = true;
        i = conv->end;
    }
    return out;
}

} // namespace

namespace LabelFormat {

QString Double(const QString &format, double value)
{
    return Format(format, value);
}

QString Int(const QString &format, int value)
{
    return Format(format, value);
}

void SetPrecision(QString &format, int precision)
{
    // The precision is clamped to 0..MaxPrecision, so the edited format still parses.
    const QString digits = QString::number(std::clamp(precision, 0, MaxPrecision));
    for (qsizetype i = 0; i < format.size(); ++i) {
        if (format[i] != QLatin1Char('%')) {
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == QLatin1Char('%')) {
            ++i;
            continue;
        }
        const std::optional<Conversion> conv = Parse(format, i);
        if (!conv) {
            continue;
        }
        if (conv->precision) {
            format.replace(conv->precisionBegin, conv->precisionEnd - conv->precisionBegin, digits);
        } else {
            // Without a precision, the new one goes before any l or h modifiers: "%5lf" with 2
            // becomes "%5.2lf".
            qsizetype at = conv->end - 1;
            while (at > i && (format[at - 1] == QLatin1Char('l') || format[at - 1] == QLatin1Char('h'))) {
                --at;
            }
            format.insert(at, QLatin1Char('.') + digits);
        }
        // Only the first conversion that parses is edited; a format without one is left unchanged.
        return;
    }
}

} // namespace LabelFormat

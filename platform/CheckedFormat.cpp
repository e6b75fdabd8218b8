/*
 * Fills printf-style integer conversions by first parsing the whole text into a list of
 * conversions, then copying the text between them while each non-literal conversion takes the next
 * value in order. The parse and the count check both run before any output is built, so a text
 * with an unknown conversion or the wrong number of values comes back unchanged.
 */
#include "platform/CheckedFormat.h"

#include <algorithm>
#include <vector>

namespace {

// One conversion found by Parse: its span in the text, its flags and width, or a "%%" that prints
// one percent sign and takes no value.
struct TConversion
{
    qsizetype start = 0;
    qsizetype end = 0; // one past the conversion character
    bool leftAlign = false;
    bool plus = false;
    bool space = false;
    bool zeroPad = false;
    int width = 0;
    bool literalPercent = false;
};

// The conversions of `text`, or false at the first one this formatter
// cannot fill.
bool Parse(const QString &text, std::vector<TConversion> *out)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'%') {
            continue;
        }
        TConversion c;
        c.start = i;
        qsizetype j = i + 1;
        if (j < text.size() && text[j] == u'%') {
            c.literalPercent = true;
            c.end = j + 1;
            out->push_back(c);
            i = j;
            continue;
        }
        for (; j < text.size(); ++j) {
            const QChar f = text[j];
            if (f == u'-') {
                c.leftAlign = true;
            } else if (f == u'+') {
                c.plus = true;
            } else if (f == u' ') {
                c.space = true;
            } else if (f == u'0') {
                c.zeroPad = true;
            } else if (f != u'#') {
                break;
            }
        }
        // Only ASCII digits count toward the width. The check before each digit lets at most four
        // through, so the width stays at most 9999, and a fifth digit makes the whole text
        // unfillable.
        for (; j < text.size() && text[j].isDigit() && text[j].unicode() < 128; ++j) {
            if (c.width > 999) {
                return false;
            }
            c.width = c.width * 10 + (text[j].unicode() - u'0');
        }
        // A text ending in "%" or "%-", or any other conversion letter such as "%s", fails the
        // whole parse.
        if (j >= text.size() || (text[j] != u'd' && text[j] != u'i' && text[j] != u'u')) {
            return false;
        }
        c.end = j + 1;
        out->push_back(c);
        i = j;
    }
    return true;
}

QString Fill(const TConversion &c, long long value)
{
    // Negating as unsigned gives the magnitude even for the smallest long long, whose positive
    // value does not fit in a signed one.
    const QString digits =
        QString::number(value < 0 ? -static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value));
    const QString sign = value < 0 ? QStringLiteral("-")
                         : c.plus  ? QStringLiteral("+")
                         : c.space ? QStringLiteral(" ")
                                   : QString();
    // Padding fills whatever width is left after the digits and the sign, and left alignment wins
    // over zero padding. For "%+05d" with 42: sign "+", digits "42", pad 5-2-1 = 2, giving
    // "+0042".
    const qsizetype pad = std::max<qsizetype>(0, c.width - digits.size() - sign.size());
    if (c.leftAlign) {
        return sign + digits + QString(pad, u' ');
    }
    if (c.zeroPad) {
        return sign + QString(pad, u'0') + digits;
    }
    return QString(pad, u' ') + sign + digits;
}

} // namespace

QString FormatIntegers(const QString &text, std::initializer_list<long long> values)
{
    std::vector<TConversion> conversions;
    if (!Parse(text, &conversions)) {
        return text;
    }
    std::size_t wanted = 0;
    for (const TConversion &c : conversions) {
        wanted += c.literalPercent ? 0 : 1;
    }
    if (wanted != values.size()) {
        return text;
    }
    QString out;
    qsizetype at = 0;
    auto value = values.begin();
    for (const TConversion &c : conversions) {
        out += QStringView(text).mid(at, c.start - at);
        out += c.literalPercent ? QStringLiteral("%") : Fill(c, *value++);
        at = c.end;
    }
    out += QStringView(text).mid(at);
    return out;
}

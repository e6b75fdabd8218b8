/*
 * Prepares field texts for the CSV export. OutsideText and FormulaSafe rewrite strings from
 * outside so they neither split a row nor open as formulas. The Append functions write numbers
 * with std::to_chars, which ignores the locale, and ReadNumber reads one back with
 * std::from_chars. The QString overloads format into a scratch std::string first and then widen it
 * through AppendAscii.
 */
#include "export/CsvFields.h"

#include <charconv>
#include <cmath>

namespace CsvFields {

QString OutsideText(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\t') {
            out += u"&#9";
        } else if (c == u'\r') {
            out += u"&#13";
            // A CR LF pair counts as one break, so "a" CR LF "b" gives "a&#13b" with a single
            // marker, not two.
            if (i + 1 < text.size() && text[i + 1] == u'\n') {
                ++i;
            }
        } else if (c == u'\n') {
            out += u"&#13";
        } else {
            out += c;
        }
    }
    return out;
}

QString FormulaSafe(const QString &text)
{
    if (text.isEmpty()) {
        return text;
    }
    const QChar first = text[0];
    bool formula = first == u'=' || first == u'+' || first == u'@';
    if (first == u'-' && text.size() > 1) {
        const QChar next = text[1];
        // Only the second character decides: "-5" stays as it is, while "-x" becomes "'-x".
        formula = !(next >= u'0' && next <= u'9');
    }
    return formula ? u'\'' + text : text;
}

void AppendFixed(std::string &row, double value, int decimals)
{
    // Room for the largest double written out in full.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    row.append(buffer, result.ptr);
}

void AppendInt(std::string &row, std::int64_t value)
{
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    row.append(buffer, result.ptr);
}

void AppendFixed(QString &out, double value, int decimals)
{
    std::string row;
    AppendFixed(row, value, decimals);
    AppendAscii(out, row);
}

void AppendInt(QString &out, std::int64_t value)
{
    std::string row;
    AppendInt(row, value);
    AppendAscii(out, row);
}

void AppendAscii(QString &out, const std::string &row)
{
    out.append(QLatin1StringView(row.data(), static_cast<qsizetype>(row.size())));
}

double ReadNumber(const QString &text)
{
    // from_chars skips no blanks and takes no leading '+', so the text is trimmed first.
    const QByteArray latin = text.trimmed().toLatin1();
    double value = 0.0;
    const auto result = std::from_chars(latin.constData(), latin.constData() + latin.size(), value);
    return result.ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

} // namespace CsvFields

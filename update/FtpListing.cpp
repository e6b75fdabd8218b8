/*
 * Splits FTP folder listings into lines and turns each line into a file entry or a name.
 * CListingLines is fed pieces as they arrive. It counts bytes against its limit, calls its line
 * function for each complete line and keeps only the unfinished tail. Finish must follow the last
 * piece to hand over a tail without a line end. The whole-listing parsers run the same splitter
 * with no practical limit over bytes already in memory, then filter each line through
 * ParseMlsdLine or ParseNlstLine.
 */
#include "update/FtpListing.h"

#include <limits>

namespace {

// Accepts digits only, with no sign or blanks. Texts longer than 20 characters are refused
// outright, and the check below catches 20-digit values above UINT64_MAX: "18446744073709551616"
// fails at its last digit.
bool ParseSize(QByteArrayView text, std::uint64_t &size)
{
    if (text.isEmpty() || text.size() > 20) {
        return false;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const std::uint64_t digit = std::uint64_t(c - '0');
        if (value > (UINT64_MAX - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    size = value;
    return true;
}

// Every line of a listing that is already complete.
void ForEachLine(QByteArrayView bytes, const CListingLines::LineFn &line)
{
    CListingLines lines(std::numeric_limits<qsizetype>::max(), line);
    lines.Add(bytes);
    lines.Finish();
}

} // namespace

CListingLines::CListingLines(qsizetype limit, LineFn line) : m_limit(limit), m_line(std::move(line)) {}

bool CListingLines::Add(QByteArrayView piece)
{
    if (m_overflowed) {
        return false;
    }
    // Written as limit minus total so the sum cannot overflow when the limit is the qsizetype
    // maximum, as ForEachLine uses; the held tail is dropped so Finish hands over nothing.
    if (piece.size() > m_limit - m_total) {
        m_overflowed = true;
        m_partial.clear();
        return false;
    }
    m_total += piece.size();
    qsizetype start = 0;
    // Each newline ends a line, and a line split across pieces is joined with the held tail first:
    // pieces "ab" and "c\r\nd" give the line "abc" when the second arrives, and "d" stays held.
    for (qsizetype end = piece.indexOf('\n'); end >= 0; end = piece.indexOf('\n', start)) {
        QByteArrayView line = piece.sliced(start, end - start);
        if (!m_partial.isEmpty()) {
            m_partial.append(line);
            // The view points into m_partial and is valid only until the clear below, so a line
            // function must copy what it keeps.
            line = m_partial;
        }
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        m_line(line);
        m_partial.clear();
        start = end + 1;
    }
    // Whatever follows the last newline, possibly nothing, becomes the held tail.
    m_partial.append(piece.sliced(start));
    return true;
}

void CListingLines::Finish()
{
    // An empty tail means the listing ended with a newline, so no extra empty line is produced.
    if (m_overflowed || m_partial.isEmpty()) {
        return;
    }
    QByteArrayView line = m_partial;
    if (line.endsWith('\r')) {
        line.chop(1);
    }
    m_line(line);
    m_partial.clear();
}

std::optional<SFtpEntry> ParseMlsdLine(QByteArrayView line)
{
    // The facts end at the first blank; the name is everything after it.
    // Read in place: a listing has many lines, and only names are kept.
    const qsizetype blank = line.indexOf(' ');
    // A line with no blank, or with nothing after it, has no name and gives nothing.
    if (blank < 0 || blank + 1 >= line.size()) {
        return std::nullopt;
    }
    bool isFile = false;
    bool hasSize = false;
    std::uint64_t size = 0;
    QByteArrayView facts = line.first(blank);
    // A trailing semicolon leaves an empty rest and ends the loop. A later fact of the same key
    // overrides an earlier one, and a later bad size clears hasSize. For example,
    // "type=file;size=12; a b.txt" gives "a b.txt" with size 12.
    while (!facts.isEmpty()) {
        const qsizetype semicolon = facts.indexOf(';');
        const QByteArrayView fact = semicolon < 0 ? facts : facts.first(semicolon);
        facts = semicolon < 0 ? QByteArrayView() : facts.sliced(semicolon + 1);
        const qsizetype eq = fact.indexOf('=');
        if (eq <= 0) {
            continue;
        }
        const QByteArrayView key = fact.first(eq);
        const QByteArrayView value = fact.sliced(eq + 1);
        if (key.compare("type", Qt::CaseInsensitive) == 0) {
            isFile = value.compare("file", Qt::CaseInsensitive) == 0;
        } else if (key.compare("size", Qt::CaseInsensitive) == 0) {
            hasSize = ParseSize(value, size);
        }
    }
    if (!isFile || !hasSize) {
        return std::nullopt;
    }
    return SFtpEntry{QString::fromUtf8(line.sliced(blank + 1)), size};
}

QString ParseNlstLine(QByteArrayView line)
{
    // Only the part after the last slash is kept, so "dir/x.exe" gives "x.exe"; a line ending in
    // "/" gives an empty name, which ParseNlstListing drops.
    const qsizetype slash = line.lastIndexOf('/');
    if (slash >= 0) {
        line = line.sliced(slash + 1);
    }
    return QString::fromUtf8(line);
}

std::vector<SFtpEntry> ParseMlsdListing(QByteArrayView bytes)
{
    std::vector<SFtpEntry> entries;
    ForEachLine(bytes, [&entries](QByteArrayView line) {
        if (std::optional<SFtpEntry> entry = ParseMlsdLine(line)) {
            entries.push_back(std::move(*entry));
        }
    });
    return entries;
}

QStringList ParseNlstListing(QByteArrayView bytes)
{
    QStringList names;
    ForEachLine(bytes, [&names](QByteArrayView line) {
        const QString name = ParseNlstLine(line);
        if (!name.isEmpty()) {
            names << name;
        }
    });
    return names;
}

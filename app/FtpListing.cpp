/*
 * Turns FTP listing bytes into lines, then into either sized file entries (MLSD) or bare names
 * (NLST). Both parsers share the line splitter and decode names as UTF-8.
 */
#include "app/FtpListing.h"

namespace {

// The lines of a listing without their CR LF or LF.
QList<QByteArrayView> Lines(QByteArrayView bytes)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    // A final LF adds no empty last line, because the loop stops once start reaches the end. An
    // empty line in the middle still yields an empty view. For example, "a\r\nb\n" gives "a" and
    // "b".
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0) {
            end = bytes.size();
        }
        QByteArrayView line = bytes.sliced(start, end - start);
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        lines << line;
        start = end + 1;
    }
    return lines;
}

bool ParseSize(QByteArrayView text, std::uint64_t &size)
{
    // More than 20 characters cannot be a uint64 value, so such text is refused before any digit
    // is read.
    if (text.isEmpty() || text.size() > 20) {
        return false;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const std::uint64_t digit = std::uint64_t(c - '0');
        // This rejects overflow before it happens. For "18446744073709551616", at the last digit
        // value is 1844674407370955161 and the limit is (UINT64_MAX-6)/10 = 1844674407370955160,
        // so it fails. For "...615" the value equals the limit and is accepted.
        if (value > (UINT64_MAX - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    size = value;
    return true;
}

} // namespace

std::vector<SFtpEntry> ParseMlsdListing(QByteArrayView bytes)
{
    std::vector<SFtpEntry> entries;
    for (const QByteArrayView line : Lines(bytes)) {
        // The facts end at the first blank; the name is everything after it.
        const qsizetype blank = line.indexOf(' ');
        // A line without a blank, or with nothing after it (an empty name), is skipped.
        if (blank < 0 || blank + 1 >= line.size()) {
            continue;
        }
        bool isFile = false;
        bool hasSize = false;
        std::uint64_t size = 0;
        for (const QByteArrayView fact : QByteArrayView(line.first(blank)).toByteArray().split(';')) {
            const qsizetype eq = fact.indexOf('=');
            // A fact with no '=' or an empty key is ignored. When a key repeats, the later fact
            // wins; an unparsable later size clears hasSize.
            if (eq <= 0) {
                continue;
            }
            const QByteArray key = fact.first(eq).toByteArray().toLower();
            const QByteArrayView value = fact.sliced(eq + 1);
            if (key == "type") {
                isFile = value.toByteArray().toLower() == "file";
            } else if (key == "size") {
                hasSize = ParseSize(value, size);
            }
        }
        if (isFile && hasSize) {
            entries.push_back({QString::fromUtf8(line.sliced(blank + 1)), size});
        }
    }
    return entries;
}

QStringList ParseNlstListing(QByteArrayView bytes)
{
    QStringList names;
    for (QByteArrayView line : Lines(bytes)) {
        // A path keeps only its last part, so "dir/a.txt" becomes "a.txt". A line ending in '/' is
        // left empty and dropped below.
        const qsizetype slash = line.lastIndexOf('/');
        if (slash >= 0) {
            line = line.sliced(slash + 1);
        }
        if (!line.isEmpty()) {
            names << QString::fromUtf8(line);
        }
    }
    return names;
}

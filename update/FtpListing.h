#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// One file of a folder listing.
struct SFtpEntry
{
    QString name;
    std::uint64_t size = 0;

    bool operator==(const SFtpEntry &) const = default;
};

// A listing as it arrives, piece by piece: each complete line (without its
// CR LF or LF) goes to `line` at once, so only the unfinished last line is
// held. More than `limit` bytes in all end the reading.
class CListingLines
{
public:
    using LineFn = std::function<void(QByteArrayView line)>;
    CListingLines(qsizetype limit, LineFn line);

    // False once the listing has grown beyond the limit; nothing more is read.
    bool Add(QByteArrayView piece);
    // Hands over a last line that has no line end.
    void Finish();
    bool Overflowed() const { return m_overflowed; }

private:
    qsizetype m_limit;
    qsizetype m_total = 0;
    bool m_overflowed = false;
    QByteArray m_partial;
    LineFn m_line;
};

// One line of an MLSD answer ("fact=value;...; name"): a file when its type
// is "file" (any letter case) and its size a decimal number; nothing for
// folders, links and malformed lines. Names are UTF-8.
std::optional<SFtpEntry> ParseMlsdLine(QByteArrayView line);
// One line of an NLST answer: the name, a path cut to its last part; empty
// for an empty line. Names are UTF-8.
QString ParseNlstLine(QByteArrayView line);

// The files of a whole MLSD answer, CR LF or LF lines.
std::vector<SFtpEntry> ParseMlsdListing(QByteArrayView bytes);

// The names of a whole NLST answer, one a line; empty lines are left out.
QStringList ParseNlstListing(QByteArrayView bytes);

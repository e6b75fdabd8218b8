#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

// One file of a folder listing.
struct SFtpEntry {
    QString name;
    std::uint64_t size = 0;

    bool operator==(const SFtpEntry &) const = default;
};

// The files of an MLSD answer ("fact=value;...; name" lines, CR LF or LF):
// entries whose type is "file" (any letter case) and whose size is a decimal
// number. Folders, links and malformed lines are left out. Names are UTF-8.
std::vector<SFtpEntry> ParseMlsdListing(QByteArrayView bytes);

// The names of an NLST answer, one a line; a path is cut to its last part.
// Empty lines are left out. Names are UTF-8.
QStringList ParseNlstListing(QByteArrayView bytes);

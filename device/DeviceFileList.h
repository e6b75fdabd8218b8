#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

// One entry of the instrument's file list below its measurement folder.
struct TDevFile
{
    // The browser keeps the list row of a selected entry here.
    std::int32_t id = -1;
    // The listing's flags, with the caller's flag bits added for accepted files.
    std::uint32_t flags = 0;
    // Depth below the measurement folder: 1 directly inside it.
    std::int32_t level = 0;
    std::uint8_t folder = 0;
    // Chosen for download or deletion.
    std::uint8_t marked = 0;
    // 1 for files whose extension was accepted with flag value 1.
    std::uint8_t corrosionFile = 0;
    QString name;
    // The device path; folder paths end with "\".
    QString fullPath;
};

using TDevFileList = std::vector<std::unique_ptr<TDevFile>>;

// The listing's folder flag.
constexpr std::uint32_t DevFileFolderFlag = 0x1000;

// Turns a "DIRS" listing (entries `FFFF;DD;"name"` separated by ';',
// depth-first from the device root at depth 0) into the folders and accepted
// files below "\SD Card\<firstFolder>\<secondFolder>". `out` is emptied
// first; `rootPath` becomes that folder's path, or empty when it is not in
// the listing. A file is accepted when its name ends in one of `extensions`
// (any letter case); it gets `addFlags` and, when that extension's value in
// `extensionFlags` is 1, the corrosion mark. Folders whose path holds
// "\$Fail" are left out, the files inside them are not.
//
// An entry that breaks the grammar (a missing quote, a name followed by
// anything but ';') ends the parse; the entries before it are kept, and the
// result is false. Otherwise true.
bool ParseDeviceFileList(const QString &listing, const QString &firstFolder, const QString &secondFolder,
                         const QStringList &extensions, const std::vector<int> &extensionFlags, std::uint32_t addFlags,
                         TDevFileList &out, QString &rootPath);

// The backslashes of a path minus one: -1 for none, 0 for "\".
int CountPathSeparators(const QString &path);

// Cuts the path after its (n+1)-th backslash, in place, and returns a copy;
// a path with fewer backslashes stays as it is.
QString TruncatePath(QString &path, int n);

#include "platform/FileHelpers.h"

#include <QDir>
#include <QFileInfo>

bool CreateDirectoryPath(const QString &path, bool checkFirstLevel)
{
    if (!path.contains(u'/')) {
        return false;
    }
    const qsizetype start = path.startsWith(u'/') ? 0 : path.indexOf(u'/');
    const qsizetype firstEnd = path.indexOf(u'/', start + 1);
    if (firstEnd < 0) {
        return true; // only a file name below the first level
    }
    if (checkFirstLevel && !QFileInfo(path.left(firstEnd)).isDir()) {
        return false;
    }
    for (qsizetype end = checkFirstLevel ? path.indexOf(u'/', firstEnd + 1) : firstEnd; end >= 0;
         end = path.indexOf(u'/', end + 1)) {
        const QString level = path.left(end);
        const QFileInfo info(level);
        if (info.isDir()) {
            continue;
        }
        // Something that is not a directory blocks the path; say so here
        // rather than when the caller's file cannot be opened.
        if (info.exists() || info.isSymLink() || !QDir().mkdir(level)) {
            return false;
        }
    }
    return true;
}

bool FileExists(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

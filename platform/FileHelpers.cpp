#include "platform/FileHelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

bool OpenRegularFile(QFile &file, const QString &path, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error != nullptr) {
            *error = why;
        }
        return false;
    };
    // O_NONBLOCK keeps the open of a pipe without a writer from waiting.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(QString::fromLocal8Bit(std::strerror(err)));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(S_ISDIR(st.st_mode) ? QString::fromLocal8Bit(std::strerror(EISDIR))
                                        : QStringLiteral("not a regular file"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(file.errorString());
    }
    return true;
}

#include "data/SafeSave.h"

#include "platform/FileException.h"
#include "platform/HookSlot.h"
#include "streams/FileStream.h"
#include "streams/ZVArchive.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace SafeSave {
namespace {

std::unique_ptr<StreamIO::CIoStream> OpenDiskFile(const QString &path)
{
    return std::make_unique<StreamIO::CFileStream>(path, StreamIO::OpenRead | StreamIO::OpenWrite |
                                                             StreamIO::CreateNew);
}

HookSlot<TStreamOpener> &Opener()
{
    static HookSlot<TStreamOpener> slot{TStreamOpener(OpenDiskFile)};
    return slot;
}

// A name nobody else uses: the disk file is created exclusively, so a
// clash (left over from a crash, say) only means another try. tempPath is
// set once the file is ours.
std::unique_ptr<StreamIO::CIoStream> OpenTemporary(const QString &target, QString &tempPath)
{
    for (int attempt = 0;; ++attempt) {
        const QString candidate = target + QStringLiteral(".~") +
                                  QString::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16);
        try {
            auto stream = Opener().Call(candidate);
            tempPath = candidate;
            return stream;
        } catch (const FileException &e) {
            if (e.code() != FileException::FileExists || attempt >= 16) {
                throw;
            }
        }
    }
}

// A link to the project is kept a link: the file it points to is replaced.
QString ResolvedTarget(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString real = info.canonicalFilePath();
        if (!real.isEmpty()) {
            return real;
        }
    }
    return path;
}

// The rename itself must reach the disk, or a crash could bring back the
// old file after the user was told it was saved.
void SyncDirectoryOf(const QString &path)
{
    const int fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

void SetStreamOpener(TStreamOpener opener)
{
    Opener().Set(std::move(opener));
}

bool Save(const QString &path, const std::function<bool(StreamIO::CZVArchive &)> &write)
{
    const QString target = ResolvedTarget(path);
    QString tempPath;
    bool written = false;
    try {
        auto stream = OpenTemporary(target, tempPath);
        StreamIO::CIoStream *raw = stream.get();
        StreamIO::CZVArchive archive(std::move(stream), StreamIO::CZVArchive::Store);
        try {
            written = write(archive);
            if (written) {
                archive.Flush();
                raw->Flush(); // the disk's own flush, whose failure a close would hide
                archive.Close();
            } else {
                archive.Abort();
            }
        } catch (...) {
            archive.Abort();
            throw;
        }
    } catch (...) {
        written = false;
    }
    if (tempPath.isEmpty()) {
        return false;
    }
    const QByteArray tempName = QFile::encodeName(tempPath);
    if (written) {
        if (QFileInfo::exists(target)) {
            QFile::setPermissions(tempPath, QFile::permissions(target));
        }
        written = std::rename(tempName.constData(), QFile::encodeName(target).constData()) == 0;
    }
    if (!written) {
        std::remove(tempName.constData());
        return false;
    }
    SyncDirectoryOf(target);
    return true;
}

} // namespace SafeSave

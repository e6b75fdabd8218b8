#include "export/ui/ExportFailure.h"

#include "export/ui/ExportCursor.h"
#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"

#include <cerrno>
#include <cstring>

namespace {

// The POSIX error behind a file error code, for the system's own wording.
int ErrnoOf(std::uint32_t code)
{
    switch (code) {
    case FileException::FileNotFound: return ENOENT;
    case 3: return ENOTDIR;
    case 4: return EMFILE;
    case FileException::AccessDenied: return EACCES;
    case FileException::OutOfMemory: return ENOMEM;
    case 112: return ENOSPC;
    case FileException::SharingViolation: return EAGAIN;
    case FileException::FileExists: return EEXIST;
    case 206: return ENAMETOOLONG;
    case FileException::FileTooLarge: return EFBIG;
    case 1117: return EIO;
    default: return EIO;
    }
}

} // namespace

QString ExportFailureText(const QString &path, const FileException &failure)
{
    QString text = LoadResString(30327);
    text.replace(QStringLiteral("%s"), path);
    const int err = failure.systemError() != 0 ? failure.systemError() : ErrnoOf(failure.code());
    return text + QStringLiteral("\n\n") + QString::fromLocal8Bit(std::strerror(err));
}

int ShowExportFailure(const QString &path, const FileException &failure, unsigned buttons)
{
    return ShowExportMessage(ExportFailureText(path, failure), buttons | MB_ICONERROR);
}

/*
 * Builds the exception's what() text from the code and the name, and translates POSIX errno values
 * into the Win32 codes the class reports. It also maps a code back to an errno when none was kept,
 * so SystemReason can still ask strerror for wording.
 */
#include "platform/FileException.h"

#include <cerrno>
#include <cstring>

FileException::FileException(std::uint32_t code, QString name) : m_code(code), m_name(std::move(name))
{
    // For code 2 and name "a.dat" the text is "file error 2 (a.dat)"; an empty name leaves out the
    // brackets.
    m_what = "file error " + std::to_string(code);
    if (!m_name.isEmpty()) {
        m_what += " (" + m_name.toStdString() + ")";
    }
}

void FileException::ThrowIf(std::uint32_t code, const QString &name)
{
    if (code != 0) {
        throw FileException(code, name);
    }
}

std::uint32_t FileException::FromErrno(int err)
{
    // Several errno values share one code, since EACCES, EPERM, EROFS and EISDIR all give 5. That
    // is why FromSystem keeps the errno itself. Any value not listed becomes 31.
    switch (err) {
    case 0: return None;
    case ENOENT: return FileNotFound;
    case ENOTDIR: return 3; // ERROR_PATH_NOT_FOUND
    case EMFILE:
    case ENFILE: return 4; // ERROR_TOO_MANY_OPEN_FILES
    case EACCES:
    case EPERM:
    case EROFS: return 5; // ERROR_ACCESS_DENIED
    case EBADF: return InvalidHandle;
    case ENOMEM: return OutOfMemory;
    case EIO: return 1117;                // ERROR_IO_DEVICE
    case EAGAIN: return SharingViolation; // a lock held by someone else
    case EEXIST: return FileExists;
    case ENOSPC: return 112; // ERROR_DISK_FULL
    case EINVAL: return InvalidParameter;
    case ENAMETOOLONG: return 206; // ERROR_FILENAME_EXCED_RANGE
    case EISDIR: return 5;
    case ESPIPE: return SeekOnDevice;
    case ENOTTY: return NotSupported; // a comm call on something that is no terminal
    case EFBIG:
    case EOVERFLOW: return FileTooLarge; // beyond the 32-bit sizes streams report
    case ETIMEDOUT: return Timeout;
    default: return 31; // ERROR_GEN_FAILURE
    }
}

FileException FileException::FromSystem(int err, QString name)
{
    FileException e(FromErrno(err), std::move(name));
    e.m_systemError = err;
    return e;
}

namespace {

// The POSIX error behind a code, for a failure that kept no errno.
int ErrnoOfCode(std::uint32_t code)
{
    // The reverse map picks one errno per code, so code 5 always reads as EACCES; codes not listed
    // fall back to EIO.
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
    default: return EIO;
    }
}

} // namespace

QString FileException::SystemReason() const
{
    return QString::fromLocal8Bit(std::strerror(m_systemError != 0 ? m_systemError : ErrnoOfCode(m_code)));
}

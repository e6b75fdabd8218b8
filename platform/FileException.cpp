#include "platform/FileException.h"

#include <cerrno>

FileException::FileException(std::uint32_t code, QString name)
    : m_code(code), m_name(std::move(name))
{
    m_what = "file error " + std::to_string(code);
    if (!m_name.isEmpty()) {
        m_what += " (" + m_name.toStdString() + ")";
    }
}

FileException FileException::FromSystem(int err, QString name)
{
    FileException failure(FromErrno(err), std::move(name));
    failure.m_systemError = err;
    return failure;
}

void FileException::ThrowIf(std::uint32_t code, const QString &name)
{
    if (code != 0) {
        throw FileException(code, name);
    }
}

std::uint32_t FileException::FromErrno(int err)
{
    switch (err) {
    case 0: return None;
    case ENOENT: return FileNotFound;
    case ENOTDIR: return 3;          // ERROR_PATH_NOT_FOUND
    case EMFILE: case ENFILE: return 4; // ERROR_TOO_MANY_OPEN_FILES
    case EACCES: case EPERM: case EROFS: return 5; // ERROR_ACCESS_DENIED
    case EBADF: return InvalidHandle;
    case ENOMEM: return OutOfMemory;
    case EIO: return 1117;           // ERROR_IO_DEVICE
    case EAGAIN: return SharingViolation; // a lock held by someone else
    case EEXIST: return FileExists;
    case ENOSPC: return 112;         // ERROR_DISK_FULL
    case EINVAL: return InvalidParameter;
    case ENAMETOOLONG: return 206;   // ERROR_FILENAME_EXCED_RANGE
    case EISDIR: return 5;
    case ESPIPE: return SeekOnDevice;
    case ENOTTY: return NotSupported;  // a comm call on something that is no terminal
    case EFBIG: case EOVERFLOW: return FileTooLarge; // beyond the 32-bit sizes streams report
    case ETIMEDOUT: return Timeout;
    default: return 31;              // ERROR_GEN_FAILURE
    }
}

/*
 * Wraps a POSIX descriptor as a stream whose errors go through the base class's error state. Open
 * turns the stream's open flags into open(2) flags, accepts only regular files, applies the
 * share-mode locks and only then empties a CreateAlways file. Offsets, lengths and positions are
 * reported as 32-bit values, so any result beyond MaxOffset is refused as FileTooLarge. The
 * timeout and abort calls apply only to terminals, and the timeouts are kept as stored values.
 */
#include "streams/FileStream.h"

#include "platform/FileException.h"
#include "streams/ShareMode.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace StreamIO {

namespace {
constexpr std::uint64_t MaxOffset = std::numeric_limits<std::uint32_t>::max();
}

CFileStream::CFileStream(QString name) : CIoStream(std::move(name)) {}

// Opens at once; a failure becomes a FileException that carries the last error code and the name.
CFileStream::CFileStream(const QString &name, std::uint32_t flags) : CIoStream(name)
{
    if (!Open(name, flags)) {
        throw FileException(GetLastError(), name);
    }
}

CFileStream::~CFileStream()
{
    // Nothing is reported here: the results of fsync and close are dropped.
    CloseDescriptor();
}

bool CFileStream::Open(const QString &name, std::uint32_t flags)
{
    if (IsOpen()) {
        SetLastError(FileException::NotSupported);
        return false;
    }
    BeginOpen(name, flags);
    const bool read = flags & OpenRead;
    const bool write = flags & OpenWrite;
    const std::uint32_t disposition = flags & DispositionMask;

    // Without O_NONBLOCK a pipe nobody writes to would hold the open for
    // ever; what is not a regular file is refused below anyway.
    int oflags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (disposition == OpenAlways) {
        oflags |= O_CREAT;
    } else if (disposition == CreateNew) {
        oflags |= O_CREAT | O_EXCL;
    } else if (disposition == CreateAlways) {
        // Emptied only after the share check, as Windows does; without
        // write access the open itself has to do it.
        oflags |= O_CREAT | (write ? 0 : O_TRUNC);
    }
    // A writer opens read-write where it may, because the share-mode locks
    // need read access; a write-only file still opens, without them.
    const QByteArray path = QFile::encodeName(name);
    bool lockable = true;
    // The mode 0666 applies only to a file that O_CREAT makes, and the process umask is taken off
    // it.
    int fd = ::open(path.constData(), oflags | (write ? O_RDWR : O_RDONLY), 0666);
    // Example: a file the caller may write but not read fails the read-write open with EACCES and
    // is then opened write-only. A caller that also asked for reading gets the error instead.
    if (fd < 0 && errno == EACCES && write && !read) {
        fd = ::open(path.constData(), oflags | O_WRONLY, 0666);
        lockable = false;
    }
    if (fd < 0) {
        FailSystem(errno);
    }
    // Every check after the open closes the descriptor before failing, so the descriptor is not
    // left behind.
    auto failWith = [&](std::uint32_t code) {
        ::close(fd);
        Fail(code);
    };
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        failWith(FileException::FromErrno(errno));
    }
    if (S_ISDIR(st.st_mode)) {
        failWith(FileException::AccessDenied);
    }
    // A pipe, socket or device is no disk file: reading one may wait for a
    // writer or never end (/dev/zero).
    if (!S_ISREG(st.st_mode)) {
        failWith(FileException::NotAFile);
    }
    if (lockable) {
        // A non-zero result is the error code to fail with.
        if (const std::uint32_t code = detail::LockShareMode(fd, flags)) {
            failWith(code);
        }
    }
    // The file is known to be regular by now, so after this step O_NONBLOCK is cleared and reads
    // and writes block as usual.
    if (write && disposition == CreateAlways && ::ftruncate(fd, 0) != 0) {
        failWith(FileException::FromErrno(errno));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    Attach(fd, true);
    return true;
}

void CFileStream::Attach(int fd, bool regularFile)
{
    m_fd = fd;
    m_regular = regularFile;
    // Each new descriptor starts with default timeouts, not those of a previous descriptor.
    m_timeouts = {};
}

void CFileStream::CloseDescriptor() noexcept
{
    if (m_fd < 0) {
        return;
    }
    if (CanWrite()) {
        ::fsync(m_fd);
    }
    ::close(m_fd);
    m_fd = -1;
}

void CFileStream::Close()
{
    ClearError();
    if (m_fd < 0) {
        return;
    }
    if (CanWrite()) {
        ::fsync(m_fd); // result ignored, as the close reports what matters
    }
    const int result = ::close(m_fd);
    // Cleared before the result is checked, so a failed close is not retried on a descriptor that
    // may already be gone.
    m_fd = -1;
    if (result != 0 && errno != EINTR) {
        FailSystem(errno);
    }
}

void CFileStream::Flush()
{
    ClearError();
    if (m_fd < 0 || !CanWrite()) {
        return;
    }
    // Pipes and terminals have nothing to flush to a disk.
    if (::fsync(m_fd) != 0 && errno != EINVAL && errno != EROFS) {
        FailSystem(errno);
    }
}

bool CFileStream::CommFailure(int err)
{
    const std::uint32_t code = FileException::FromErrno(err);
    // NotSupported is only recorded; any other code also goes through Fail.
    if (code != FileException::NotSupported) {
        Fail(code);
    }
    SetLastError(code);
    return false;
}

bool CFileStream::GetTimeouts(std::int32_t &readMs, std::int32_t &writeMs)
{
    ClearError();
    if (m_fd < 0) {
        return CommFailure(EBADF);
    }
    if (!::isatty(m_fd)) {
        return CommFailure(ENOTTY);
    }
    // A stored read constant of 0 stands for no limit, so SetTimeouts(0, ...) reads back as -1.
    readMs = m_timeouts.readTotalConstant != 0 ? static_cast<std::int32_t>(m_timeouts.readTotalConstant) : -1;
    writeMs = (m_timeouts.writeTotalMultiplier != 0 || m_timeouts.writeTotalConstant != 0)
                  ? static_cast<std::int32_t>(m_timeouts.writeTotalConstant)
                  : -1;
    return true;
}

bool CFileStream::SetTimeouts(std::int32_t readMs, std::int32_t writeMs)
{
    ClearError();
    if (m_fd < 0) {
        return CommFailure(EBADF);
    }
    if (!::isatty(m_fd)) {
        return CommFailure(ENOTTY);
    }
    // Example: SetTimeouts(-1, 200) stores read 0, multiplier 50 and constant 200, and GetTimeouts
    // then gives -1 and 200.
    m_timeouts.readTotalConstant = readMs < 0 ? 0 : static_cast<std::uint32_t>(readMs);
    if (writeMs < 0) {
        m_timeouts.writeTotalMultiplier = 0;
        m_timeouts.writeTotalConstant = 0;
    } else {
        m_timeouts.writeTotalMultiplier = 50;
        m_timeouts.writeTotalConstant = static_cast<std::uint32_t>(writeMs);
    }
    return true;
}

bool CFileStream::Abort()
{
    ClearError();
    if (m_fd < 0) {
        return CommFailure(EBADF);
    }
    // Discards both the queued input and the queued output of the terminal. On a disk file tcflush
    // fails, and CommFailure handles that error.
    if (::tcflush(m_fd, TCIOFLUSH) != 0) {
        return CommFailure(errno);
    }
    return true;
}

bool CFileStream::CancelIo()
{
    // All I/O here is synchronous: nothing is ever outstanding.
    SetLastError(m_fd < 0 ? std::uint32_t(FileException::InvalidHandle) : 0u);
    return true;
}

std::uint32_t CFileStream::Read(void *buffer, std::uint32_t count)
{
    BeginRead();
    auto *p = static_cast<char *>(buffer);
    std::uint32_t done = 0;
    // A count of 0 makes no system call and returns 0 without an end-of-file error.
    while (done < count) {
        const ssize_t got = ::read(m_fd, p + done, count - done);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            FailSystem(errno);
        }
        done += static_cast<std::uint32_t>(got);
        // A file gives everything up to its end; other kinds what they have.
        if (got == 0 || !m_regular) {
            break;
        }
    }
    // When nothing was read, at the end of a file or otherwise, HandleEof is left as the last
    // error while 0 is returned.
    if (done == 0 && count != 0) {
        SetLastError(FileException::HandleEof);
    }
    return done;
}

std::uint32_t CFileStream::Write(const void *buffer, std::uint32_t count)
{
    BeginWrite();
    // Checked before anything is written: at offset 4294967290, a 10-byte write would end at
    // 4294967300, so the whole write fails.
    if (m_regular && CurrentOffset() + count > MaxOffset) {
        Fail(FileException::FileTooLarge);
    }
    const auto *p = static_cast<const char *>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t put = ::write(m_fd, p + done, count - done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            FailSystem(errno);
        }
        // A write of 0 bytes ends the loop, so a partial count may come back; when nothing at all
        // was written, the last error is Timeout.
        if (put == 0) {
            break;
        }
        done += static_cast<std::uint32_t>(put);
    }
    if (done == 0 && count != 0) {
        SetLastError(FileException::Timeout);
    }
    return done;
}

std::uint64_t CFileStream::CurrentOffset()
{
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at < 0) {
        FailSystem(errno);
    }
    return static_cast<std::uint64_t>(at);
}

std::uint32_t CFileStream::GetLength()
{
    ClearError();
    RequireOpen();
    struct stat st;
    if (::fstat(m_fd, &st) != 0) {
        FailSystem(errno);
    }
    if (static_cast<std::uint64_t>(st.st_size) > MaxOffset) {
        Fail(FileException::FileTooLarge);
    }
    return static_cast<std::uint32_t>(st.st_size);
}

std::uint32_t CFileStream::GetPosition()
{
    ClearError();
    RequireOpen();
    const std::uint64_t at = CurrentOffset();
    if (at > MaxOffset) {
        Fail(FileException::FileTooLarge);
    }
    return static_cast<std::uint32_t>(at);
}

std::uint32_t CFileStream::Seek(std::int32_t offset, std::uint32_t origin)
{
    ClearError();
    RequireOpen();
    std::int64_t base = 0;
    switch (origin) {
    case SeekCurrent: base = static_cast<std::int64_t>(CurrentOffset()); break;
    case SeekBegin: break;
    case SeekEnd: {
        struct stat st;
        if (::fstat(m_fd, &st) != 0) {
            FailSystem(errno);
        }
        base = st.st_size;
        break;
    }
    default: Fail(FileException::Seek);
    }
    // Computed in 64 bits, so a negative offset cannot wrap: 150 back from the end of a 100-byte
    // file gives -50 and NegativeSeek.
    const std::int64_t target = base + offset;
    if (target < 0) {
        Fail(FileException::NegativeSeek);
    }
    if (static_cast<std::uint64_t>(target) > MaxOffset) {
        Fail(FileException::FileTooLarge);
    }
    // A target past the end is allowed; the file grows only when something is written there.
    if (::lseek(m_fd, target, SEEK_SET) < 0) {
        FailSystem(errno);
    }
    return static_cast<std::uint32_t>(target);
}

std::uint32_t CFileStream::SeekTo(std::uint32_t position)
{
    ClearError();
    RequireOpen();
    // position is an unsigned 32-bit value, so it is never negative or above MaxOffset and needs
    // no check.
    if (::lseek(m_fd, static_cast<off_t>(position), SEEK_SET) < 0) {
        FailSystem(errno);
    }
    return position;
}

void CFileStream::Truncate()
{
    BeginWrite();
    // Cuts the file at the current position and keeps everything before it.
    if (::ftruncate(m_fd, static_cast<off_t>(CurrentOffset())) != 0) {
        FailSystem(errno);
    }
}

} // namespace StreamIO

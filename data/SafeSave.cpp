/*
 * Saves a file by writing a temporary file in the target's folder and renaming it over the target,
 * so the target is either the old file or the complete new one. Save and SaveIn turn their
 * arguments into a folder descriptor and a name. SaveAt then refuses links and folders, removes
 * stale temporaries, and opens either an unnamed file or an exclusively created "<target>.~hex"
 * file. It locks that file, runs the caller's writer through WriteInto, copies the old mode, names
 * an unnamed file with LinkUnnamed, renames it and syncs the folder. The opener slot and the
 * unnamed flag are process-wide and are read on every save.
 */
#include "data/SafeSave.h"

#include "platform/FileException.h"
#include "streams/FileStream.h"
#include "streams/ZVArchive.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <new>

namespace SafeSave {
namespace {

// Limits the name clashes that OpenNamed and LinkUnnamed retry; on the 16th clash the step fails.
constexpr int MaxNameAttempts = 16;
const QByteArray TemporaryInfix = QByteArrayLiteral(".~");

// Atomic because SetUnnamedTemporaryAllowed may write it while a save on another thread reads it.
std::atomic<bool> unnamedAllowed{true};

// A file stream over a descriptor this module opened itself (an unnamed
// file has no name to open it by).
class CDescriptorStream : public StreamIO::CFileStream
{
public:
    CDescriptorStream(int fd, const QString &name) : CFileStream(name)
    {
        BeginOpen(name, StreamIO::OpenRead | StreamIO::OpenWrite);
        // The stream closes this descriptor itself, so callers keep their own duplicate in
        // TTemporary::keep.
        Attach(fd, true);
    }
};

// Owns one POSIX descriptor, or -1 for none, and closes it on Reset or destruction; copying is
// deleted so that no descriptor is closed twice.
class CDescriptor
{
public:
    explicit CDescriptor(int fd = -1) : m_fd(fd) {}
    ~CDescriptor() { Reset(); }
    CDescriptor(const CDescriptor &) = delete;
    CDescriptor &operator=(const CDescriptor &) = delete;
    int Get() const { return m_fd; }
    void Reset(int fd = -1)
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }

private:
    int m_fd;
};

QByteArray TemporaryName(const QByteArray &target)
{
    // The random value is cut to 24 bits and padded to six lowercase hex digits; 0xA3F on target
    // "p.prj" gives "p.prj.~000a3f".
    return target + TemporaryInfix +
           QByteArray::number(QRandomGenerator::global()->generate() & 0xFFFFFF, 16).rightJustified(6, '0');
}

bool IsTemporaryOf(const char *entry, const QByteArray &target)
{
    const QByteArray prefix = target + TemporaryInfix;
    const std::size_t length = std::strlen(entry);
    // Accepts the prefix followed by one to six characters, which covers every name TemporaryName
    // makes.
    if (length <= static_cast<std::size_t>(prefix.size()) || length > static_cast<std::size_t>(prefix.size()) + 6 ||
        std::strncmp(entry, prefix.constData(), static_cast<std::size_t>(prefix.size())) != 0) {
        return false;
    }
    for (const char *c = entry + prefix.size(); *c != 0; ++c) {
        // The cast avoids the undefined behaviour of isxdigit on negative char values.
        if (!std::isxdigit(static_cast<unsigned char>(*c))) {
            return false;
        }
    }
    return true;
}

// Temporary files of this target whose writer is gone: every save holds
// its file locked until the rename, and the lock ends with the process.
void RemoveStaleTemporaries(int folderFd, const QByteArray &target)
{
    // This opens a second descriptor because closedir closes the one fdopendir took, and folderFd
    // must stay open for the caller.
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) {
        return;
    }
    DIR *listing = ::fdopendir(listFd);
    if (listing == nullptr) {
        ::close(listFd);
        return;
    }
    while (const dirent *entry = ::readdir(listing)) {
        if (!IsTemporaryOf(entry->d_name, target)) {
            continue;
        }
        // O_NOFOLLOW keeps a link with a temporary-looking name from being followed, and
        // O_NONBLOCK keeps a FIFO from blocking the open; the lock ends when `file` closes at the
        // end of the iteration.
        const CDescriptor file(::openat(folderFd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat st;
        // A running save holds LOCK_EX on its own open file, so LOCK_NB fails here and its file is
        // left; only regular files whose lock is free are removed.
        if (file.Get() >= 0 && ::fstat(file.Get(), &st) == 0 && S_ISREG(st.st_mode) &&
            ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0) {
            ::unlinkat(folderFd, entry->d_name, 0);
        }
    }
    ::closedir(listing);
}

// The file being written. `keep` is this module's own descriptor of it: it
// holds the lock and outlives the stream, which closes its descriptor when
// the archive is closed. `name` is empty while the file has none.
struct TTemporary
{
    std::unique_ptr<StreamIO::CIoStream> stream;
    CDescriptor keep;
    QByteArray name;
};

bool OpenUnnamed(int folderFd, const QString &displayName, TTemporary &temp)
{
    // With an opener set the file must have a name the opener can open, so this path is never
    // taken.
    if (!unnamedAllowed || StreamOpenerSlot().Get()) {
        return false;
    }
    // Mode 0666 is reduced by the umask; SaveAt later copies the existing target's mode over it.
    const int fd = ::openat(folderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false; // not supported here: a named file instead
    }
    temp.keep.Reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    // No stream owns fd yet, so it is closed here.
    if (temp.keep.Get() < 0) {
        ::close(fd);
        return false;
    }
    temp.stream = std::make_unique<CDescriptorStream>(fd, displayName);
    return true;
}

// A name nobody else uses: the file is created exclusively, so a clash only
// means another try.
bool OpenNamed(int folderFd, const QString &folderPath, const QByteArray &target, TTemporary &temp)
{
    const TStreamOpener opener = StreamOpenerSlot().Get();
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        const QByteArray candidate = TemporaryName(target);
        if (opener) {
            try {
                // For SaveIn, folderPath is a /proc/self/fd path, so the opener reaches the folder
                // through that descriptor's link.
                temp.stream = opener(folderPath + u'/' + QFile::decodeName(candidate));
            } catch (const FileException &e) {
                // FileExists from the opener counts like EEXIST: another random name is tried.
                if (e.code() == FileException::FileExists) {
                    continue;
                }
                return false;
            }
            temp.name = candidate;
            // The second descriptor opened by name becomes the one that SaveAt locks and fchmods.
            temp.keep.Reset(::openat(folderFd, candidate.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        } else {
            // O_EXCL makes the create fail with EEXIST whenever anything already has the name,
            // even a dangling link.
            const int fd =
                ::openat(folderFd, candidate.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0) {
                if (errno == EEXIST) {
                    continue;
                }
                return false;
            }
            temp.name = candidate;
            temp.keep.Reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
            temp.stream = std::make_unique<CDescriptorStream>(fd, folderPath + u'/' + QFile::decodeName(candidate));
        }
        // A temporary without `keep` counts as a failed open.
        return temp.keep.Get() >= 0;
    }
    return false;
}

// Gives the unnamed file a temporary name beside the target, from which the
// rename takes it over the target in one step.
bool LinkUnnamed(int folderFd, const QByteArray &target, TTemporary &temp)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(temp.keep.Get());
    for (int attempt = 0; attempt < MaxNameAttempts; ++attempt) {
        const QByteArray candidate = TemporaryName(target);
        // Linking the /proc path with AT_SYMLINK_FOLLOW links the file the descriptor refers to,
        // not the /proc entry.
        int linked = ::linkat(AT_FDCWD, self.constData(), folderFd, candidate.constData(), AT_SYMLINK_FOLLOW);
        if (linked != 0 && errno == ENOENT) { // no /proc
            linked = ::linkat(temp.keep.Get(), "", folderFd, candidate.constData(), AT_EMPTY_PATH);
        }
        if (linked == 0) {
            temp.name = candidate;
            return true;
        }
        // Any error other than a clash ends the attempts, and errno is left for SaveAt's report.
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

void SetFailure(FileException *failure, std::uint32_t code, const QString &name)
{
    if (failure != nullptr) {
        *failure = FileException(code, name);
    }
}

// The system's own error, so that the report can name the real reason.
void SetSystemFailure(FileException *failure, int err, const QString &name)
{
    if (failure != nullptr) {
        *failure = FileException::FromSystem(err, name);
    }
}

bool WriteInto(TTemporary &temp, const std::function<bool(StreamIO::CZVArchive &)> &write, FileException *failure,
               const QString &name)
{
    bool written = false;
    try {
        // Taken before the stream is moved into the archive, so the stream itself can be flushed
        // before Close.
        StreamIO::CIoStream *raw = temp.stream.get();
        StreamIO::CZVArchive archive(std::move(temp.stream), StreamIO::CZVArchive::Store);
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
            // Aborts, then rethrows so the outer handlers turn the exception into a failure.
            archive.Abort();
            throw;
        }
        // A writer that returns false without throwing is reported as WriteFault.
        if (!written) {
            SetFailure(failure, FileException::WriteFault, name);
        }
    } catch (const FileException &e) {
        if (failure != nullptr) {
            *failure = e;
        }
        written = false;
    } catch (const std::bad_alloc &) {
        SetFailure(failure, FileException::OutOfMemory, name);
        written = false;
    } catch (...) {
        SetFailure(failure, FileException::WriteFault, name);
        written = false;
    }
    return written;
}

struct TTarget
{
    int folderFd;
    QString folderPath; // for the names of streams and the test opener
    QByteArray name;
    // True only from SaveIn; with false, fstatat follows links, so the link check in SaveAt cannot
    // fire and a dangling link counts as no file.
    bool refuseLink;
};

bool SaveAt(const TTarget &target, const std::function<bool(StreamIO::CZVArchive &)> &write, bool *linkInTheWay,
            FileException *failure)
{
    struct stat existing;
    const bool exists = ::fstatat(target.folderFd, target.name.constData(), &existing,
                                  target.refuseLink ? AT_SYMLINK_NOFOLLOW : 0) == 0;
    const QString displayName = target.folderPath + u'/' + QFile::decodeName(target.name);
    if (exists && S_ISLNK(existing.st_mode)) {
        if (linkInTheWay != nullptr) {
            *linkInTheWay = true;
        }
        SetFailure(failure, FileException::AccessDenied, displayName);
        return false;
    }
    // A folder at the name is refused with EISDIR before any temporary exists.
    if (exists && S_ISDIR(existing.st_mode)) {
        SetSystemFailure(failure, EISDIR, displayName);
        return false;
    }
    // Runs before this save creates its own file, so it cannot remove it.
    RemoveStaleTemporaries(target.folderFd, target.name);

    TTemporary temp;
    if (!OpenUnnamed(target.folderFd, displayName, temp) &&
        !OpenNamed(target.folderFd, target.folderPath, target.name, temp)) {
        // Falls back to EIO when no step left an error in errno.
        SetSystemFailure(failure, errno != 0 ? errno : EIO, displayName);
        return false;
    }
    ::flock(temp.keep.Get(), LOCK_EX | LOCK_NB);
    // The lock taken just above marks this file as in use for other saves' RemoveStaleTemporaries.
    bool saved = WriteInto(temp, write, failure, displayName);
    // Copies the old file's permission bits, including setuid, setgid and sticky, onto the new
    // file; a new target keeps 0666 minus the umask.
    if (saved && exists) {
        ::fchmod(temp.keep.Get(), existing.st_mode & 07777);
    }
    // An empty name means the file is unnamed and needs a link before it can be renamed.
    if (saved && temp.name.isEmpty()) {
        saved = LinkUnnamed(target.folderFd, target.name, temp);
        if (!saved) {
            SetSystemFailure(failure, errno, displayName);
        }
    }
    if (saved) {
        // renameat replaces the target in one step, so a reader sees either the old file or the
        // new one.
        saved = ::renameat(target.folderFd, temp.name.constData(), target.folderFd, target.name.constData()) == 0;
        if (!saved) {
            SetSystemFailure(failure, errno, displayName);
        }
    }
    if (!saved) {
        // An unnamed file that was never linked has no name to remove; it goes away once its
        // descriptors close.
        if (!temp.name.isEmpty()) {
            ::unlinkat(target.folderFd, temp.name.constData(), 0);
        }
        return false;
    }
    // The rename itself must reach the disk, or a crash could bring back
    // the old file after the user was told it was saved.
    ::fsync(target.folderFd);
    return true;
}

// A link to the project is kept a link: the file it points to is replaced.
QString ResolvedTarget(const QString &path)
{
    // canonicalFilePath is empty for a dangling link; the path itself is then used, and the rename
    // replaces the link with a regular file.
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString real = info.canonicalFilePath();
        if (!real.isEmpty()) {
            return real;
        }
    }
    return path;
}

} // namespace

HookSlot<TStreamOpener> &StreamOpenerSlot()
{
    // Empty: saves open their temporary files themselves.
    static HookSlot<TStreamOpener> slot{TStreamOpener()};
    return slot;
}

void SetStreamOpener(TStreamOpener opener)
{
    StreamOpenerSlot().Set(std::move(opener));
}

void SetUnnamedTemporaryAllowed(bool allowed)
{
    unnamedAllowed = allowed;
}

bool Save(const QString &path, const std::function<bool(StreamIO::CZVArchive &)> &write, FileException *failure)
{
    const QFileInfo info(ResolvedTarget(path));
    const QString folderPath = info.absolutePath();
    // The folder descriptor is closed by CDescriptor when Save returns.
    const CDescriptor folder(::open(QFile::encodeName(folderPath).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.Get() < 0) {
        SetSystemFailure(failure, errno, path);
        return false;
    }
    return SaveAt({folder.Get(), folderPath, QFile::encodeName(info.fileName()), false}, write, nullptr, failure);
}

void RemoveStaleTemporaries(const QString &path)
{
    const QFileInfo info(ResolvedTarget(path));
    const CDescriptor folder(
        ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // A folder that cannot be opened is ignored: there is nothing to tidy.
    if (folder.Get() >= 0) {
        RemoveStaleTemporaries(folder.Get(), QFile::encodeName(info.fileName()));
    }
}

bool SaveIn(int folderFd, const QString &name, const std::function<bool(StreamIO::CZVArchive &)> &write,
            bool *linkInTheWay)
{
    // This path only names streams and the opener; all file operations go through folderFd.
    const QString folderPath = QStringLiteral("/proc/self/fd/%1").arg(folderFd);
    return SaveAt({folderFd, folderPath, QFile::encodeName(name), true}, write, linkInTheWay, nullptr);
}

} // namespace SafeSave

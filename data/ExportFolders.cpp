/*
 * Finds and makes the folders of an export below a target by walking one level at a time through
 * open descriptors with openat, mkdirat and fstatat, opening each level with O_NOFOLLOW so that no
 * link below the target is followed. Target opens the target once and records its resolved path
 * from /proc/self/fd, and Make checks each folder it opens against that path with StaysInside.
 * Check walks without making anything and keeps no descriptor. Make keeps the innermost descriptor
 * in m_open until the destructor closes it together with the target.
 */
#include "data/ExportFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

namespace {

// O_DIRECTORY together with O_NOFOLLOW makes openat fail on a link or on anything that is not a
// folder; StateOf then tells which of the two it was.
constexpr int FolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Called after such a failed open: a name that cannot be looked at counts as Clear, a link as
// Link, and anything else, such as a regular file, as NotFolder.
CExportFolders::NState StateOf(int folderFd, const QByteArray &name)
{
    struct stat st;
    if (::fstatat(folderFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return CExportFolders::Clear;
    }
    return S_ISLNK(st.st_mode) ? CExportFolders::Link : CExportFolders::NotFolder;
}

QString PathOf(int fd)
{
    char buffer[PATH_MAX];
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    // readlink does not end the text with a NUL, and a length equal to the buffer may mean the
    // path was cut, so only a shorter result is used; any failure gives an empty text.
    const ssize_t length = ::readlink(self.constData(), buffer, sizeof buffer);
    return length > 0 && length < static_cast<ssize_t>(sizeof buffer)
               ? QFile::decodeName(QByteArray(buffer, static_cast<qsizetype>(length)))
               : QString();
}

} // namespace

CExportFolders::CExportFolders(QString target) : m_target(std::move(target)) {}

CExportFolders::~CExportFolders()
{
    for (const int fd : m_open) {
        ::close(fd);
    }
    if (m_targetFd >= 0) {
        ::close(m_targetFd);
    }
}

int CExportFolders::Target(bool create)
{
    if (m_targetFd < 0) {
        if (create) {
            QDir().mkpath(m_target);
        }
        // No O_NOFOLLOW here, because the target itself may be a link; if the open fails,
        // m_targetFd stays -1 and the next call tries again.
        m_targetFd = ::open(QFile::encodeName(m_target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_targetFd >= 0) {
            m_realTarget = PathOf(m_targetFd);
        }
    }
    return m_targetFd;
}

CExportFolders::NState CExportFolders::Check(const QStringList &parts, const QStringList &fileNames,
                                             qsizetype *fileIndex) const
{
    *fileIndex = -1;
    // Check is const and does not cache the target: when Target has not run yet, it opens one for
    // this walk only.
    const int target = m_targetFd >= 0
                           ? m_targetFd
                           : ::open(QFile::encodeName(m_target).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (target < 0) {
        return Clear; // nothing exists below a missing target
    }
    // A duplicate, so that the walk can close every level it leaves without closing the kept
    // target descriptor.
    int folder = ::fcntl(target, F_DUPFD_CLOEXEC, 0);
    if (target != m_targetFd) {
        ::close(target);
    }
    NState state = Clear;
    // The loop also stops as soon as a level could not be opened, because folder is then -1.
    for (qsizetype i = 0; folder >= 0 && i <= parts.size(); ++i) {
        if (i == parts.size()) {
            for (qsizetype f = 0; f < fileNames.size(); ++f) {
                struct stat st;
                // Only an entry that exists and is not a regular file is in the way; a missing
                // file leaves the state Clear.
                if (::fstatat(folder, QFile::encodeName(fileNames[f]).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    !S_ISREG(st.st_mode)) {
                    state = S_ISLNK(st.st_mode) ? Link : NotFolder;
                    *fileIndex = f;
                    break;
                }
            }
            break;
        }
        const QByteArray name = QFile::encodeName(parts[i]);
        const int next = ::openat(folder, name.constData(), FolderFlags);
        if (next < 0) {
            // ENOENT ends the walk as Clear, since nothing below a missing level can be in the
            // way.
            state = errno == ENOENT ? Clear : StateOf(folder, name);
        }
        ::close(folder);
        folder = next;
    }
    if (folder >= 0) {
        ::close(folder);
    }
    return state;
}

bool CExportFolders::StaysInside(int folderFd) const
{
    const QString path = PathOf(folderFd);
    // The prefix ends in '/', so a target of /media/card accepts /media/card/a but not
    // /media/cardX; an empty resolved target accepts nothing.
    return !m_realTarget.isEmpty() && path.startsWith(m_realTarget == u"/" ? m_realTarget : m_realTarget + u'/');
}

int CExportFolders::Make(const QStringList &parts, NState *state)
{
    *state = Clear;
    const int target = Target(true);
    if (target < 0) {
        return -1;
    }
    int folder = ::fcntl(target, F_DUPFD_CLOEXEC, 0);
    for (const QString &part : parts) {
        if (folder < 0) {
            return -1;
        }
        const QByteArray name = QFile::encodeName(part);
        // An existing entry is accepted here; the openat below then refuses it when it is a link
        // or not a folder.
        if (::mkdirat(folder, name.constData(), 0777) != 0 && errno != EEXIST) {
            ::close(folder);
            return -1;
        }
        const int next = ::openat(folder, name.constData(), FolderFlags);
        if (next < 0) {
            *state = StateOf(folder, name);
        }
        ::close(folder);
        folder = next;
        if (folder >= 0 && !StaysInside(folder)) {
            ::close(folder);
            *state = Link;
            return -1;
        }
    }
    if (folder >= 0) {
        // Kept so that the destructor closes it, which is why the descriptor is valid only while
        // this object lives.
        m_open.push_back(folder);
    }
    return folder;
}

/*
 * Turns instrument device paths into folder keys and names, and builds the paths an export writes.
 * Extension tests decide a file's kind, while SplitDevicePath and TrimFileNameIndex take paths and
 * names apart. DeviceFileExport checks every folder part and file name with ComponentFits and
 * every whole path with PathFits. DirectoryFor then joins the parts below the target, and
 * CUniqueNames hands out one distinct file path per series. Refusals come back through the why
 * pointer, in the order the checks run.
 */
#include "data/InstrumentFiles.h"

#include "platform/OutParam.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <climits>

namespace {

bool EndsExactly(const QString &name, const QString &extension)
{
    // Letter case counts here, unlike in DeviceFileKind, which also accepts ".KRD".
    return name.size() >= extension.size() && name.right(extension.size()) == extension;
}

// The longest file name most Linux file systems take, in bytes.
constexpr qsizetype MaxFileNameBytes = 255;

bool Refuse(DeviceFileExport::NRefusal *why, DeviceFileExport::NRefusal reason)
{
    SetOut(why, reason);
    return false;
}

// A path the system takes as a whole: PATH_MAX counts the closing NUL.
bool PathFits(const QString &path)
{
    // Counts encoded bytes, not characters: one non-ASCII character may take several bytes.
    return QFile::encodeName(path).size() < PATH_MAX;
}

// A name for one level, with the reason when it is none.
bool ComponentFits(const QString &component, DeviceFileExport::NRefusal *why)
{
    // An unsafe component is reported as NotAllowed even when it is also over the byte limit.
    if (!DeviceFileExport::IsSafeComponent(component)) {
        return Refuse(why, DeviceFileExport::NRefusal::NotAllowed);
    }
    if (QFile::encodeName(component).size() > MaxFileNameBytes) {
        return Refuse(why, DeviceFileExport::NRefusal::NameTooLong);
    }
    return true;
}

} // namespace

bool IsCoverFileName(const QString &name)
{
    return EndsExactly(name, CoverFileExtension);
}

bool IsCorrosionFileName(const QString &name)
{
    return EndsExactly(name, CorrosionFileExtension);
}

int DeviceFileKind(const QString &name)
{
    if (name.endsWith(CoverFileExtension, Qt::CaseInsensitive)) {
        return 1;
    }
    if (name.endsWith(CorrosionFileExtension, Qt::CaseInsensitive)) {
        return 2;
    }
    return 0;
}

void SplitDevicePath(const QString &path, QString *folder, QString *parent, QString *baseName, QString *fileName)
{
    QString rest = path;
    if (rest.startsWith(DeviceMeasurementRoot)) {
        // The root's last backslash is kept: "\SD
        // Card\0D020100\measurements\Bridge.DIR\Deck_1_5.kcd" becomes "\Bridge.DIR\Deck_1_5.kcd",
        // and the replace below turns that into "\Bridge\Deck_1_5.kcd".
        rest.remove(0, DeviceMeasurementRoot.size() - 1);
    }
    rest.replace(QStringLiteral(".DIR\\"), QStringLiteral("\\"));

    // With no backslash, k is -1: the whole text becomes the file name and the folder is empty.
    const qsizetype k = rest.lastIndexOf(u'\\');
    const QString file = rest.mid(k + 1);
    const QString dir = rest.left(k + 1);
    SetOut(fileName, file);
    SetOut(folder, dir);
    if (parent != nullptr) {
        QString inner = dir.endsWith(u'\\') ? dir.chopped(1) : dir;
        *parent = inner.mid(inner.lastIndexOf(u'\\') + 1);
    }
    if (baseName != nullptr) {
        // A file name without a dot gives an empty base name.
        const qsizetype dot = file.lastIndexOf(u'.');
        *baseName = dot < 0 ? QString() : file.left(dot);
    }
}

void TrimFileNameIndex(QString &name)
{
    const qsizetype u = name.lastIndexOf(u'_');
    const qsizetype b = name.lastIndexOf(u'\\');
    // "_x_n" with a single character x is the type and mode pair.
    const qsizetype cut = (u >= 2 && name[u - 2] == u'_') ? u - 2 : u;
    // An underscore before the last backslash, or none at all (u and b both -1), leaves no index
    // part to cut.
    if (cut > b) {
        name.truncate(cut);
    } else {
        name = QStringLiteral(" ");
    }
}

namespace DeviceFileExport {

QString TargetFolderOf(const QString &chosenPath)
{
    const qsizetype slash = chosenPath.lastIndexOf(u'/');
    // "/a.krd" gives an empty text, which LiesInside reads as the root.
    return slash < 0 ? QStringLiteral(".") : chosenPath.left(slash);
}

bool IsSafeComponent(const QString &component)
{
    if (component.isEmpty() || component == u"." || component == u"..") {
        return false;
    }
    for (const QChar c : component) {
        // Compares UTF-16 code units: NUL and the other C0 controls lie below 0x20, and DEL is
        // 0x7F.
        if (c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F) {
            return false;
        }
    }
    return true;
}

namespace {

// Inside means below target after every "." and ".." is resolved; with
// safe components this always holds, and it is checked all the same.
bool LiesInside(const QString &target, const QString &path)
{
    // cleanPath resolves "." and ".." on the text alone, without looking at the file system.
    const QString base = QDir::cleanPath(target.isEmpty() ? QStringLiteral("/") : target);
    const QString clean = QDir::cleanPath(path);
    if (clean == base) {
        return true;
    }
    // Only the root already ends in '/'; for any other target the added slash keeps /out from
    // accepting /outer.
    return clean.startsWith(base.endsWith(u'/') ? base : base + u'/');
}

} // namespace

QStringList FolderParts(const QString &folderKey)
{
    QString key = folderKey;
    if (key.startsWith(u'\\')) {
        key.remove(0, 1);
    }
    if (key.endsWith(u'\\')) {
        key.chop(1);
    }
    return key.isEmpty() ? QStringList() : key.split(u'\\');
}

std::optional<QString> DirectoryFor(const QString &target, const QString &folderKey, NRefusal *why)
{
    QString directory = target;
    for (const QString &part : FolderParts(folderKey)) {
        // Each part is checked before the joined path, so a bad part reports its own reason rather
        // than PathTooLong.
        if (!ComponentFits(part, why)) {
            return std::nullopt;
        }
        // With target "/out" and key "\Bridge\Deck\" this gives "/out/Bridge/Deck"; an empty
        // target gives "/Bridge/Deck".
        directory += u'/' + part;
    }
    if (!LiesInside(target, directory)) {
        Refuse(why, NRefusal::NotAllowed);
        return std::nullopt;
    }
    if (!PathFits(directory)) {
        Refuse(why, NRefusal::PathTooLong);
        return std::nullopt;
    }
    return directory;
}

QString FileNameOf(const QString &seriesName, int readingType, int mode, int kind)
{
    // Any kind other than 2 gets the cover extension; ("Deck", 1, 5, 2) gives "Deck_1_5.kcd".
    return seriesName + QStringLiteral("_%1_%2").arg(readingType).arg(mode) +
           (kind == 2 ? CorrosionFileExtension : CoverFileExtension);
}

std::optional<QString> CUniqueNames::Take(const QString &directory, const QString &seriesName, int readingType,
                                          int mode, int kind, NRefusal *why)
{
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? seriesName : seriesName + u'_' + QString::number(n);
        const QString fileName = FileNameOf(name, readingType, mode, kind);
        // Each suffix makes the name longer, so a later try can be refused as too long after an
        // earlier one fitted.
        if (!ComponentFits(fileName, why)) {
            return std::nullopt;
        }
        const QString path = directory + u'/' + fileName;
        if (!PathFits(path)) {
            Refuse(why, NRefusal::PathTooLong);
            return std::nullopt;
        }
        // The set holds every path this object has given out, so one object serves one whole
        // export. "Deck" and "DECK" in one folder count as the same name, and the second becomes
        // "DECK_2". The returned path keeps its letter case.
        if (m_used.insert(path.toLower()).second) {
            return path;
        }
    }
}

} // namespace DeviceFileExport

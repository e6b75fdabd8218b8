#pragma once

#include <QString>
#include <QStringList>

#include <set>
#include <optional>

// Names of the instrument's measurement files and of the files written back
// from a project. On the instrument a measurement lives below
// "\SD Card\0D020100\measurements\" in folders named "<name>.DIR", as
// "<series>_<reading type>_<mode>.krd" (cover meter) or ".kcd" (corrosion).

inline const QString DeviceMeasurementRoot = QStringLiteral("\\SD Card\\0D020100\\measurements\\");
inline const QString CoverFileExtension = QStringLiteral(".krd");
inline const QString CorrosionFileExtension = QStringLiteral(".kcd");

// The last four characters are exactly ".krd" / ".kcd" (letter case counts:
// "Save as" takes only these names for instrument files).
bool IsCoverFileName(const QString &name);
bool IsCorrosionFileName(const QString &name);

// The series kind a file of this name holds, by its extension in any letter
// case: 1 cover meter, 2 corrosion, 0 neither.
int DeviceFileKind(const QString &name);

// Splits a device path into its folder key-to-be ("\Bridge\"), the
// innermost folder's name ("Bridge"), the file name without its extension
// ("Deck_1_5") and the file name ("Deck_1_5.kcd"). The measurement root is
// cut down to "\" and every ".DIR\" becomes "\". Null outputs are skipped.
void SplitDevicePath(const QString &path, QString *folder, QString *parent, QString *baseName, QString *fileName);

// Removes the "_<type>_<mode>" (or "_<n>") index part of a base name:
// "Site_5_3" and "Site_12" give "Site", "My_Site_3" gives "My_Site". A name
// without an underscore after its last backslash becomes " ".
void TrimFileNameIndex(QString &name);

// Where the files of a project go when it is saved as instrument files.
namespace DeviceFileExport {

// The folder of "Save as": the chosen path up to its last '/'; "." for a
// bare file name.
QString TargetFolderOf(const QString &chosenPath);

// Why a path of an export was refused.
enum class NRefusal {
    None,
    NameTooLong,  // a folder or file name over 255 bytes
    PathTooLong,  // the whole path reaches PATH_MAX
    NotAllowed,   // ".", "..", an empty part, '/' or a control character
    LinkInTheWay, // a symbolic link where a folder or file is to be made
};

// A single path component that is safe to create below a folder: not empty,
// not "." or "..", and without '/', NUL or any other control character.
bool IsSafeComponent(const QString &component);

// The parts of a folder key, one directory level each: "\a\b\" gives a, b;
// "\" none. Empty parts are kept, so that they can be refused.
QStringList FolderParts(const QString &folderKey);

// The directory of a folder key below target, each part of the key one
// level ("\a\b\" gives target/a/b, "\" target itself). Nothing when a part
// is unsafe or too long, the path too long, or the result would not lie
// inside target; why tells which.
std::optional<QString> DirectoryFor(const QString &target, const QString &folderKey, NRefusal *why = nullptr);

// The name a series is written under: "<name>_<type>_<mode><extension>".
QString FileNameOf(const QString &seriesName, int readingType, int mode, int kind);

// Gives every file of one export its own path. Two series of one folder
// with the same name, reading type and mode would share a file name; the
// second gets "_2" after its name ("Deck_2_1_5.kcd"), the third "_3", and
// so on, so that adding the files again gives distinct series names back.
// Names are compared without letter case: the target may be a memory card.
class CUniqueNames
{
public:
    // The full path for a series in directory, or nothing when the series
    // name cannot be a file name there (why tells the reason).
    std::optional<QString> Take(const QString &directory, const QString &seriesName, int readingType, int mode,
                                int kind, NRefusal *why = nullptr);

private:
    std::set<QString> m_used; // lower-case paths
};

} // namespace DeviceFileExport

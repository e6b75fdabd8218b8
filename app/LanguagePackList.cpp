/*
 * Builds the language list for the settings dialog and finds the line of a chosen pack.
 * ScanLanguagePacks puts the executable first, then adds matching pack files from each folder in
 * the order the folders are given, with file names sorted within each folder. A file already seen
 * under another spelling of its path is skipped. FindLanguageLine normalises paths in the same
 * way, so both functions agree on which files are the same.
 */
#include "app/LanguagePackList.h"

#include "platform/LanguagePack.h"

#include <QDir>
#include <QFileInfo>

namespace {
// canonicalFilePath is empty for a file that does not exist; cleanPath still gives a comparable
// form, e.g. "a/./b/../c.lang" becomes "a/c.lang".
QString CanonicalOrClean(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}
} // namespace

std::vector<SLanguageEntry> ScanLanguagePacks(const QString &exePath, const CFileVersionInfo &exe,
                                              const QStringList &folders)
{
    std::vector<SLanguageEntry> entries;
    if (exe.GetFileVersion().isEmpty()) {
        return entries;
    }
    entries.push_back({exe.GetInternalName(), exePath, exe});
    QStringList seen;
    for (const QString &folder : folders) {
        const QDir dir(folder);
        const QStringList names =
            dir.entryList({QStringLiteral("Kardometer Vada *.lang")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &name : names) {
            const QString path = dir.filePath(name);
            const QString key = CanonicalOrClean(path);
            if (seen.contains(key)) {
                continue;
            }
            seen << key;
            CFileVersionInfo version;
            // A pack is kept only when its record can be read, its product version words 3 and 2
            // equal the executable's, and its recorded original file name passes
            // IsPlainRecordedName.
            if (!version.ReadFile(path) || version.GetProductVersionWord(3) != exe.GetProductVersionWord(3) ||
                version.GetProductVersionWord(2) != exe.GetProductVersionWord(2) ||
                !LanguagePack::IsPlainRecordedName(version.GetOriginalFileName())) {
                continue;
            }
            entries.push_back({version.GetInternalName(), path, version});
        }
    }
    return entries;
}

int FindLanguageLine(const std::vector<SLanguageEntry> &entries, const QString &languageFile)
{
    if (languageFile.isEmpty()) {
        return 0;
    }
    const QString wanted = CanonicalOrClean(languageFile);
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (CanonicalOrClean(entries[i].path) == wanted) {
            return static_cast<int>(i);
        }
    }
    return 0;
}

#pragma once

#include "streams/FileVersionInfo.h"

#include <QString>
#include <QStringList>

#include <vector>

// One line of the settings dialog's language list.
struct SLanguageEntry
{
    QString name;             // the "InternalName" shown
    QString path;             // the executable, or the pack as found on disk
    CFileVersionInfo version; // its version record
};

// The built-in language (the executable, line 0) followed by every pack
// "Kardometer Vada *.lang" in `folders` (by name, each file once) whose
// product major and minor equal the executable's and whose recorded
// "OriginalFileName" names no other folder. Empty when the executable's own
// record is empty.
std::vector<SLanguageEntry> ScanLanguagePacks(const QString &exePath, const CFileVersionInfo &exe,
                                              const QStringList &folders);

// The line whose path is `languageFile`, or 0.
int FindLanguageLine(const std::vector<SLanguageEntry> &entries, const QString &languageFile);

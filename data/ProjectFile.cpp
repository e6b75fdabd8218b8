/*
 * Builds the writer text of the project stream from the running module's product version.
 */
#include "data/ProjectFile.h"

#include "streams/FileVersionInfo.h"

namespace ProjectFile {

QString WriterText()
{
    CFileVersionInfo info;
    info.ReadModule();
    // Words 3, 2 and 1 fill the three fields in turn.
    return QStringLiteral("KR-Vada %1.%2.%3")
        .arg(info.GetProductVersionWord(3))
        .arg(info.GetProductVersionWord(2))
        .arg(info.GetProductVersionWord(1));
}

} // namespace ProjectFile

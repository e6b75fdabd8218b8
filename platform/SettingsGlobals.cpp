/*
 * Defines the process-wide settings and turns DateTimeFormat into date and time pictures loaded
 * from the active string table; each getter reloads the string and caches it in a file-local copy.
 */
#include "platform/SettingsGlobals.h"

#include "platform/DateTimePicture.h"
#include "platform/StringTable.h"

QString ExeFolder;
QString LanguageFilePath;
std::uint32_t DateTimeFormat = 0;
std::uint8_t ColorSchemeDarkFlag = 1;
std::uint8_t DebugInfoFlag = 0;
const QString MergedDataFolderName = QStringLiteral("\\Merged_Data");

namespace {
QString DateFormatText;
QString TimeFormatText;
} // namespace

QString GetDateFormatText(StringId *idOut)
{
    // Out-of-range fields fall back to index 0: DateTimeFormat 0x0502 gives date index 0 (field 5)
    // and time index 2.
    const StringId id = DatePictureIds[static_cast<std::size_t>(DatePictureIndex(DateTimeFormat))];
    if (idOut != nullptr) {
        *idOut = id;
    }
    DateFormatText = LoadResString(id);
    return DateFormatText;
}

QString GetTimeFormatText(StringId *idOut)
{
    const StringId id = TimePictureIds[static_cast<std::size_t>(TimePictureIndex(DateTimeFormat))];
    if (idOut != nullptr) {
        *idOut = id;
    }
    TimeFormatText = LoadResString(id);
    return TimeFormatText;
}

QString FormatDateAndTime(const QDateTime &local)
{
    return FormatDatePicture(local.date(), GetDateFormatText()) + u' ' +
           FormatTimePicture(local.time(), GetTimeFormatText());
}

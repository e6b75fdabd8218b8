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

QString GetDateFormatText(int *idOut)
{
    const int id = static_cast<int>(FirstDatePictureId) + DatePictureIndex(DateTimeFormat);
    if (idOut != nullptr) {
        *idOut = id;
    }
    DateFormatText = LoadResString(static_cast<unsigned>(id));
    return DateFormatText;
}

QString GetTimeFormatText(int *idOut)
{
    const int id = static_cast<int>(FirstTimePictureId) + TimePictureIndex(DateTimeFormat);
    if (idOut != nullptr) {
        *idOut = id;
    }
    TimeFormatText = LoadResString(static_cast<unsigned>(id));
    return TimeFormatText;
}

QString FormatDateAndTime(const QDateTime &local)
{
    return FormatDatePicture(local.date(), GetDateFormatText()) + u' ' +
           FormatTimePicture(local.time(), GetTimeFormatText());
}

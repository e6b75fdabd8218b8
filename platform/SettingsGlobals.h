#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

// The user settings the whole application reads, kept process-wide. The
// application object loads them at start and its setters change them; every
// other reader only reads. UI thread only.

// Folder of the executable, without a trailing separator.
extern QString ExeFolder;
// "LanguageFile": the executable's path (built-in English) or a language pack.
extern QString LanguageFilePath;
// "DTFormat": time-picture index in bits 0-7, date-picture index in bits 8-15.
extern std::uint32_t DateTimeFormat;
// "ColorSchemeDark": 1 for the dark look.
extern std::uint8_t ColorSchemeDarkFlag;
// Set when "debug_info.txt" lies beside the executable.
extern std::uint8_t DebugInfoFlag;
// The project folder that receives merged corrosion series.
extern const QString MergedDataFolderName;

// The four date pictures (strings 1802..1805) and time pictures (1806..1809).
constexpr unsigned FirstDatePictureId = 1802;
constexpr unsigned FirstTimePictureId = 1806;
constexpr int PictureCount = 4;

// The picture index of a DTFormat field: 0..3, anything else counts as 0.
constexpr int PictureIndex(std::uint32_t field)
{
    return field <= 3 ? static_cast<int>(field) : 0;
}
constexpr int DatePictureIndex(std::uint32_t format)
{
    return PictureIndex((format >> 8) & 0xFF);
}
constexpr int TimePictureIndex(std::uint32_t format)
{
    return PictureIndex(format & 0xFF);
}

// The date / time picture chosen by DateTimeFormat; the string id goes to
// `idOut` when given.
QString GetDateFormatText(int *idOut = nullptr);
QString GetTimeFormatText(int *idOut = nullptr);

// A local date and time as the user chose to see it: date, one space, time.
QString FormatDateAndTime(const QDateTime &local);

#pragma once

#include <QDateTime>
#include <QString>

#include "resources/StringIds.h"

#include <array>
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

// The four date pictures and time pictures, in the order of their DTFormat index.
constexpr int PictureCount = 4;
inline constexpr std::array<StringId, PictureCount> DatePictureIds = {IdsDateMonthDayYearSlash, IdsDateDayMonthYearDash,
                                                                      IdsDateDayMonthYearSlash, IdsDateDayMonthYearDot};
inline constexpr std::array<StringId, PictureCount> TimePictureIds = {IdsTime12HourAmPm, IdsTime12HourShortAmPm,
                                                                      IdsTime24Hour, IdsTime24HourPadded};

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
QString GetDateFormatText(StringId *idOut = nullptr);
QString GetTimeFormatText(StringId *idOut = nullptr);

// A local date and time as the user chose to see it: date, one space, time.
QString FormatDateAndTime(const QDateTime &local);

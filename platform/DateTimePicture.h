#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

// Date and time pictures in the Windows picture syntax, applied with the
// invariant (English) locale whatever the user's locale is:
//   d dd ddd dddd   day, two digits, short and long weekday name
//   M MM MMM MMMM   month, two digits, short and long month name
//   y yy yyyy       year without century (no leading zero), two digits, four
//   h hh H HH       12-hour and 24-hour clock, without and with leading zero
//   m mm s ss       minutes and seconds
//   t tt            "A"/"P" and "AM"/"PM"
//   '...'           literal text ('' inside for one quote)
// Any other character is copied as it is.
QString FormatDatePicture(const QDate &date, const QString &picture);
QString FormatTimePicture(const QTime &time, const QString &picture);

// The "DTFormat" setting as the program runs with it: the date picture's
// index in bits 8-15, the time picture's in bits 0-7 (0..3; any other index
// counts as 0). The application sets it from its settings at start and when
// the user changes it.
std::uint32_t GetDateTimeFormat();
void SetDateTimeFormatValue(std::uint32_t value);

// The date picture (strings 1802..1805) and time picture (1806..1809)
// chosen by the setting; `id` receives the string id when given.
QString GetDateFormatText(int *id = nullptr);
QString GetTimeFormatText(int *id = nullptr);

// A time stamp (seconds since 1970 UTC) in local time as "<date> <time>"
// with the two pictures; empty when it cannot be shown as a local time.
QString FormatLocalTimeStamp(std::uint64_t seconds);

// The same for many stamps: the pictures and the local time zone are taken
// once, when it is made.
class CLocalTimeStampFormat
{
public:
    CLocalTimeStampFormat();
    QString Format(std::uint64_t seconds) const;

private:
    QString m_datePicture;
    QString m_timePicture;
};

#pragma once

#include <QDate>
#include <QString>
#include <QTime>

// Date and time pictures in the Windows picture syntax, applied in the
// invariant locale (English names, no user overrides), so a stored picture
// gives the same text on every machine.
//
// Date: d, dd (day), ddd, dddd (abbreviated / full day name), M, MM (month),
// MMM, MMMM (month name), y (year without century, no leading zero), yy,
// yyyy (yyy and longer runs give the full year).
// Time: h, hh (12-hour clock), H, HH (24-hour clock), m, mm, s, ss, t (A or
// P), tt (AM or PM).
// Text in single quotes is copied without the quotes ('' is one quote);
// every other character is copied as it is. An invalid date or time gives
// an empty text.
QString FormatDatePicture(const QDate &date, const QString &picture);
QString FormatTimePicture(const QTime &time, const QString &picture);

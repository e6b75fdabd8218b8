/*
 * Formats dates and times by walking a picture in runs of one repeated letter. Format handles
 * quoting and splits the runs, and each public function passes a lambda that turns its own letters
 * into text, with day and month names taken from fixed English tables. A run the lambda does not
 * know is copied unchanged, so "dd/MM/yyyy" keeps its slashes.
 */
#include "platform/DateTimePicture.h"

#include <array>

namespace {

// Monday comes first because QDate::dayOfWeek counts 1 for Monday through 7 for Sunday, and the
// lookup subtracts one.
constexpr std::array<const char *, 7> DayNames = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                  "Friday", "Saturday", "Sunday"};
constexpr std::array<const char *, 12> MonthNames = {"January",   "February", "March",    "April",
                                                     "May",       "June",     "July",     "August",
                                                     "September", "October",  "November", "December"};

// Digits written straight into the text: the measurement list formats
// thousands of stamps in one refill, and a formatted argument costs more
// than the rest of a row.
QString Number(int value, int width)
{
    // Twelve slots hold the ten digits of any unsigned int plus zero padding, written from the
    // right end backwards. A negative value prints as 0, and Number(7, 2) gives "07".
    char16_t digits[12];
    int n = 12;
    unsigned rest = value < 0 ? 0u : static_cast<unsigned>(value);
    do {
        digits[--n] = static_cast<char16_t>(u'0' + rest % 10);
        rest /= 10;
    } while (rest > 0 && n > 0);
    while (12 - n < width && n > 0) {
        digits[--n] = u'0';
    }
    return QString(reinterpret_cast<const QChar *>(digits + n), 12 - n);
}

// A day or month field: the number for one or two letters, the abbreviated
// name for three, the full name for more.
QString NumberOrName(int number, int run, const char *name)
{
    if (run <= 2) {
        return Number(number, run);
    }
    const QString text = QString::fromLatin1(name);
    // Three letters take the first three of the name, as "Wed" or "Sep"; four or more take the
    // whole name.
    return run == 3 ? text.left(3) : text;
}

// Walks the picture, handing each run of one letter to `field`, which appends
// its text and returns false for a letter that is no field.
template <class Field>
QString Format(const QString &picture, Field field)
{
    QString out;
    qsizetype i = 0;
    while (i < picture.size()) {
        const QChar c = picture[i];
        if (c == u'\'') {
            ++i;
            // A quote with no closing quote copies the rest of the picture literally.
            while (i < picture.size()) {
                if (picture[i] == u'\'') {
                    if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                        out += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += picture[i++];
            }
            continue;
        }
        qsizetype run = 1;
        while (i + run < picture.size() && picture[i + run] == c) {
            ++run;
        }
        // The lambda returns false for a letter that is no field, so the run is then copied as it
        // stands.
        if (!field(c, static_cast<int>(run), out)) {
            out += picture.mid(i, run);
        }
        i += run;
    }
    return out;
}

} // namespace

QString FormatDatePicture(const QDate &date, const QString &picture)
{
    if (!date.isValid()) {
        return {};
    }
    return Format(picture, [&date](QChar c, int run, QString &out) {
        if (c == u'd') {
            out += NumberOrName(date.day(), run, DayNames[static_cast<std::size_t>(date.dayOfWeek() - 1)]);
            return true;
        }
        if (c == u'M') {
            out += NumberOrName(date.month(), run, MonthNames[static_cast<std::size_t>(date.month() - 1)]);
            return true;
        }
        if (c == u'y') {
            const int year = date.year();
            // For 2005, "y" gives "5", "yy" gives "05", and three or more letters give "2005".
            if (run == 1) {
                out += QString::number(year % 100);
            } else if (run == 2) {
                out += Number(year % 100, 2);
            } else {
                out += Number(year, 4);
            }
            return true;
        }
        return false;
    });
}

QString FormatTimePicture(const QTime &time, const QString &picture)
{
    if (!time.isValid()) {
        return {};
    }
    return Format(picture, [&time](QChar c, int run, QString &out) {
        // Runs longer than two still print two digits, so "hhh" gives the same text as "hh".
        const int width = run >= 2 ? 2 : 1;
        if (c == u'h') {
            // The 12-hour clock shows hour 0 as 12 and hour 13 as 1.
            const int hour = time.hour() % 12;
            out += Number(hour == 0 ? 12 : hour, width);
            return true;
        }
        if (c == u'H') {
            out += Number(time.hour(), width);
            return true;
        }
        if (c == u'm') {
            out += Number(time.minute(), width);
            return true;
        }
        if (c == u's') {
            out += Number(time.second(), width);
            return true;
        }
        if (c == u't') {
            const bool pm = time.hour() >= 12;
            // A single "t" gives one letter, and any longer run gives the two-letter AM or PM.
            out += run == 1 ? QString(pm ? u'P' : u'A') : QString::fromLatin1(pm ? "PM" : "AM");
            return true;
        }
        return false;
    });
}

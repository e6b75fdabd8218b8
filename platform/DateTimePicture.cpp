#include "platform/DateTimePicture.h"

#include "platform/StringTable.h"

#include <atomic>

namespace {

std::atomic<std::uint32_t> g_dateTimeFormat{0};

const char *const kShortDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const kLongDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char *const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

QString Number(int value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
}

// The length of the run of `c` starting at `i`.
int RunLength(const QString &picture, qsizetype i)
{
    int n = 0;
    while (i + n < picture.size() && picture[i + n] == picture[i]) {
        ++n;
    }
    return n;
}

// Walks the picture; `field` turns a run of a letter into text (or returns
// a null string when the letter is no field of this kind of picture).
template <typename Field>
QString Format(const QString &picture, Field field)
{
    QString out;
    qsizetype i = 0;
    while (i < picture.size()) {
        const QChar c = picture[i];
        if (c == u'\'') {
            ++i;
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
        const int run = RunLength(picture, i);
        const QString text = field(c.unicode(), run);
        if (text.isNull()) {
            out += picture.mid(i, run);
        } else {
            out += text;
        }
        i += run;
    }
    return out;
}

QString PictureById(int id)
{
    return LoadResString(static_cast<unsigned>(id));
}

int PictureIndex(std::uint32_t bits)
{
    return bits <= 3 ? static_cast<int>(bits) : 0;
}

} // namespace

QString FormatDatePicture(const QDate &date, const QString &picture)
{
    return Format(picture, [&](char16_t c, int run) -> QString {
        switch (c) {
        case u'd':
            if (run >= 4) {
                return QString::fromLatin1(kLongDays[date.dayOfWeek() - 1]);
            }
            if (run == 3) {
                return QString::fromLatin1(kShortDays[date.dayOfWeek() - 1]);
            }
            return Number(date.day(), run);
        case u'M':
            if (run >= 4) {
                return QString::fromLatin1(kLongMonths[date.month() - 1]);
            }
            if (run == 3) {
                return QString::fromLatin1(kShortMonths[date.month() - 1]);
            }
            return Number(date.month(), run);
        case u'y':
            if (run >= 3) {
                return Number(date.year(), 4);
            }
            return Number(date.year() % 100, run);
        default:
            return {};
        }
    });
}

QString FormatTimePicture(const QTime &time, const QString &picture)
{
    return Format(picture, [&](char16_t c, int run) -> QString {
        const int digits = run >= 2 ? 2 : 1;
        switch (c) {
        case u'h': {
            const int hour = time.hour() % 12;
            return Number(hour == 0 ? 12 : hour, digits);
        }
        case u'H':
            return Number(time.hour(), digits);
        case u'm':
            return Number(time.minute(), digits);
        case u's':
            return Number(time.second(), digits);
        case u't': {
            const bool pm = time.hour() >= 12;
            return run >= 2 ? QString::fromLatin1(pm ? "PM" : "AM") : QString::fromLatin1(pm ? "P" : "A");
        }
        default:
            return {};
        }
    });
}

std::uint32_t GetDateTimeFormat()
{
    return g_dateTimeFormat.load();
}

void SetDateTimeFormatValue(std::uint32_t value)
{
    g_dateTimeFormat.store(value);
}

QString GetDateFormatText(int *id)
{
    const int which = 1802 + PictureIndex((GetDateTimeFormat() >> 8) & 0xFF);
    if (id != nullptr) {
        *id = which;
    }
    return PictureById(which);
}

QString GetTimeFormatText(int *id)
{
    const int which = 1806 + PictureIndex(GetDateTimeFormat() & 0xFF);
    if (id != nullptr) {
        *id = which;
    }
    return PictureById(which);
}

QString FormatLocalTimeStamp(std::uint64_t seconds)
{
    // Beyond what a date can hold the conversion would overflow.
    constexpr std::uint64_t kLatest = 253402300799; // 9999-12-31 23:59:59 UTC
    if (seconds > kLatest) {
        return {};
    }
    const QDateTime local = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(seconds), Qt::LocalTime);
    if (!local.isValid()) {
        return {};
    }
    return FormatDatePicture(local.date(), GetDateFormatText()) + u' ' +
           FormatTimePicture(local.time(), GetTimeFormatText());
}

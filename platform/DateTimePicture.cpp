#include "platform/DateTimePicture.h"

#include "platform/StringTable.h"

#include <algorithm>
#include <atomic>
#include <ctime>

namespace {

std::atomic<std::uint32_t> g_dateTimeFormat{0};

const char *const kShortDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char *const kLongDays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
const char *const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kLongMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};

// Appends `value` (>= 0) with at least `digits` digits, zeros in front.
void AppendNumber(QString &out, int value, int digits)
{
    char16_t buffer[16];
    int n = 16;
    do {
        buffer[--n] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value > 0 && n > 0);
    while (16 - n < digits && n > 0) {
        buffer[--n] = u'0';
    }
    out.append(reinterpret_cast<const QChar *>(buffer + n), 16 - n);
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

// Walks the picture, appending to `out`; `field` appends the text of a run
// of a letter, or returns false when the letter is no field of this kind of
// picture (the run is then copied).
template <typename Field>
void Format(QString &out, const QString &picture, Field field)
{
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
        if (!field(c.unicode(), run)) {
            out += QStringView(picture).mid(i, run);
        }
        i += run;
    }
}

void AppendDate(QString &out, const QDate &date, const QString &picture)
{
    Format(out, picture, [&](char16_t c, int run) {
        switch (c) {
        case u'd':
            if (run >= 4) {
                out += QLatin1String(kLongDays[date.dayOfWeek() - 1]);
            } else if (run == 3) {
                out += QLatin1String(kShortDays[date.dayOfWeek() - 1]);
            } else {
                AppendNumber(out, date.day(), run);
            }
            return true;
        case u'M':
            if (run >= 4) {
                out += QLatin1String(kLongMonths[date.month() - 1]);
            } else if (run == 3) {
                out += QLatin1String(kShortMonths[date.month() - 1]);
            } else {
                AppendNumber(out, date.month(), run);
            }
            return true;
        case u'y':
            if (run >= 3) {
                AppendNumber(out, date.year(), 4);
            } else {
                AppendNumber(out, date.year() % 100, run);
            }
            return true;
        default:
            return false;
        }
    });
}

void AppendTime(QString &out, const QTime &time, const QString &picture)
{
    Format(out, picture, [&](char16_t c, int run) {
        const int digits = run >= 2 ? 2 : 1;
        switch (c) {
        case u'h': {
            const int hour = time.hour() % 12;
            AppendNumber(out, hour == 0 ? 12 : hour, digits);
            return true;
        }
        case u'H':
            AppendNumber(out, time.hour(), digits);
            return true;
        case u'm':
            AppendNumber(out, time.minute(), digits);
            return true;
        case u's':
            AppendNumber(out, time.second(), digits);
            return true;
        case u't': {
            const bool pm = time.hour() >= 12;
            out += run >= 2 ? QLatin1String(pm ? "PM" : "AM") : QLatin1String(pm ? "P" : "A");
            return true;
        }
        default:
            return false;
        }
    });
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
    QString out;
    AppendDate(out, date, picture);
    return out;
}

QString FormatTimePicture(const QTime &time, const QString &picture)
{
    QString out;
    AppendTime(out, time, picture);
    return out;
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
    return CLocalTimeStampFormat().Format(seconds);
}

CLocalTimeStampFormat::CLocalTimeStampFormat() : m_datePicture(GetDateFormatText()), m_timePicture(GetTimeFormatText())
{
    // The zone as it is now; each stamp below then converts without looking
    // at the zone file again.
    tzset();
}

QString CLocalTimeStampFormat::Format(std::uint64_t seconds) const
{
    // Beyond what a date can hold the conversion would overflow.
    constexpr std::uint64_t kLatest = 253402300799; // 9999-12-31 23:59:59 UTC
    if (seconds > kLatest) {
        return {};
    }
    const std::time_t stamp = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&stamp, &local) == nullptr) {
        return {};
    }
    const QDate date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const QTime time(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59));
    if (!date.isValid() || !time.isValid()) {
        return {};
    }
    QString out;
    out.reserve(m_datePicture.size() + m_timePicture.size() + 8);
    AppendDate(out, date, m_datePicture);
    out += u' ';
    AppendTime(out, time, m_timePicture);
    return out;
}

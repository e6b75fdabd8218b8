#include "platform/LocalTimeStamp.h"

#include "platform/DateTimePicture.h"
#include "platform/SettingsGlobals.h"

#include <algorithm>
#include <ctime>

CLocalTimeStampFormat::CLocalTimeStampFormat() : m_datePicture(GetDateFormatText()), m_timePicture(GetTimeFormatText())
{
    // The zone as it is now; localtime_r below does not read it again.
    tzset();
}

QString CLocalTimeStampFormat::Format(std::uint64_t seconds) const
{
    // Beyond what a date can hold the conversion would overflow.
    constexpr std::uint64_t kLatest = 253402300799; // 9999-12-31 23:59:59 UTC
    if (seconds > kLatest) {
        return {};
    }
    const auto stamp = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (localtime_r(&stamp, &local) == nullptr) {
        return {};
    }
    const QDate date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const QTime time(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59)); // no leap second
    if (!date.isValid() || !time.isValid()) {
        return {};
    }
    QString text = FormatDatePicture(date, m_datePicture);
    text += u' ';
    text += FormatTimePicture(time, m_timePicture);
    return text;
}

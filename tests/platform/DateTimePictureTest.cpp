#include "platform/DateTimePicture.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct FormatGuard
{
    ~FormatGuard() { SetDateTimeFormatValue(0); }
};

TEST(DateTimePictureTest, TimePicturesWriteTheClockTheWindowsWay)
{
    const struct
    {
        QTime time;
        QString picture;
        QString expected;
    } cases[] = {
        {QTime(13, 5), u"h:mm tt"_s, u"1:05 PM"_s},
        {QTime(13, 5), u"h:mmt"_s, u"1:05P"_s},
        {QTime(0, 30), u"h:mm tt"_s, u"12:30 AM"_s},
        {QTime(12, 0), u"h:mm tt"_s, u"12:00 PM"_s},
        {QTime(9, 7, 3), u"HH:mm:ss"_s, u"09:07:03"_s},
        {QTime(9, 7, 3), u"H:m:s"_s, u"9:7:3"_s},
        {QTime(21, 7), u"hh 'o''clock' t"_s, u"09 o'clock P"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatTimePicture(c.time, c.picture), c.expected) << c.picture.toStdString();
    }
}

TEST(DateTimePictureTest, DatePicturesUseEnglishNamesWhateverTheLocale)
{
    const QDate date(2023, 3, 5); // a Sunday
    const struct
    {
        QString picture;
        QString expected;
    } cases[] = {
        {u"MM/dd/yyyy"_s, u"03/05/2023"_s},  {u"dd.MM.yyyy"_s, u"05.03.2023"_s},
        {u"d-M-yy"_s, u"5-3-23"_s},          {u"ddd, MMM d y"_s, u"Sun, Mar 5 23"_s},
        {u"dddd d MMMM"_s, u"Sunday 5 March"_s}, {u"'d' d"_s, u"d 5"_s},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FormatDatePicture(date, c.picture), c.expected) << c.picture.toStdString();
    }
}

TEST(DateTimePictureTest, TheSettingPicksThePicturesAndUnknownIndexesCountAsZero)
{
    FormatGuard guard;
    const struct
    {
        std::uint32_t value;
        int dateId;
        QString date;
        int timeId;
        QString time;
    } cases[] = {
        {0x0000, 1802, u"MM/dd/yyyy"_s, 1806, u"h:mm tt"_s},
        {0x0203, 1804, u"dd/MM/yyyy"_s, 1809, u"HH:mm"_s},
        {0x0507, 1802, u"MM/dd/yyyy"_s, 1806, u"h:mm tt"_s},
        {0x0301, 1805, u"dd.MM.yyyy"_s, 1807, u"h:mmt"_s},
        {0x0102, 1803, u"dd-MM-yyyy"_s, 1808, u"H:mm"_s},
    };
    for (const auto &c : cases) {
        SetDateTimeFormatValue(c.value);
        int dateId = 0;
        int timeId = 0;
        EXPECT_EQ(GetDateFormatText(&dateId), c.date) << c.value;
        EXPECT_EQ(GetTimeFormatText(&timeId), c.time) << c.value;
        EXPECT_EQ(dateId, c.dateId);
        EXPECT_EQ(timeId, c.timeId);
    }
}

TEST(DateTimePictureTest, TimeStampsShowInLocalTime)
{
    FormatGuard guard;
    // The tests run with TZ=UTC.
    EXPECT_EQ(FormatLocalTimeStamp(1700000000), u"11/14/2023 10:13 PM"_s);
    SetDateTimeFormatValue(0x0203);
    EXPECT_EQ(FormatLocalTimeStamp(1700000000), u"14/11/2023 22:13"_s);
    EXPECT_EQ(FormatLocalTimeStamp(0), u"01/01/1970 00:00"_s);
    // Beyond any date: nothing rather than a wrapped year.
    EXPECT_EQ(FormatLocalTimeStamp(~0ULL), QString());
}

} // namespace

/*
 * Checks that the picture formatter turns a QTime or QDate into text by picture tokens with
 * English names, gives an empty string for invalid input, and that FormatDateAndTime takes its
 * pictures from the global DateTimeFormat setting.
 */
#include "platform/DateTimePicture.h"
#include "platform/SettingsGlobals.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

namespace {

TEST(DateTimePictureTest, TimePicturesOfTheSettings)
{
    struct Case
    {
        int hour;
        int minute;
        const char *picture;
        const char *text;
    };
    // Midnight and noon are the edge cases of the 12-hour tokens: hour 0 shows as 12 AM and hour
    // 12 as 12 PM; h and H never pad, hh and HH pad to two digits, and t keeps only the first
    // letter of AM or PM.
    const Case cases[] = {
        {13, 5, "h:mm tt", "1:05 PM"}, {13, 5, "h:mmt", "1:05P"},      {0, 30, "h:mm tt", "12:30 AM"},
        {0, 30, "h:mmt", "12:30A"},    {12, 0, "h:mm tt", "12:00 PM"}, {9, 5, "H:mm", "9:05"},
        {9, 5, "HH:mm", "09:05"},      {23, 59, "HH:mm", "23:59"},     {7, 8, "hh:mm:ss", "07:08:00"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatTimePicture(QTime(c.hour, c.minute), QString::fromLatin1(c.picture)),
                  QString::fromLatin1(c.text))
            << c.picture << " " << c.hour << ":" << c.minute;
    }
}

TEST(DateTimePictureTest, DatePicturesAndNamesAreInvariant)
{
    const QDate date(2023, 11, 4);
    struct Case
    {
        const char *picture;
        const char *text;
    };
    // Quoted text is copied as it stands, with a doubled quote giving one apostrophe; day and
    // month names come out in English.
    const Case cases[] = {
        {"MM/dd/yyyy", "11/04/2023"},
        {"dd-MM-yyyy", "04-11-2023"},
        {"dd/MM/yyyy", "04/11/2023"},
        {"dd.MM.yyyy", "04.11.2023"},
        {"d.M.yy", "4.11.23"},
        {"y", "23"},
        {"ddd, MMM d", "Sat, Nov 4"},
        {"dddd MMMM", "Saturday November"},
        {"'day' d 'o''clock'", "day 4 o'clock"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(FormatDatePicture(date, QString::fromLatin1(c.picture)), QString::fromLatin1(c.text)) << c.picture;
    }
    // A single y is the year modulo 100 without padding: 2005 gives 5, not 05.
    EXPECT_EQ(FormatDatePicture(QDate(2005, 1, 2), QStringLiteral("y")), QStringLiteral("5"));
    // An invalid date or time yields an empty string whatever the picture.
    EXPECT_EQ(FormatDatePicture(QDate(), QStringLiteral("dddd MMMM")), QString());
    EXPECT_EQ(FormatTimePicture(QTime(), QStringLiteral("h:mm tt")), QString());
}

TEST(DateTimePictureTest, AStampShowsInTheChosenPictures)
{
    // 1700000000 seconds is 14 November 2023, 22:13:20 UTC, so both the minutes and the 12- or
    // 24-hour choice show in the result.
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1'700'000'000, QTimeZone::utc());
    DateTimeFormat = 0;
    EXPECT_EQ(FormatDateAndTime(stamp), QStringLiteral("11/14/2023 10:13 PM"));
    // As the expected text shows, 0x0203 picks a day-first date and a 24-hour time; the setting is
    // a global, so it goes back to 0 for the tests that follow.
    DateTimeFormat = 0x0203;
    EXPECT_EQ(FormatDateAndTime(stamp), QStringLiteral("14/11/2023 22:13"));
    DateTimeFormat = 0;
}

} // namespace

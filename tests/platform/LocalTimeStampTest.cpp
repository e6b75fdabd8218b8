/*
 * Checks CLocalTimeStampFormat, which turns seconds since the epoch into text through the date and
 * time pictures and the local zone it captures when constructed.
 */
#include "platform/LocalTimeStamp.h"
#include "platform/SettingsGlobals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

// Sets the global DateTimeFormat back to 0 when the test ends, even after a failed check.
struct FormatGuard
{
    ~FormatGuard() { DateTimeFormat = 0; }
};

// The tests run with TZ=UTC.
TEST(LocalTimeStampTest, StampsShowInThePicturesOfTheSetting)
{
    FormatGuard guard;
    EXPECT_EQ(CLocalTimeStampFormat().Format(1700000000), QStringLiteral("11/14/2023 10:13 PM"));
    EXPECT_EQ(CLocalTimeStampFormat().Format(0), QStringLiteral("01/01/1970 12:00 AM"));
    DateTimeFormat = 0x0203;
    const CLocalTimeStampFormat format;
    EXPECT_EQ(format.Format(1700000000), QStringLiteral("14/11/2023 22:13"));
    // A formatter keeps the pictures it was made with.
    DateTimeFormat = 0;
    EXPECT_EQ(format.Format(1700000000), QStringLiteral("14/11/2023 22:13"));
    // Beyond any date: nothing rather than a wrapped year.
    EXPECT_EQ(format.Format(~0ULL), QString());
    // 253402300800 is the first second of the year 10000, one past every four-digit year.
    EXPECT_EQ(format.Format(253402300800ULL), QString());
}

TEST(LocalTimeStampTest, TheLocalZoneIsTakenWhenTheFormatterIsMade)
{
    const char *old = std::getenv("TZ");
    const std::string saved = old != nullptr ? old : "";
    // A POSIX TZ rule for UTC+1 with summer time at UTC+2 from the last Sunday of March to the
    // last Sunday of October; 1690000000 is 04:26 UTC on 22 July, so 06:26 local.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    EXPECT_EQ(CLocalTimeStampFormat().Format(1700000000), QStringLiteral("11/14/2023 11:13 PM"));
    EXPECT_EQ(CLocalTimeStampFormat().Format(1690000000), QStringLiteral("07/22/2023 6:26 AM")); // summer time
    if (old != nullptr) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    // tzset makes the C library read the restored TZ again, so later tests run in UTC.
    tzset();
}

} // namespace

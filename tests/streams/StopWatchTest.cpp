#include "streams/StopWatch.h"

#include <gtest/gtest.h>

#include <thread>

TEST(StopWatch, ElapsedMillisecondsFromCounterValues)
{
    const std::int64_t now = GetPerfCounter();
    EXPECT_GT(now, 0);
    EXPECT_EQ(GetElapsedMs(now, now), 0u);
    EXPECT_EQ(GetElapsedMs(now, now + 1'500 * (PerfCounterFrequency / 1000) + 999), 1'500u);
    // Spans far beyond what "times 1000 first" could hold stay exact.
    EXPECT_EQ(GetElapsedMs(0, std::int64_t(1) << 62), (std::uint64_t(1) << 62) / 1'000'000);
    // An end before the start is a huge span, never a short one.
    EXPECT_GT(GetElapsedMs(now, now - 1), std::uint64_t(1) << 40);
}

TEST(StopWatch, StartsOnceAndStopsWithoutLosingTheStart)
{
    CStopWatch watch;
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_EQ(watch.ElapsedMs(), 0u);
    watch.SetRunning(true);
    const std::int64_t start = watch.StartCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    watch.SetRunning(true); // already running: the start stays
    EXPECT_EQ(watch.StartCounter(), start);
    EXPECT_GE(watch.ElapsedMs(), 20u);
    watch.SetRunning(false);
    EXPECT_FALSE(watch.IsRunning());
    EXPECT_EQ(watch.StartCounter(), start);
}

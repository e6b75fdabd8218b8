/*
 * Exercises a counting lock of five units: a shared lock takes one unit, an exclusive lock takes
 * them all, and FreeUnits shows how many are left. The tests check that a failed exclusive attempt
 * hands back what it gathered, that an exclusive holder keeps readers out until it unlocks, and
 * that a sixth reader blocks until a unit comes back.
 */
#include "streams/SemaphoreLock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(SemaphoreLock, TimedExclusiveGivesUpAndRestoresUnits)
{
    CSemaphoreLock lock(5);
    ASSERT_TRUE(lock.LockShared());
    const auto start = std::chrono::steady_clock::now();
    // With one unit held elsewhere, the attempt collects the other four and then fails; FreeUnits
    // of 4 afterwards shows those four were put back, not kept.
    EXPECT_FALSE(lock.LockExclusive(false));
    const auto waited = std::chrono::steady_clock::now() - start;
    // Four units come at once, the fifth wait times out once.
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));
    EXPECT_EQ(lock.FreeUnits(), 4);
    EXPECT_TRUE(lock.UnlockShared());
    EXPECT_EQ(lock.FreeUnits(), 5);
}

TEST(SemaphoreLock, ExclusiveExcludesReadersUntilReleased)
{
    CSemaphoreLock lock(5);
    ASSERT_TRUE(lock.LockExclusive(true));
    EXPECT_EQ(lock.FreeUnits(), 0);
    std::atomic<bool> readerIn{false};
    std::thread reader([&] {
        lock.LockShared();
        readerIn = true;
        lock.UnlockShared();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(readerIn);
    EXPECT_TRUE(lock.UnlockExclusive());
    reader.join();
    EXPECT_TRUE(readerIn);
    EXPECT_EQ(lock.FreeUnits(), 5);
}

TEST(SemaphoreLock, SixthReaderWaitsForAFreeUnit)
{
    CSemaphoreLock lock(5);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(lock.LockShared());
    }
    std::atomic<bool> sixthIn{false};
    std::thread sixth([&] {
        lock.LockShared();
        sixthIn = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(sixthIn);
    lock.UnlockShared();
    sixth.join();
    EXPECT_TRUE(sixthIn);
}

/*
 * Checks ManualResetEvent: one Set releases every waiter and the event stays set until Reset,
 * after which a timed Wait returns false only once its full timeout has passed.
 */
#include "platform/ManualResetEvent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST(ManualResetEvent, StaysSetForEveryWaiterUntilReset)
{
    ManualResetEvent event;
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(0));

    std::atomic<int> released{0};
    std::thread a([&] { released += event.Wait(-1) ? 1 : 0; });
    std::thread b([&] { released += event.Wait(10'000) ? 1 : 0; });
    // The pause gives both threads time to block; neither may be released before Set.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(released, 0);
    event.Set();
    a.join();
    b.join();
    EXPECT_EQ(released, 2);
    EXPECT_TRUE(event.IsSet()); // waking waiters does not reset it
    EXPECT_TRUE(event.Wait(0));

    event.Reset();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(event.Wait(50));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_TRUE(ManualResetEvent(true).Wait(0));
}

#include "data/WorkerPool.h"
#include "platform/VectorState.h"

#include "tests/platform/DirtyVectorState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// The series of a project are evaluated while the next ones are read: a
// piece begins while its caller is still adding, and Wait runs the rest.
TEST(WorkerPoolBatch, PiecesBeginWhileTheCallerGoesOnAndEachRunsOnce)
{
    if (std::thread::hardware_concurrency() < 2) {
        GTEST_SKIP() << "the pool has no thread of its own here";
    }
    std::vector<std::atomic<int>> runs(300);
    WorkerPool::CBatch batch;
    // Added slowly, as a reader hands over series: the first has begun long
    // before the last is added.
    std::size_t added = 0;
    while (added < runs.size() && runs[0].load() == 0) {
        batch.Add([&runs, added] { ++runs[added]; });
        ++added;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_LT(added, runs.size()) << "the first piece waited for the caller";
    for (; added < runs.size(); ++added) {
        batch.Add([&runs, added] { ++runs[added]; });
    }
    batch.Wait();
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ASSERT_EQ(runs[i].load(), 1) << i;
    }
    batch.Add([&] { ++runs[0]; }); // after its end: dropped
    EXPECT_EQ(runs[0].load(), 1);
}

TEST(WorkerPoolBatch, EveryPieceStartsWithACleanVectorState)
{
    if (VectorUpperInUse() < 0) {
        GTEST_SKIP() << "this processor cannot report its vector state (xgetbv with ecx = 1)";
    }
    std::vector<std::atomic<int>> states(200);
    DirtyVectorState::UpperHalves();
    {
        WorkerPool::CBatch batch;
        for (std::size_t i = 0; i < states.size(); ++i) {
            batch.Add([&states, i] {
                states[i] = VectorUpperInUse();
                DirtyVectorState::UpperHalves();
            });
            DirtyVectorState::UpperHalves();
        }
        batch.Wait();
    }
    CleanVectorState();
    for (std::size_t i = 0; i < states.size(); ++i) {
        ASSERT_EQ(states[i].load(), 0) << i;
    }
}

// A failed piece ends the batch: Wait throws it once every running piece has
// ended; pieces added after it, and those not begun, never run. Cancel (and
// a batch left without Wait, as when the reading fails) begins no further
// piece and returns only when the running ones have ended, so their data may
// go right after.
TEST(WorkerPoolBatch, AFailureOrACancelStopsThePiecesBeforeTheCallerGoesOn)
{
    struct TCase
    {
        const char *name;
        bool fail;   // piece 3 throws, then Wait
        bool cancel; // Cancel; otherwise the batch goes out of scope
    };
    for (const TCase &c :
         {TCase{"failed piece", true, false}, TCase{"cancel", false, true}, TCase{"left without Wait", false, false}}) {
        std::atomic<int> running{0};
        std::atomic<int> begun{0};
        std::atomic<bool> release{false};
        {
            WorkerPool::CBatch batch;
            for (int i = 0; i < 100; ++i) {
                batch.Add([&, i] {
                    ++running;
                    ++begun;
                    while (!release.load()) {
                        std::this_thread::yield();
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    --running;
                    if (c.fail && i == 3) {
                        throw std::runtime_error("piece 3");
                    }
                });
            }
            release = true;
            if (c.fail) {
                EXPECT_THROW(batch.Wait(), std::runtime_error) << c.name;
            } else if (c.cancel) {
                batch.Cancel();
            }
        }
        EXPECT_EQ(running.load(), 0) << c.name; // nothing goes on behind the caller's back
        EXPECT_LT(begun.load(), 100) << c.name;
        const int after = begun.load();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(begun.load(), after) << c.name;
    }
    std::atomic<int> runs{0};
    WorkerPool::CBatch next;
    for (int i = 0; i < 50; ++i) {
        next.Add([&] { ++runs; });
    }
    next.Wait();
    EXPECT_EQ(runs.load(), 50); // and the pool serves the next caller
}

} // namespace

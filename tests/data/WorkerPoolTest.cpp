#include "data/WorkerPool.h"
#include "platform/VectorState.h"

#include "tests/platform/DirtyVectorState.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

namespace {

TEST(WorkerPool, RunsEveryPieceOnceAndIsReadyForTheNextCall)
{
    for (const std::size_t count : {0U, 1U, 2U, 1000U}) {
        std::vector<std::atomic<int>> runs(count);
        WorkerPool::ForEach(count, [&](std::size_t i) { ++runs[i]; });
        for (std::size_t i = 0; i < count; ++i) {
            ASSERT_EQ(runs[i].load(), 1) << count << ' ' << i;
        }
    }
}

// The pool's threads start with the state of the thread that first called,
// and a piece may leave it dirty for the next one on its thread.
TEST(WorkerPool, EveryPieceStartsWithACleanVectorState)
{
    if (VectorUpperInUse() < 0) {
        GTEST_SKIP() << "this processor cannot report its vector state (xgetbv with ecx = 1)";
    }
    std::vector<std::atomic<int>> states(200);
    DirtyVectorState::UpperHalves();
    WorkerPool::ForEach(states.size(), [&](std::size_t i) {
        states[i] = VectorUpperInUse();
        DirtyVectorState::UpperHalves();
    });
    CleanVectorState();
    for (std::size_t i = 0; i < states.size(); ++i) {
        ASSERT_EQ(states[i].load(), 0) << i;
    }
}

TEST(WorkerPool, AFailedPieceIsThrownToTheCallerAfterTheOthersStopped)
{
    std::atomic<int> running{0};
    std::atomic<int> ended{0};
    EXPECT_THROW(WorkerPool::ForEach(200,
                                     [&](std::size_t i) {
                                         ++running;
                                         if (i == 3) {
                                             --running;
                                             throw std::runtime_error("piece 3");
                                         }
                                         ++ended;
                                         --running;
                                     }),
                 std::runtime_error);
    EXPECT_EQ(running.load(), 0); // nothing of the call goes on behind the caller's back

    std::atomic<int> runs{0};
    WorkerPool::ForEach(50, [&](std::size_t) { ++runs; });
    EXPECT_EQ(runs.load(), 50);
}

} // namespace

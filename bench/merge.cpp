// A later merge step onto a merged grid of 500 lines x 400 readings (a
// source of 40 x 40 readings placed inside it, overwriting), against
// copying the same 200,000 readings into an empty store with AddReading,
// in the same run; counter "ratio" = merge / copy (goal: at most 3). The
// merge step runs right after a QHash<QString, int> insert, as the
// program's event handling leaves it, the copy in a clean vector state
// (VectorStates.h; "dirty_state" 1 when the merge's state was dirty here).
#include "data/CorrosionData.h"
#include "grid/CorrMerge.h"

#include "OffscreenBench.h"
#include "VectorStates.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Lines = 500;
constexpr int Positions = 400;

std::unique_ptr<CCorrosionData> NewStore()
{
    auto store = std::make_unique<CCorrosionData>(QString(), QString(), QString(), QString(), QString(), QString());
    TCorrosionParams params;
    store->GetSettings(&params);
    params.gridSpacingX = 150.0;
    params.gridSpacingY = 150.0;
    store->SetSettings(params);
    return store;
}

std::unique_ptr<CCorrosionData> Grid(int lines, int positions, int salt)
{
    auto store = NewStore();
    for (int line = 0; line < lines; ++line) {
        for (int p = 0; p < positions; ++p) {
            auto r = std::make_unique<TCorrosionReading>();
            r->potential = (line * 37 + p * 53 + salt) % 2000 - 1000;
            store->AddReading(std::move(r), p, false, line, 0, true, true);
        }
    }
    return store;
}

void MergeAgainstCopy(benchmark::State &state)
{
    auto merged = Grid(Lines, Positions, 0);
    auto source = Grid(40, 40, 7);
    const CorrMerge::TStepInput input{QStringLiteral("15"), QStringLiteral("30"), 90, 0, false};
    Clock::duration mergeTime{}, copyTime{};
    int dirty = -1;
    for (auto _ : state) {
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto t0 = Clock::now();
        const auto result = CorrMerge::ApplyStep(*merged, *source, input, [] { return 1; });
        if (result.outcome != CorrMerge::EStepOutcome::Built) {
            state.SkipWithError("merge refused");
            break;
        }
        const auto t1 = Clock::now();
        BenchState::Baseline();
        auto copy = NewStore();
        merged->Lock();
        for (int line = 0; line < Lines; ++line) {
            const CCorrosionData::TLine *map = merged->GetLine(line);
            for (const auto &[position, reading] : *map) {
                copy->AddReading(std::make_unique<TCorrosionReading>(reading), position, false, line, 0, true, false);
            }
        }
        merged->Unlock();
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(copy->GetReadingCount(CCorrosionData::AllLines));
        mergeTime += t1 - t0;
        copyTime += t2 - t1;
    }
    state.counters["merge_ms"] = MsPerIteration(mergeTime, state);
    state.counters["copy_ms"] = MsPerIteration(copyTime, state);
    state.counters["ratio"] = MsPerIteration(mergeTime, state) / MsPerIteration(copyTime, state);
    state.counters["dirty_state"] = dirty;
}

} // namespace

BENCHMARK(MergeAgainstCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}

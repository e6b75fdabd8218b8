// Evaluation of the largest series the instrument records (124 lines of about
// 3,600 readings), against a pass that computes one exp per reading over a
// flat array of the same readings' mean signals. The "x_baseline" counter is
// the time of one evaluation in units of that pass, measured in the same
// loop; "x_walk" is the same baseline walking the store's own lines.
//
// The baselines run in a clean vector state, the program's passes right
// after a QHash<QString, int> insert, as the program's event handling leaves
// them (VectorStates.h; "dirty_state" 1 when that state was dirty here).
// The baseline and the recalculation are timed twice more: from a clean
// state ("x_baseline_clean") and from ymm upper halves holding data, dirty
// on any processor with AVX ("x_baseline_halves"); the baseline's
// "x_baseline_halves" is what this processor charges plain SSE code for a
// dirty state.

#include "data/CoverCalculator.h"
#include "data/CovermeterData.h"

#include "VectorStates.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int ReadingsPerLine = 3630; // 124 x 3630 = 450,120 readings

std::unique_ptr<CCovermeterData> MakeSeries(bool network)
{
    auto store = std::make_unique<CCovermeterData>();
    unsigned noise = 12345u;
    for (int line = 0; line < CoverLineCount; ++line) {
        const int shift = (line * 3) % 11;
        for (int p = 0; p < ReadingsPerLine; ++p) {
            const int d = (p + shift) % 55 - 27; // a bar every 55 counts (about 150 mm)
            noise = noise * 1103515245u + 12345u;
            const double jitter = ((noise >> 16) % 1000) / 1000.0 * 0.01;
            const double peak = 3.0 + (line % 5) * 0.5;
            TCoverReading r;
            r.flags = 0x4040;
            r.signal1 = r.signal2 = static_cast<float>(0.15 + jitter + peak * std::exp(-d * d / 32.0));
            store->InsertReading(line, p, r);
        }
    }
    if (network) {
        store->SetDiameter(1, 16, false);
        store->SetDiameter(2, 16, false);
        store->SetSpacing(1, 150, false);
        store->SetSpacing(2, 150, false);
        store->SetNeighbourCorrection(true, false);
        store->Settings().correctionAvailable = true;
    }
    store->Recalculate();
    return store;
}

CCovermeterData &Series(bool network)
{
    static std::unique_ptr<CCovermeterData> spline = MakeSeries(false);
    static std::unique_ptr<CCovermeterData> net = MakeSeries(true);
    return network ? *net : *spline;
}

// The readings' mean signals, one after the other.
const std::vector<float> &FlatSignals(const CCovermeterData &store)
{
    static std::map<const CCovermeterData *, std::vector<float>> arrays;
    std::vector<float> &signals = arrays[&store];
    if (signals.empty()) {
        for (int line = 0; line < CoverLineCount; ++line) {
            for (const auto &[position, r] : *store.LineReadings(line)) {
                signals.push_back(r.MeanSignal());
            }
        }
    }
    return signals;
}

double BaselinePass(const std::vector<float> &signals)
{
    double sum = 0.0;
    for (float m : signals) {
        sum += std::exp(-static_cast<double>(m));
    }
    return sum;
}

double WalkPass(const CCovermeterData &store)
{
    double sum = 0.0;
    for (int line = 0; line < CoverLineCount; ++line) {
        for (const auto &[position, r] : *store.LineReadings(line)) {
            sum += std::exp(-static_cast<double>(r.MeanSignal()));
        }
    }
    return sum;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Each iteration times the flat baseline and the walk over the same series
// right before the pass under test, so that all see the same load on a
// shared machine; the ratios are of the sums. With otherStates the pass is
// timed again from a clean state and from dirty upper halves.
template <typename F>
void Timed(benchmark::State &state, const CCovermeterData &reference, F &&pass, bool otherStates = false)
{
    const std::vector<float> &signals = FlatSignals(reference);
    double total = 0.0;
    double clean = 0.0;
    double halves = 0.0;
    double baseline = 0.0;
    double walk = 0.0;
    int dirty = -1;
    for (auto _ : state) {
        BenchState::Baseline();
        const auto t0 = Clock::now();
        benchmark::DoNotOptimize(BaselinePass(signals));
        const auto t1 = Clock::now();
        BenchState::Baseline();
        const auto w0 = Clock::now();
        benchmark::DoNotOptimize(WalkPass(reference));
        const auto w1 = Clock::now();
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto t2 = Clock::now();
        pass();
        const auto t3 = Clock::now();
        state.SetIterationTime(Seconds(t2, t3));
        baseline += Seconds(t0, t1);
        walk += Seconds(w0, w1);
        total += Seconds(t2, t3);
        if (otherStates) {
            BenchState::Baseline();
            const auto t4 = Clock::now();
            pass();
            const auto t5 = Clock::now();
            DirtyVectorState::UpperHalves();
            const auto t6 = Clock::now();
            pass();
            const auto t7 = Clock::now();
            clean += Seconds(t4, t5);
            halves += Seconds(t6, t7);
        }
    }
    BenchState::Baseline();
    state.counters["x_baseline"] = total / baseline;
    if (otherStates) {
        state.counters["x_baseline_clean"] = clean / baseline;
        state.counters["x_baseline_halves"] = halves / baseline;
    }
    state.counters["dirty_state"] = dirty;
    state.counters["x_walk"] = walk / baseline;
    state.counters["readings"] = CoverLineCount * ReadingsPerLine;
}

void BM_Baseline(benchmark::State &state)
{
    const CCovermeterData &store = Series(false);
    Timed(
        state, store, [&] { benchmark::DoNotOptimize(BaselinePass(FlatSignals(store))); }, true);
}

void BM_ComputeCover(benchmark::State &state)
{
    const CCovermeterData &store = Series(state.range(0) != 0);
    Timed(state, store, [&] {
        CCoverCalculator calc(store.Settings());
        double sum = 0.0;
        for (int line = 0; line < CoverLineCount; ++line) {
            for (const auto &[position, r] : *store.LineReadings(line)) {
                sum += calc.ComputeCover(r.flags, 16, 150, false, r.MeanSignal(), true, false, true, 0);
            }
        }
        benchmark::DoNotOptimize(sum);
    });
}

void BM_Recalculate(benchmark::State &state)
{
    CCovermeterData &store = Series(state.range(0) != 0);
    Timed(
        state, store, [&] { store.Recalculate(); }, true);
}

// Counting bars and flagged readings of the whole series (the grid asks often).
void BM_CountReadings(benchmark::State &state)
{
    CCovermeterData &store = Series(false);
    Timed(state, store, [&] {
        int count = 0;
        int percentage = 0;
        store.CountReadings(&count, &percentage, -2, true);
        benchmark::DoNotOptimize(count);
    });
}

} // namespace

BENCHMARK(BM_Baseline)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ComputeCover)->ArgName("network")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Recalculate)->ArgName("network")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountReadings)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

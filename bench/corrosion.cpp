// The corrosion views against their baselines, in the same run, on a store
// of 1,000,000 readings (10,000 lines of 100):
// - CorrosionCellStyle for every reading against a plain walk of the same
//   readings; counter "ratio" = style walk / plain walk (goal: at most 2);
//   "text_ratio" also formats every value text; the style walks run right
//   after a QHash<QString, int> insert, the plain walk in a clean vector
//   state;
// - the potential map drawing 100 x 200 visible cells through QtDc against
//   20,000 bare Rectangle calls of the same size; "ratio" = map / bare
//   (goal: at most 3); "frame_ms" is the same view without readings
//   (frame, axes, legend) and "cells_ratio" the cells alone against the
//   bare calls. The views draw right after a QHash<QString, int> insert,
//   as the program's event handling leaves them, the bare calls in a clean
//   vector state (VectorStates.h).
// "dirty_state" is 1 when the program's calls started in a dirty state here.
#include "data/CorrosionData.h"
#include "platform/draw/QtDc.h"
#include "views/CorrosionAreaScan.h"
#include "views/CorrosionCellStyle.h"

#include "OffscreenBench.h"
#include "VectorStates.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Lines = 10000;
constexpr int Positions = 100;

CCorrosionData &Store()
{
    static std::unique_ptr<CCorrosionData> store = [] {
        auto s = std::make_unique<CCorrosionData>(QString(), QString(), QString(), QString(), QString(), QString());
        for (int line = 0; line < Lines; ++line) {
            for (int p = 0; p < Positions; ++p) {
                auto r = std::make_unique<TCorrosionReading>();
                r->potential = (line * 37 + p * 53) % 2000 - 1000;
                s->AddReading(std::move(r), p, false, line, 0, true, true);
            }
        }
        return s;
    }();
    return *store;
}

// Calls `visit` with every reading of the store, line by line.
template <typename F>
void Walk(CCorrosionData &store, F visit)
{
    for (int line = 0; line < Lines; ++line) {
        int position = 0;
        if (!store.BeginListedReadings(&position, line)) {
            continue;
        }
        store.Lock();
        while (const TCorrosionReading *r = store.GetNextListedReadingUnlocked(&position)) {
            visit(*r);
        }
        store.Unlock();
        store.EndListedReadings();
    }
}

void StyleAgainstPlainWalk(benchmark::State &state)
{
    CCorrosionData &store = Store();
    TCorrosionParams settings;
    store.GetSettings(&settings);
    Clock::duration plain{}, styled{}, texts{};
    int dirty = -1;
    for (auto _ : state) {
        BenchState::Baseline();
        const auto t0 = Clock::now();
        std::int64_t sum = 0;
        Walk(store, [&](const TCorrosionReading &r) { sum += r.EvaluatedPotential(); });
        benchmark::DoNotOptimize(sum);
        const auto t1 = Clock::now();
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto s0 = Clock::now();
        std::uint64_t colours = 0;
        const CCorrosionClasses classes(settings, CorrosionColouring::Continuous);
        Walk(store, [&](const TCorrosionReading &r) { colours += CorrosionCellStyle(&r, classes, false).colour; });
        benchmark::DoNotOptimize(colours);
        const auto t2 = Clock::now();
        BenchState::Program();
        const auto x0 = Clock::now();
        qsizetype length = 0;
        Walk(store,
             [&](const TCorrosionReading &r) { length += CorrosionCellStyle(&r, classes, false).Text().size(); });
        benchmark::DoNotOptimize(length);
        const auto t3 = Clock::now();
        plain += t1 - t0;
        styled += t2 - s0;
        texts += t3 - x0;
    }
    state.counters["plain_ms"] = MsPerIteration(plain, state);
    state.counters["style_ms"] = MsPerIteration(styled, state);
    state.counters["ratio"] = MsPerIteration(styled, state) / MsPerIteration(plain, state);
    state.counters["text_ratio"] = MsPerIteration(texts, state) / MsPerIteration(plain, state);
    state.counters["dirty_state"] = dirty;
}

void MapAgainstBareRectangles(benchmark::State &state)
{
    CCorrosionData &store = Store();
    QImage image(1600, 900, QImage::Format_RGB32);
    CorrosionAreaScan map(&store);
    map.SetZoomable(true);
    map.SetZoomY(50); // 200 of the 10,000 lines
    {
        QtDc dc(image);
        map.Draw(&dc, 0, 0, image.width(), image.height());
    }
    // The same view of no readings: frame, axes and legend alone.
    CCorrosionData empty{QString(), QString(), QString(), QString(), QString(), QString()};
    CorrosionAreaScan frame(&empty);
    frame.SetZoomable(true);
    frame.SetZoomY(50);
    CRect plot;
    map.GetPlotRect(&plot);
    const int cellW = plot.Width() / 101;
    const int cellH = plot.Height() / 200;
    Clock::duration mapTime{}, bareTime{}, frameTime{};
    int dirty = -1;
    for (auto _ : state) {
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto t0 = Clock::now();
        {
            QtDc dc(image);
            map.Draw(&dc, 0, 0, image.width(), image.height());
        }
        const auto t1 = Clock::now();
        BenchState::Baseline();
        {
            QtDc dc(image);
            dc.SelectPen(DcPen::Null());
            for (int line = 0; line < 200; ++line) {
                for (int p = 0; p < 100; ++p) {
                    dc.SelectBrush(DcBrush{static_cast<COLORREF>((line * 37 + p * 53) & 0xFFFFFF)});
                    const int x = plot.left + p * cellW;
                    const int y = plot.top + line * cellH;
                    dc.Rectangle(x, y, x + cellW, y + cellH);
                }
            }
        }
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        BenchState::Program();
        const auto f0 = Clock::now();
        {
            QtDc dc(image);
            frame.Draw(&dc, 0, 0, image.width(), image.height());
        }
        const auto t3 = Clock::now();
        mapTime += t1 - t0;
        bareTime += t2 - t1;
        frameTime += t3 - f0;
    }
    state.counters["map_ms"] = MsPerIteration(mapTime, state);
    state.counters["bare_ms"] = MsPerIteration(bareTime, state);
    state.counters["ratio"] = MsPerIteration(mapTime, state) / MsPerIteration(bareTime, state);
    state.counters["frame_ms"] = MsPerIteration(frameTime, state);
    state.counters["cells_ratio"] =
        (MsPerIteration(mapTime, state) - MsPerIteration(frameTime, state)) / MsPerIteration(bareTime, state);
    state.counters["dirty_state"] = dirty;
}

} // namespace

BENCHMARK(StyleAgainstPlainWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MapAgainstBareRectangles)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}

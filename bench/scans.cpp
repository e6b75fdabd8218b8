// The cover-meter scans over the largest series (124 lines of 3,600
// readings) into 1600 x 800 pixels, against their baselines in the same run:
// - a repaint of the line scan in signal-strength mode against a pass that
//   walks the same readings and writes one pixel each; "ratio" = view /
//   pass (goal: at most 10);
// - the cross-scan signal picture, built afresh, against the same kind of
//   pass over all 124 lines; "ratio" likewise (goal: at most 10);
// - a cross-scan zoom inside the kept picture (stretched) against a
//   rebuild; "ratio" = zoom / rebuild (goal: at most 0.1);
// - a repaint of the cross scan's bars (cover mode) with nothing changed
//   against the pass over all 124 lines; "ratio" = view / pass.
// The views draw right after a QHash<QString, int> insert, as the program's
// event handling leaves them, the passes in a clean vector state
// (VectorStates.h; "dirty_state" 1 when the views' state was dirty here).
#include "data/CovermeterData.h"
#include "platform/draw/QtDc.h"
#include "views/CovermeterStore.h"
#include "views/CrossScanView.h"
#include "views/Kardo6Scheme.h"
#include "views/LineScanView.h"

#include "VectorStates.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr int Width = 1600;
constexpr int Height = 800;
constexpr int Readings = 3600;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d, benchmark::State &state)
{
    return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
}

CCovermeterData &Series()
{
    static std::unique_ptr<CCovermeterData> data = [] {
        auto d = std::make_unique<CCovermeterData>();
        for (int line = 0; line < CoverLineCount; ++line) {
            TReadingMap::TEntries entries;
            entries.reserve(Readings);
            for (int p = 0; p < Readings; ++p) {
                TCoverReading r;
                const float s = 0.2f + 4.8f * static_cast<float>(std::exp(-std::pow((p % 70) - 35, 2) / 50.0));
                r.signal1 = r.signal2 = s;
                r.barState = p % 70 == 35 ? BarStatePeak : BarStateNone;
                r.cover = 300;
                entries.emplace_back(p, r);
            }
            d->InsertReadings(line, std::move(entries));
            d->LineSummary(line)->largestSignal = 5.0f;
        }
        d->SetSharpening(true);
        return d;
    }();
    return *data;
}

// One pixel per reading of the given lines, at the place a scan would put it.
void WalkPass(const ICoverStore &store, QImage &image, int firstLine, int lines)
{
    auto *bits = reinterpret_cast<std::uint32_t *>(image.bits());
    const int stride = static_cast<int>(image.bytesPerLine() / 4);
    for (int line = firstLine; line < firstLine + lines; ++line) {
        const TCoverLineWalk walk = store.Walk(line);
        const int y = (line % 62) * (Height - 1) / 62;
        for (const auto &[p, r] : walk.readings) {
            const int x = static_cast<int>(p * static_cast<std::int64_t>(Width - 1) / Readings);
            bits[y * stride + x] = 0xFF000000u | static_cast<std::uint32_t>(r.MeanSignal() * 50);
        }
    }
    benchmark::ClobberMemory();
}

// A view's draw against the one-pixel pass over `lines` lines, each
// iteration; `invalidate` makes every draw a fresh one.
void ViewAgainstWalk(benchmark::State &state, CBaseView &view, const ICoverStore &store, int lines, bool invalidate,
                     int mode = 2)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    view.SetLimitToData(true);
    view.SetDisplayMode(mode);
    Clock::duration viewTime{}, passTime{};
    int dirty = -1;
    for (auto _ : state) {
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto t0 = Clock::now();
        {
            QtDc dc(image);
            if (invalidate) {
                view.Invalidate();
            }
            view.Draw(&dc, 0, 0, Width, Height);
        }
        const auto t1 = Clock::now();
        BenchState::Baseline();
        WalkPass(store, image, 0, lines);
        const auto t2 = Clock::now();
        viewTime += t1 - t0;
        passTime += t2 - t1;
    }
    state.counters["view_ms"] = Ms(viewTime, state);
    state.counters["pass_ms"] = Ms(passTime, state);
    state.counters["ratio"] = Ms(viewTime, state) / Ms(passTime, state);
    state.counters["dirty_state"] = dirty;
}

void LineScanSignalAgainstWalk(benchmark::State &state)
{
    CCovermeterStore store(&Series());
    CLineScanView view(&store);
    ViewAgainstWalk(state, view, store, CoverXLineCount, false);
}

void CrossScanPictureAgainstWalk(benchmark::State &state)
{
    CCovermeterStore store(&Series());
    CCrossScanView view(&store);
    ViewAgainstWalk(state, view, store, CoverLineCount, true);
}

void CrossScanBarsRepaintAgainstWalk(benchmark::State &state)
{
    CCovermeterStore store(&Series());
    CCrossScanView view(&store);
    ViewAgainstWalk(state, view, store, CoverLineCount, false, 0);
}

void CrossScanZoomAgainstRebuild(benchmark::State &state)
{
    CCovermeterStore store(&Series());
    QImage image(Width, Height, QImage::Format_RGB32);
    CCrossScanView view(&store);
    view.SetZoomable(true);
    view.SetLimitToData(true);
    view.SetDisplayMode(2);
    Clock::duration zoomTime{}, buildTime{};
    int factor = 2;
    int dirty = -1;
    for (auto _ : state) {
        QtDc dc(image);
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto t0 = Clock::now();
        view.SetZoomX(1);
        view.Invalidate();
        view.Draw(&dc, 0, 0, Width, Height);
        const auto t1 = Clock::now();
        const int builds = view.BuildCount();
        BenchState::Program();
        const auto z0 = Clock::now();
        for (int k = 0; k < 2; ++k) {
            factor = factor == 2 ? 4 : 2; // each draw a new part of the kept picture
            view.SetZoomX(factor);
            view.Draw(&dc, 0, 0, Width, Height);
        }
        const auto t2 = Clock::now();
        if (view.BuildCount() != builds) {
            state.SkipWithError("a zoom inside the picture rebuilt it");
            break;
        }
        buildTime += t1 - t0;
        zoomTime += (t2 - z0) / 2;
    }
    state.counters["zoom_ms"] = Ms(zoomTime, state);
    state.counters["rebuild_ms"] = Ms(buildTime, state);
    state.counters["ratio"] = Ms(zoomTime, state) / Ms(buildTime, state);
    state.counters["dirty_state"] = dirty;
}

} // namespace

BENCHMARK(LineScanSignalAgainstWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CrossScanPictureAgainstWalk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CrossScanZoomAgainstRebuild)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(CrossScanBarsRepaintAgainstWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

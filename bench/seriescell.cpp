// The series cell's repaint with nothing changed, against the data it shows,
// in the same run: an expanded cell of the largest cover series (124 lines
// of 3,600 readings, every one a bar; a stand-in view that fills its
// rectangle; panels of fixed sizes) drawn through QtDc into an image,
// against one walk over the same readings through the store's line spans.
// Counter "ratio" = repaint time / walk time (goal: at most 3). The repaint
// runs right after a QHash<QString, int> insert, as the program's event
// handling leaves it, the walk in a clean vector state (VectorStates.h;
// "dirty_state" 1 when the repaint's state was dirty here).
#include "LargestCoverSeries.h"
#include "OffscreenBench.h"
#include "VectorStates.h"

#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "grid/GridCellSeries.h"
#include "platform/draw/QtDc.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

constexpr int Lines = LargestSeriesLines;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d, benchmark::State &state)
{
    return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
}

struct FixedPanel : ISeriesPanel
{
    explicit FixedPanel(QSize size) : size(size) {}
    QSize Paint(CGridCellSeries &, Dc *dc, int x, int y, int, bool measureOnly) override
    {
        if (!measureOnly) {
            dc->FillSolidRect(CRect(x, y, x + size.width() - 4, y + size.height() - 4), RGB(255, 240, 200));
        }
        return size;
    }
    QSize size;
};

void RepaintAgainstOneWalk(benchmark::State &state)
{
    CDeviceDoc doc;
    {
        auto folder = std::make_unique<CDeviceData>();
        folder->AppendSeries(LargestCoverSeries());
        CDeviceData *raw = folder.get();
        doc.AddFolder(QStringLiteral("\\"), folder);
        doc.SetCurrentFolder(raw, QStringLiteral("\\"), true);
    }
    const CCovermeterData &cover = *doc.GetCurrentFolder()->GetSeries(0)->Cover();
    FilledViews views;
    FixedPanel stats{QSize(200, 150)};
    FixedPanel spacing{QSize(180, 150)};
    FixedPanel settings{QSize(300, 400)};
    CGridCellSeries cell(nullptr, &views);
    cell.SetSeries(&doc, 0);
    cell.SetPanel(CGridCellSeries::Panel::Statistics, &stats);
    cell.SetPanel(CGridCellSeries::Panel::Spacing, &spacing);
    cell.SetPanel(CGridCellSeries::Panel::Settings, &settings);
    QImage image(1200, 900, QImage::Format_RGB32);
    const CRect rect(0, 0, image.width(), image.height());
    {
        QtDc dc(image);
        cell.Draw(&dc, 1, 1, rect); // builds the views, captions and their layout
    }
    Clock::duration paintTime{}, walkTime{};
    int dirty = -1;
    for (auto _ : state) {
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto t0 = Clock::now();
        {
            QtDc dc(image);
            cell.Draw(&dc, 1, 1, rect);
        }
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        BenchState::Baseline();
        std::int64_t sum = 0;
        for (int line = 0; line < Lines; ++line) {
            for (const auto &entry : cover.ReadingsOf(line)) {
                if (entry.second.IsPeak()) {
                    sum += entry.second.cover + entry.first;
                }
            }
        }
        benchmark::DoNotOptimize(sum);
        const auto t2 = Clock::now();
        paintTime += t1 - t0;
        walkTime += t2 - t1;
    }
    state.counters["repaint_ms"] = Ms(paintTime, state);
    state.counters["walk_ms"] = Ms(walkTime, state);
    state.counters["ratio"] = Ms(paintTime, state) / Ms(walkTime, state);
    state.counters["captions"] = static_cast<double>(cell.Captions().positions.size());
    state.counters["dirty_state"] = dirty;
}

} // namespace

BENCHMARK(RepaintAgainstOneWalk)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return RunOffscreenBenchmarks<QApplication>(argc, argv);
}

// The two statistics boxes of the largest cover series in the cross-line
// view (X and Y lines side by side), measured and painted as one draw of
// the cell does, against one statistics computation over all lines of the
// store, in the same run. The boxes start without texts at every
// iteration, so each computes them once and keeps them for its painting
// pass. Counter "ratio" = boxes time / computation time (goal: at most 2);
// "kept_ratio" the same for boxes whose texts are still valid. The boxes
// are drawn right after a QHash<QString, int> insert, as the program's
// event handling leaves them, the computation in a clean vector state
// (VectorStates.h; "dirty_state" 1 when the boxes' state was dirty here).
#include "LargestCoverSeries.h"
#include "OffscreenBench.h"
#include "VectorStates.h"

#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "grid/GridCellSeries.h"
#include "grid/StatisticsPanel.h"
#include "platform/draw/QtDc.h"

#include <QImage>

#include <algorithm>
#include <array>

namespace {

using Clock = std::chrono::steady_clock;

QSize MeasureAndPaint(CStatisticsPanel &statistics, CStatisticsPanel &spacing, CGridCellSeries &cell, Dc &dc)
{
    const QSize a = statistics.Paint(cell, &dc, 0, 0, 0, true);
    spacing.Paint(cell, &dc, 0, 0, 0, true);
    const QSize drawn = statistics.Paint(cell, &dc, 600, 320, 0, false);
    spacing.Paint(cell, &dc, 600 + drawn.width(), 320, 0, false);
    return a;
}

void StatisticsBoxesAgainstOneComputation(benchmark::State &state)
{
    CDeviceDoc doc;
    {
        auto folder = std::make_unique<CDeviceData>();
        folder->AppendSeries(LargestCoverSeries());
        folder->SetStatMode(0, 1);
        folder->SetCurrentView(0, 0); // the cross-line view
        CDeviceData *raw = folder.get();
        doc.AddFolder(QStringLiteral("\\"), folder);
        doc.SetCurrentFolder(raw, QStringLiteral("\\"), true);
    }
    CCovermeterData &cover = *doc.GetCurrentFolder()->GetSeries(0)->Cover();
    FilledViews views;
    CGridCellSeries cell(nullptr, &views);
    cell.SetSeries(&doc, 0);
    QImage image(1200, 900, QImage::Format_RGB32);
    {
        QtDc dc(image);
        cell.Draw(&dc, 1, 1, CRect(0, 0, image.width(), image.height())); // fonts and view list
    }
    if (!cell.IsCrossLineView()) {
        state.SkipWithError("the cross-line view is not current");
        return;
    }
    CStatisticsPanel keptStatistics(CStatisticsPanel::Kind::Statistics);
    CStatisticsPanel keptSpacing(CStatisticsPanel::Kind::Spacing);
    Clock::duration boxesTime{}, keptTime{}, computeTime{};
    int dirty = -1;
    for (auto _ : state) {
        QtDc dc(image);
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto t0 = Clock::now();
        {
            CStatisticsPanel statistics(CStatisticsPanel::Kind::Statistics);
            CStatisticsPanel spacing(CStatisticsPanel::Kind::Spacing);
            benchmark::DoNotOptimize(MeasureAndPaint(statistics, spacing, cell, dc));
        }
        const auto t1 = Clock::now();
        BenchState::Program();
        const auto k0 = Clock::now();
        benchmark::DoNotOptimize(MeasureAndPaint(keptStatistics, keptSpacing, cell, dc));
        const auto k1 = Clock::now();
        BenchState::Baseline();
        const auto t2 = Clock::now();
        std::array<int, 256> histogram{};
        int largestPerMille = 0, largestMm = 0, below = 0, above = 0, cut = 0;
        benchmark::DoNotOptimize(
            cover.ComputeStatistics(histogram, largestPerMille, largestMm, 0, below, above, cut, -2));
        benchmark::ClobberMemory();
        const auto t3 = Clock::now();
        boxesTime += t1 - t0;
        keptTime += k1 - k0;
        computeTime += t3 - t2;
    }
    state.counters["boxes_ms"] = MsPerIteration(boxesTime, state);
    state.counters["compute_ms"] = MsPerIteration(computeTime, state);
    state.counters["ratio"] = MsPerIteration(boxesTime, state) / MsPerIteration(computeTime, state);
    state.counters["kept_ratio"] = MsPerIteration(keptTime, state) / MsPerIteration(computeTime, state);
    state.counters["dirty_state"] = dirty;
}

} // namespace

BENCHMARK(StatisticsBoxesAgainstOneComputation)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}

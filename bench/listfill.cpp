// The measurement list's full refill against filling a grid of the same
// size with plain texts, in the same run: 2,000 collapsed series (cover
// series of two lines and corrosion series of one line, alternating) make
// 4,001 rows with a gripper, a detail row of series cells and eight
// summary texts per series; the baseline sets 4,001 rows and writes a text
// into each of their 9 cells.
// Counter "ratio" = refill time / plain fill time (goal: at most 2). The
// refill runs right after a QHash<QString, int> insert, as the program's
// event handling leaves it, the plain fill in a clean vector state
// (VectorStates.h; "dirty_state" 1 when the refill's state was dirty here).
#include "OffscreenBench.h"
#include "VectorStates.h"

#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "grid/GridCtrl.h"
#include "grid/TabGrid.h"

#include <QApplication>

#include <algorithm>

namespace {

constexpr int SeriesCount = 2000;
constexpr int Rows = 2 * SeriesCount + 1;

using Clock = std::chrono::steady_clock;

std::unique_ptr<TMeasSeries> MakeSeries(int i)
{
    if (i % 2 == 0) {
        auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCover);
        CCovermeterData *cover = series->Cover();
        cover->SetMeasurementMode(2);
        TCoverReading reading;
        reading.barState = BarStatePeak;
        for (int line = 0; line < 2; ++line) {
            for (int p = 0; p < 20; ++p) {
                reading.cover = static_cast<std::uint16_t>(200 + (p * 13 + i) % 200);
                cover->InsertReading(line, p * 30, reading);
            }
        }
        series->name = QStringLiteral("Cover %1").arg(i);
        series->timeStamp = 1700000000 + static_cast<std::uint64_t>(i) * 60;
        return series;
    }
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
    for (int p = 0; p < 20; ++p) {
        auto reading = std::make_unique<TCorrosionReading>();
        reading->potential = -200 - p;
        series->Corrosion()->AddReading(std::move(reading), p, false, 0, 0, true, true);
    }
    series->name = QStringLiteral("Potential %1").arg(i);
    series->timeStamp = 1700000000 + static_cast<std::uint64_t>(i) * 60;
    return series;
}

void RefillAgainstPlainFill(benchmark::State &state)
{
    CDeviceDoc doc;
    {
        auto folder = std::make_unique<CDeviceData>();
        for (int i = 0; i < SeriesCount; ++i) {
            folder->AppendSeries(MakeSeries(i));
        }
        CDeviceData *raw = folder.get();
        doc.AddFolder(QStringLiteral("\\"), folder);
        doc.SetCurrentFolder(raw, QStringLiteral("\\"), true);
    }
    CTabGrid page(nullptr, &doc);
    page.resize(1000, 700);
    GridCtrl plain;
    plain.resize(1000, 700);
    const QString text = QStringLiteral("Cover 1234");

    Clock::duration refillTime{}, plainTime{};
    int dirty = -1;
    for (auto _ : state) {
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto t0 = Clock::now();
        doc.UpdateAllViews(nullptr, -1);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        BenchState::Baseline();
        plain.DeleteAllItems();
        plain.SetColumnCount(CTabGrid::ColumnCount);
        plain.SetFixedRowCount(1);
        plain.SetRowCount(Rows);
        for (int r = 0; r < Rows; ++r) {
            for (int c = 0; c < CTabGrid::ColumnCount; ++c) {
                plain.SetItemText(r, c, text);
            }
        }
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        refillTime += t1 - t0;
        plainTime += t2 - t1;
    }
    if (page.Grid()->GetRowCount() != Rows) {
        state.SkipWithError("the refill made the wrong number of rows");
    }
    state.counters["refill_ms"] = MsPerIteration(refillTime, state);
    state.counters["plain_ms"] = MsPerIteration(plainTime, state);
    state.counters["ratio"] = MsPerIteration(refillTime, state) / MsPerIteration(plainTime, state);
    state.counters["dirty_state"] = dirty;
}

} // namespace

BENCHMARK(RefillAgainstPlainFill)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return RunOffscreenBenchmarks<QApplication>(argc, argv);
}

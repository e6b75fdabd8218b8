// Writing and reading back the data-file texts of the largest text download
// (500 objects of 99 readings), against copying the same text and splitting
// it at ";" once, timed in the same loop. "x_split" is the write and read
// in units of the copy and split; the object count is the argument, to show
// that the cost grows with it in a straight line. The write and read run
// right after a QHash<QString, int> insert, as the program's event handling
// leaves them, the copy and split in a clean vector state (VectorStates.h;
// "dirty_state" 1 when their state was dirty here).
#include "drivers/KardoDataFileText.h"
#include "tests/drivers/KardoSampleObject.h"

#include "VectorStates.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

using namespace Device;

namespace {

TKardoObject Object(int number)
{
    TKardoObject object = KardoSample::Object(1, number);
    for (int i = 1; i <= 99; ++i)
        object.readings.append({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(20 + i), 12});
    return object;
}

using Clock = std::chrono::steady_clock;

void BM_DataFileText(benchmark::State &state)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<TKardoObject> objects;
    for (int i = 0; i < count; ++i)
        objects.push_back(Object(i + 1));
    QString whole;
    for (const TKardoObject &object : objects)
        whole += CKardoDataFileText::ExportMeasurements(object) + QStringLiteral("<eof>");

    double textSeconds = 0;
    double splitSeconds = 0;
    int dirty = -1;
    for (auto _ : state) {
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto start = Clock::now();
        for (const TKardoObject &object : objects) {
            TKardoObject back;
            const bool ok =
                CKardoDataFileText::ImportMeasurements(back, CKardoDataFileText::ExportMeasurements(object));
            benchmark::DoNotOptimize(ok);
        }
        const auto middle = Clock::now();
        BenchState::Baseline();
        const auto split = Clock::now();
        QString copy = whole;
        copy.detach();
        const QStringList pieces = copy.split(u';', Qt::SkipEmptyParts);
        benchmark::DoNotOptimize(pieces.size());
        const auto end = Clock::now();
        textSeconds += std::chrono::duration<double>(middle - start).count();
        splitSeconds += std::chrono::duration<double>(end - split).count();
        state.SetIterationTime(std::chrono::duration<double>(middle - start).count());
    }
    state.counters["x_split"] = splitSeconds > 0 ? textSeconds / splitSeconds : 0;
    state.counters["dirty_state"] = dirty;
    state.counters["us_per_object"] = state.iterations() ? textSeconds * 1e6 / (double(state.iterations()) * count) : 0;
}

} // namespace

BENCHMARK(BM_DataFileText)->ArgName("objects")->Arg(100)->Arg(500)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

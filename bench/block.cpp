// Loading the largest cover series (124 lines of 3,600 readings) from a RAM
// stream, as a download or a project open does, against a plain memcpy of
// the same bytes timed in the same loop; and storing it back.
//
// Counters of the load: "x_memcpy" is the load with its evaluation in units
// of the memcpy; "x_memcpy_no_eval" the same without the evaluation, whose
// time is taken as that of one more evaluation of the loaded store;
// "heap_per_reading" the heap bytes the loaded store holds per reading.
#include "data/CovermeterData.h"
#include "streams/RamStream.h"
#include "streams/StreamTable.h"
#include "streams/ZVArchive.h"
#include "tests/data/BlockBytes.h"

#include "HeapInUse.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

using namespace StreamIO;

namespace {

constexpr int Lines = 124;
constexpr int ReadingsPerLine = 3600;
constexpr std::uint32_t SharedFile = OpenRead | OpenWrite | CreateAlways | ShareRead | ShareWrite;

// Bars every 60 counts over a low floor, so that evaluation finds work.
std::vector<std::uint8_t> LargestSeries(bool align)
{
    BlockBytes::TCoverBlockBytes b;
    b.mode = 2;
    b.align = align ? 1 : 0;
    for (int l = 0; l < Lines; ++l) {
        b.lines.push_back(BlockBytes::TCoverBlockBytes::BarLine(static_cast<std::uint32_t>(l), ReadingsPerLine, l));
    }
    return b.Build();
}

// The RAM file lives while this stream holds it.
struct TRamFile
{
    explicit TRamFile(bool align)
        : name(align ? QStringLiteral("RAM:largest-aligned.krd") : QStringLiteral("RAM:largest.krd"))
    {
        InitStreamIO();
        bytes = LargestSeries(align);
        holder = std::make_unique<CRamStream>(name, SharedFile);
        holder->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    QString name;
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<CRamStream> holder;
};

TRamFile &File(bool align = false)
{
    static TRamFile plain(false);
    static TRamFile aligned(true);
    return align ? aligned : plain;
}

bool Load(CCovermeterData &store, const TRamFile &file)
{
    CZVArchive ar(std::make_unique<CRamStream>(file.name, OpenRead | ShareRead | ShareWrite), CZVArchive::Load);
    std::int32_t mode = 0;
    return store.Serialize(ar, mode);
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

void BM_LoadLargestCoverSeries(benchmark::State &state)
{
    TRamFile &file = File(state.range(0) != 0);
    {
        const std::int64_t before = HeapInUse();
        auto store = std::make_unique<CCovermeterData>();
        if (!Load(*store, file)) {
            state.SkipWithError("the series did not load");
            return;
        }
        state.counters["heap_per_reading"] =
            static_cast<double>(HeapInUse() - before) / (static_cast<double>(Lines) * ReadingsPerLine);
    }
    std::vector<std::uint8_t> target(file.bytes.size());
    double copy = 0.0;
    double load = 0.0;
    double evaluation = 0.0;
    for (auto _ : state) {
        auto store = std::make_unique<CCovermeterData>();
        const auto t0 = Clock::now();
        std::memcpy(target.data(), file.bytes.data(), file.bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        if (!Load(*store, file)) {
            state.SkipWithError("the series did not load");
            break;
        }
        const auto t2 = Clock::now();
        store->Recalculate();
        const auto t3 = Clock::now();
        state.SetIterationTime(Seconds(t1, t2));
        copy += Seconds(t0, t1);
        load += Seconds(t1, t2);
        evaluation += Seconds(t2, t3);
        store.reset();
    }
    state.counters["x_memcpy"] = load / copy;
    state.counters["x_memcpy_no_eval"] = (load - evaluation) / copy;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.bytes.size()));
}
BENCHMARK(BM_LoadLargestCoverSeries)->ArgName("align")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_MemcpyLargestCoverSeries(benchmark::State &state)
{
    TRamFile &file = File();
    std::vector<std::uint8_t> target(file.bytes.size());
    for (auto _ : state) {
        std::memcpy(target.data(), file.bytes.data(), file.bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.bytes.size()));
}
BENCHMARK(BM_MemcpyLargestCoverSeries)->Unit(benchmark::kMillisecond);

void BM_StoreLargestCoverSeries(benchmark::State &state)
{
    TRamFile &file = File();
    CCovermeterData store;
    {
        if (!Load(store, file)) {
            state.SkipWithError("the series did not load");
            return;
        }
    }
    const QString out = QStringLiteral("RAM:stored.krd");
    CRamStream holder(out, SharedFile);
    for (auto _ : state) {
        CZVArchive ar(std::make_unique<CRamStream>(out, OpenWrite | ShareRead | ShareWrite), CZVArchive::Store);
        std::int32_t mode = 2;
        if (!store.Serialize(ar, mode)) {
            state.SkipWithError("the series did not store");
            break;
        }
        ar.Close();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.bytes.size()));
}
BENCHMARK(BM_StoreLargestCoverSeries)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

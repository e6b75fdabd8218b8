// Loading the largest cover series (124 lines of 3,600 readings) from a RAM
// stream, as a download or a project open does, against a plain memcpy of
// the same bytes in the same run; and storing it back.
#include "data/CovermeterData.h"
#include "streams/RamStream.h"
#include "streams/StreamTable.h"
#include "streams/ZVArchive.h"
#include "tests/data/BlockBytes.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace StreamIO;

namespace {

constexpr int Lines = 124;
constexpr int ReadingsPerLine = 3600;
constexpr std::uint32_t SharedFile = OpenRead | OpenWrite | CreateAlways | ShareRead | ShareWrite;

const QString &FileName()
{
    static const QString name = QStringLiteral("RAM:largest.krd");
    return name;
}

// Bars every 60 counts over a low floor, so that evaluation finds work.
std::vector<std::uint8_t> LargestSeries()
{
    BlockBytes::TCoverBlockBytes b;
    b.mode = 2;
    for (int l = 0; l < Lines; ++l) {
        b.lines.push_back(BlockBytes::TCoverBlockBytes::BarLine(static_cast<std::uint32_t>(l), ReadingsPerLine, l));
    }
    return b.Build();
}

// The RAM file lives while this stream holds it.
struct TRamFile
{
    TRamFile()
    {
        InitStreamIO();
        bytes = LargestSeries();
        holder = std::make_unique<CRamStream>(FileName(), SharedFile);
        holder->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<CRamStream> holder;
};

TRamFile &File()
{
    static TRamFile file;
    return file;
}

void BM_LoadLargestCoverSeries(benchmark::State &state)
{
    TRamFile &file = File();
    for (auto _ : state) {
        state.PauseTiming();
        auto store = std::make_unique<CCovermeterData>();
        state.ResumeTiming();
        CZVArchive ar(std::make_unique<CRamStream>(FileName(), OpenRead | ShareRead | ShareWrite), CZVArchive::Load);
        std::int32_t mode = 0;
        if (!store->Serialize(ar, mode)) {
            state.SkipWithError("the series did not load");
            break;
        }
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.bytes.size()));
}
BENCHMARK(BM_LoadLargestCoverSeries)->Unit(benchmark::kMillisecond);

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
        CZVArchive ar(std::make_unique<CRamStream>(FileName(), OpenRead | ShareRead | ShareWrite), CZVArchive::Load);
        std::int32_t mode = 0;
        if (!store.Serialize(ar, mode)) {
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

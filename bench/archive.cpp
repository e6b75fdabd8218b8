// Loading 16 MiB of mixed 1-, 2-, 4- and 8-byte values through CZVArchive
// from a RAM stream, against a plain memcpy of the same bytes in the same
// run. The counter "ratio" is archive time / memcpy time (goal: at most 4).
// The load runs right after a QHash<QString, int> insert, as the program's
// event handling leaves it, the memcpy in a clean vector state
// (VectorStates.h; "dirty_state" 1 when the load's state was dirty here).
#include "streams/RamStream.h"
#include "streams/StreamTable.h"
#include "streams/ZVArchive.h"

#include "VectorStates.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

using namespace StreamIO;

namespace {

constexpr std::uint32_t Size = 16u << 20;
// One record as the stored formats mix them: 1+2+4+8+2+4+8+1 bytes.
constexpr std::uint32_t RecordSize = 30;
constexpr std::uint32_t Records = Size / RecordSize;

struct Record
{
    std::uint8_t a;
    std::int16_t b;
    std::uint32_t c;
    std::uint64_t d;
    std::uint16_t e;
    float f;
    double g;
    std::int8_t h;
};

// As a loader fills its records.
void LoadRecords(CZVArchive &ar, std::vector<Record> &records)
{
    for (Record &r : records) {
        ar.Read(r.a);
        ar.Read(r.b);
        ar.Read(r.c);
        ar.Read(r.d);
        ar.Read(r.e);
        ar.Read(r.f);
        ar.Read(r.g);
        ar.Read(r.h);
    }
}

void ArchiveLoadAgainstMemcpy(benchmark::State &state)
{
    InitStreamIO();
    std::vector<char> bytes(Size);
    std::mt19937 random(7);
    for (char &b : bytes) {
        b = static_cast<char>(random());
    }
    const QString name = QStringLiteral("RAM:bench");
    CRamStream holder(name, OpenRead | OpenWrite | CreateAlways | ShareRead | ShareWrite);
    holder.Write(bytes.data(), Size);
    std::vector<char> copy(Size);
    std::vector<Record> records(Records);
    std::memcpy(copy.data(), bytes.data(), Size);

    const auto load = [&] {
        CZVArchive ar(std::make_unique<CRamStream>(name, OpenRead | ShareRead | ShareWrite), CZVArchive::Load,
                      CZVArchive::DefaultBufferSize);
        LoadRecords(ar, records);
        benchmark::DoNotOptimize(records.data());
    };
    // Two untimed passes: the first archive buffers come from fresh pages
    // (glibc serves the first big block by mmap, the next from a new heap
    // top), which costs more than the load itself on some machines; a smoke
    // run of one iteration then still measures the steady state.
    load();
    load();

    using Clock = std::chrono::steady_clock;
    Clock::duration archiveTime{}, memcpyTime{};
    int dirty = -1;
    for (auto _ : state) {
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto t0 = Clock::now();
        load();
        const auto t1 = Clock::now();
        BenchState::Baseline();
        std::memcpy(copy.data(), bytes.data(), Size);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        archiveTime += t1 - t0;
        memcpyTime += t2 - t1;
    }
    const auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
    };
    state.counters["archive_ms"] = ms(archiveTime);
    state.counters["memcpy_ms"] = ms(memcpyTime);
    state.counters["ratio"] = ms(archiveTime) / ms(memcpyTime);
    state.counters["dirty_state"] = dirty;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * Size);
    holder.Close();
    ShutdownStreamIO();
}

} // namespace

BENCHMARK(ArchiveLoadAgainstMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

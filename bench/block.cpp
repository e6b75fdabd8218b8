// Loading the largest cover series (124 lines of 3,600 readings) from a RAM
// stream, as a download or a project open does, against a plain memcpy of
// the same bytes timed in the same loop; and storing it back.
//
// Two inputs: "field" is shaped like field data (noise on both channels, a
// drifting floor, bars at irregular spacings and covers; FieldLikeBytes.h),
// on which the speed goals are judged; "clean" has a bar every 60 readings
// over a flat floor.
//
// Counters of the load: "x_memcpy" is the load with its evaluation in units
// of the memcpy; "x_memcpy_no_eval" the same without the evaluation, whose
// time is taken as that of one more evaluation of the loaded store;
// "heap_per_reading" the heap bytes the loaded store holds per reading.
// BM_LoadAfterClose loads soon after the user closed a 100-series project
// ("x_memcpy_after_close") and after the close gave the memory back
// ("x_memcpy_after_give_back"; "rss_after_give_back_mb" the resident
// memory then against before the project was opened). The program's heap
// policy (HeapRelease.h) is in force. The loads run right after a
// QHash<QString, int> insert, the memcpy in a clean vector state
// (VectorStates.h; "dirty_state" 1 when the loads' state was dirty here).
#include "HeapPolicyMain.h"
#include "data/CovermeterData.h"
#include "data/DeviceDoc.h"
#include "data/HeapRelease.h"
#include "platform/UiHooks.h"
#include "streams/RamStream.h"
#include "streams/StreamTable.h"
#include "streams/ZVArchive.h"
#include "tests/data/BlockBytes.h"
#include "tests/data/FieldLikeBytes.h"

#include "HeapInUse.h"
#include "VectorStates.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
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
    TRamFile(bool field, bool align)
        : name(QStringLiteral("RAM:largest-%1-%2.krd").arg(field ? u"field" : u"clean").arg(align ? 1 : 0))
    {
        InitStreamIO();
        bytes = field ? FieldLike::LargestCoverBlock(align) : LargestSeries(align);
        holder = std::make_unique<CRamStream>(name, SharedFile);
        holder->Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    }
    QString name;
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<CRamStream> holder;
};

TRamFile &File(bool field = false, bool align = false)
{
    static std::map<std::pair<bool, bool>, std::unique_ptr<TRamFile>> files;
    auto &file = files[{field, align}];
    if (!file) {
        file = std::make_unique<TRamFile>(field, align);
    }
    return *file;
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
    TRamFile &file = File(state.range(0) != 0, state.range(1) != 0);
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
    // Warm: the first loads of a process fault their memory in.
    for (int i = 0; i < 2; ++i) {
        CCovermeterData store;
        Load(store, file);
    }
    std::vector<std::uint8_t> target(file.bytes.size());
    double copy = 0.0;
    double load = 0.0;
    double evaluation = 0.0;
    int dirty = -1;
    for (auto _ : state) {
        auto store = std::make_unique<CCovermeterData>();
        BenchState::Baseline();
        const auto t0 = Clock::now();
        std::memcpy(target.data(), file.bytes.data(), file.bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto l0 = Clock::now();
        if (!Load(*store, file)) {
            state.SkipWithError("the series did not load");
            break;
        }
        const auto l1 = Clock::now();
        BenchState::Program();
        const auto e0 = Clock::now();
        store->Recalculate();
        const auto e1 = Clock::now();
        state.SetIterationTime(Seconds(l0, l1));
        copy += Seconds(t0, t1);
        load += Seconds(l0, l1);
        evaluation += Seconds(e0, e1);
        store.reset();
    }
    BenchState::Baseline();
    state.counters["dirty_state"] = dirty;
    state.counters["x_memcpy"] = load / copy;
    state.counters["x_memcpy_no_eval"] = (load - evaluation) / copy;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(file.bytes.size()));
}
BENCHMARK(BM_LoadLargestCoverSeries)
    ->MinTime(1.0)
    ->ArgNames({"field", "align"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A field-like project of 100 series in a temporary file, and a document
// whose message boxes answer at once.
const QString &ProjectPath()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        SetMessageBoxHook([](const MessageBoxRequest &) { return 1; });
        const auto bytes = FieldLike::Project(100);
        const QString p = dir.path() + QStringLiteral("/field-100.zvm");
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
        return p;
    }();
    return path;
}

void BM_LoadAfterClose(benchmark::State &state)
{
    TRamFile &file = File(true, true);
    const QString &path = ProjectPath();
    std::vector<std::uint8_t> target(file.bytes.size());
    double copy = 0.0;
    double afterClose = 0.0;
    double afterGiveBack = 0.0;
    double kept = 0.0;
    auto timedLoad = [&](double &load) {
        auto store = std::make_unique<CCovermeterData>();
        BenchState::Baseline();
        const auto t0 = Clock::now();
        std::memcpy(target.data(), file.bytes.data(), file.bytes.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        BenchState::Program();
        const auto l0 = Clock::now();
        const bool loaded = Load(*store, file);
        const auto l1 = Clock::now();
        copy += Seconds(t0, t1);
        load += Seconds(l0, l1);
        return loaded;
    };
    for (auto _ : state) {
        const std::int64_t before = ResidentBytes();
        CDeviceDoc doc;
        if (!doc.OpenProject(path, false) || !doc.CloseProject()) {
            state.SkipWithError("the project did not open");
            break;
        }
        const double was = afterClose;
        if (!timedLoad(afterClose)) {
            state.SkipWithError("the series did not load");
            break;
        }
        state.SetIterationTime(afterClose - was);
        if (!doc.OpenProject(path, false) || !doc.CloseProject()) {
            state.SkipWithError("the project did not open");
            break;
        }
        HeapRelease::GiveBackNow(); // as when the delay has passed
        kept += static_cast<double>(ResidentBytes() - before) / (1024.0 * 1024.0);
        if (!timedLoad(afterGiveBack)) {
            state.SkipWithError("the series did not load");
            break;
        }
    }
    copy /= 2.0;
    state.counters["x_memcpy_after_close"] = afterClose / copy;
    state.counters["x_memcpy_after_give_back"] = afterGiveBack / copy;
    state.counters["rss_after_give_back_mb"] = kept / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LoadAfterClose)->UseManualTime()->Unit(benchmark::kMillisecond);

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

int main(int argc, char **argv)
{
    return RunWithProgramHeapPolicy(argc, argv);
}

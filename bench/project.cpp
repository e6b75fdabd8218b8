// Opening a project file of 100 series of both kinds, as the File menu
// does, against reading the same file's bytes into a reused buffer timed in
// the same loop ("x_read"); and the same project doubled and doubled again,
// to show that opening grows linearly with the project. "heap_mb" is the
// heap the open project holds.
//
// Inputs: "field:1" (FieldLikeBytes.h: series of mixed sizes shaped like
// field data, each its own), on which the speed goals are judged;
// "field:2" the same of corrosion grids only; "field:0" clean (one small
// cover series with a bar every 60 readings and one corrosion grid,
// repeated).
//
// BM_OpenAfterClose, as the program keeps and gives back memory
// (HeapRelease.h): in each round the bytes read (baseline); an open after
// the memory was given back ("x_read_after_give_back"); a warm open, after
// the close inside opening another project ("x_read_warm"); an open soon
// after the user's close ("x_read_after_close"); then the user's close and
// its give-back. "after_close_x_warm" and "after_give_back_x_warm" are the
// opens against the warm one, "rss_after_give_back_mb" the resident memory
// after the give-back against before the round, "give_back_ms" its time.
//
// The opens run right after a QHash<QString, int> insert, as the program's
// event handling leaves them, the reads in a clean vector state
// (VectorStates.h; "dirty_state" 1 when the opens' state was dirty here).
#include "HeapPolicyMain.h"
#include "data/CorrosionData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "data/HeapRelease.h"
#include "platform/UiHooks.h"
#include "streams/StreamTable.h"
#include "tests/data/FieldLikeBytes.h"
#include "tests/data/FieldLikeCorrosion.h"
#include "tests/data/ProjectBytes.h"

#include "HeapInUse.h"
#include "VectorStates.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

namespace {

// A cover-meter scan of 8 lines of 900 readings with a bar every 60
// counts, as an area scan of a wall leaves it.
std::vector<std::uint8_t> CoverSeries(int seed)
{
    BlockBytes::TCoverBlockBytes b;
    b.mode = 3;
    b.align = 1; // the program's default
    for (int l = 0; l < 8; ++l) {
        b.lines.push_back(BlockBytes::TCoverBlockBytes::BarLine(static_cast<std::uint32_t>(l), 900, l + seed));
    }
    return b.Build();
}

// A corrosion grid of 30 lines of 40 potentials.
std::vector<std::uint8_t> CorrosionSeries()
{
    return ProjectBytes::CorrosionBlock(30, 40, 5, 1);
}

// Five folders, three cover-meter series to two corrosion series.
std::vector<std::uint8_t> Project(int seriesCount)
{
    const auto cover = CoverSeries(0);
    const auto corrosion = CorrosionSeries();
    ProjectBytes::TDealtProject p(u"\\Site\\Part ", u'A');
    for (int i = 0; i < seriesCount; ++i) {
        const bool isCover = i % 5 < 3;
        p.Deal(i, u"Series ", isCover ? cover : corrosion, isCover ? 1 : 2);
    }
    return p.project.Build();
}

struct TProjectFiles
{
    TProjectFiles()
    {
        StreamIO::InitStreamIO();
        SetMessageBoxHook([](const MessageBoxRequest &) { return 1; });
    }

    const QString &PathFor(int seriesCount, bool field, bool corrosionOnly = false)
    {
        const int key = (field ? seriesCount : -seriesCount) + (corrosionOnly ? 1000000 : 0);
        auto it = paths.find(key);
        if (it == paths.end()) {
            const auto bytes = field ? FieldLike::Project(seriesCount, corrosionOnly) : Project(seriesCount);
            const QString path = dir.path() + QStringLiteral("/project-%1-%2.zvm")
                                                  .arg(field ? (corrosionOnly ? u"corrosion" : u"field") : u"clean")
                                                  .arg(seriesCount);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
            it = paths.emplace(key, path).first;
        }
        return it->second;
    }

    QTemporaryDir dir;
    std::map<int, QString> paths;
};

TProjectFiles &Files()
{
    static TProjectFiles files;
    return files;
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Reads the whole file into the buffer, as plainly as the system allows.
void ReadBytes(const QByteArray &nativePath, std::vector<char> &buffer)
{
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    std::size_t done = 0;
    while (fd >= 0 && done < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
}

void BM_OpenProject(benchmark::State &state)
{
    const auto count = static_cast<int>(state.range(1));
    const QString &path = Files().PathFor(count, state.range(0) != 0, state.range(0) == 2);
    {
        const std::int64_t before = HeapInUse();
        auto doc = std::make_unique<CDeviceDoc>();
        if (!doc->OpenProject(path, false)) {
            state.SkipWithError("the project did not open");
            return;
        }
        state.counters["heap_mb"] = static_cast<double>(HeapInUse() - before) / (1024.0 * 1024.0);
        doc.reset();
        // Warm: the first opens of a process fault their memory in.
        CDeviceDoc warm;
        warm.OpenProject(path, false);
    }
    const QByteArray nativePath = QFile::encodeName(path);
    std::vector<char> buffer(static_cast<std::size_t>(QFile(path).size()));
    double read = 0.0;
    double open = 0.0;
    int dirty = -1;
    for (auto _ : state) {
        auto doc = std::make_unique<CDeviceDoc>();
        BenchState::Baseline();
        const auto t0 = Clock::now();
        ReadBytes(nativePath, buffer);
        const auto t1 = Clock::now();
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto o0 = Clock::now();
        if (!doc->OpenProject(path, false)) {
            state.SkipWithError("the project did not open");
            break;
        }
        const auto t2 = Clock::now();
        state.SetIterationTime(Seconds(o0, t2));
        read += Seconds(t0, t1);
        open += Seconds(o0, t2);
        doc.reset();
    }
    state.counters["x_read"] = open / read;
    state.counters["dirty_state"] = dirty;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * QFile(path).size());
    state.SetComplexityN(count);
}
BENCHMARK(BM_OpenProject)
    ->ArgNames({"field", "series"})
    ->Args({1, 100})
    ->Args({1, 200})
    ->Args({1, 400})
    ->Complexity(benchmark::oN)
    ->MinTime(1.0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenProject)
    ->ArgNames({"field", "series"})
    ->Args({2, 100})
    ->Args({0, 100})
    ->MinTime(1.0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

bool WaitForGiveBack()
{
    while (HeapRelease::Pending()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Open, close as another open does, open warm, the user's close, open
// within the give-back delay, close and wait for the give-back: each open
// against reading the file, with resident memory held and kept.
void OpenAfterCloseRounds(benchmark::State &state, const QString &path)
{
    const QByteArray nativePath = QFile::encodeName(path);
    std::vector<char> buffer(static_cast<std::size_t>(QFile(path).size()));
    HeapRelease::SetDelay(std::chrono::milliseconds(1));
    double read = 0.0;
    double afterGiveBack = 0.0;
    double warm = 0.0;
    double afterClose = 0.0;
    double giveBack = 0.0;
    double kept = 0.0;
    double held = 0.0;
    CDeviceDoc doc;
    // Each open's time begins after the insert.
    auto open = [&](Clock::time_point &start) {
        BenchState::Program();
        start = Clock::now();
        if (!doc.OpenProject(path, false)) {
            state.SkipWithError("the project did not open");
            return false;
        }
        return true;
    };
    for (auto _ : state) {
        // The round before ended with the user's close and its give-back.
        const std::int64_t before = ResidentBytes();
        BenchState::Baseline();
        const auto t0 = Clock::now();
        ReadBytes(nativePath, buffer);
        const auto readEnd = Clock::now();
        Clock::time_point t1, t3, t5;
        if (!open(t1)) {
            break;
        }
        const auto t2 = Clock::now();
        doc.CloseProject(false); // as opening another project closes
        if (!open(t3)) {
            break;
        }
        const auto t4 = Clock::now();
        held += static_cast<double>(ResidentBytes() - before) / (1024.0 * 1024.0);
        doc.CloseProject(); // the user's close, then an open within the delay
        if (!open(t5)) {
            break;
        }
        const auto t6 = Clock::now();
        doc.CloseProject();
        const auto t7 = Clock::now();
        WaitForGiveBack();
        const auto t8 = Clock::now();
        kept += static_cast<double>(ResidentBytes() - before) / (1024.0 * 1024.0);
        state.SetIterationTime(Seconds(t5, t6));
        read += Seconds(t0, readEnd);
        afterGiveBack += Seconds(t1, t2);
        warm += Seconds(t3, t4);
        afterClose += Seconds(t5, t6);
        giveBack += Seconds(t7, t8);
    }
    HeapRelease::SetDelay(std::chrono::milliseconds(30000));
    const auto n = static_cast<double>(state.iterations());
    state.counters["x_read_warm"] = warm / read;
    state.counters["x_read_after_close"] = afterClose / read;
    state.counters["after_close_x_warm"] = afterClose / warm;
    state.counters["x_read_after_give_back"] = afterGiveBack / read;
    state.counters["after_give_back_x_warm"] = afterGiveBack / warm;
    state.counters["rss_open_mb"] = held / n;
    state.counters["rss_after_give_back_mb"] = kept / n;
    state.counters["give_back_ms"] = giveBack * 1000.0 / n;
}
void BM_OpenAfterClose(benchmark::State &state)
{
    OpenAfterCloseRounds(state, Files().PathFor(static_cast<int>(state.range(0)), true));
}
BENCHMARK(BM_OpenAfterClose)->ArgName("series")->Arg(100)->MinTime(2.0)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- corrosion projects (FieldLikeCorrosion.h): 100 grids of mixed sizes
// with gaps, fillers, deleted readings and comments. "x_read" opening ÷
// reading the file's bytes, "heap_per_reading" the heap bytes the open
// project holds per reading; BM_OpenCorrosionAfterClose the same rounds
// as BM_OpenAfterClose.

const QString &CorrosionProjectPath(int seriesCount)
{
    static std::map<int, QString> paths;
    auto it = paths.find(seriesCount);
    if (it == paths.end()) {
        const auto bytes = FieldLike::CorrosionProject(seriesCount);
        const QString path = Files().dir.path() + QStringLiteral("/corrosion-grids-%1.zvm").arg(seriesCount);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
        it = paths.emplace(seriesCount, path).first;
    }
    return it->second;
}

std::int64_t CorrosionReadings(const CDeviceDoc &doc)
{
    std::int64_t count = 0;
    for (const auto &[key, folder] : doc.GetFolders()) {
        for (int i = 0; i < folder->GetSeriesCount(); ++i) {
            if (const CCorrosionData *store = folder->GetSeries(i)->Corrosion()) {
                count += store->GetReadingCount(CCorrosionData::AllLines);
            }
        }
    }
    return count;
}

void BM_OpenCorrosionProject(benchmark::State &state)
{
    const QString &path = CorrosionProjectPath(static_cast<int>(state.range(0)));
    {
        const std::int64_t before = HeapInUse();
        auto doc = std::make_unique<CDeviceDoc>();
        if (!doc->OpenProject(path, false)) {
            state.SkipWithError("the project did not open");
            return;
        }
        const std::int64_t readings = CorrosionReadings(*doc);
        state.counters["readings"] = static_cast<double>(readings);
        state.counters["heap_per_reading"] =
            static_cast<double>(HeapInUse() - before) / static_cast<double>(std::max<std::int64_t>(readings, 1));
        doc.reset();
        CDeviceDoc warm;
        warm.OpenProject(path, false);
    }
    const QByteArray nativePath = QFile::encodeName(path);
    std::vector<char> buffer(static_cast<std::size_t>(QFile(path).size()));
    double read = 0.0;
    double open = 0.0;
    int dirty = -1;
    for (auto _ : state) {
        auto doc = std::make_unique<CDeviceDoc>();
        BenchState::Baseline();
        const auto t0 = Clock::now();
        ReadBytes(nativePath, buffer);
        const auto t1 = Clock::now();
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto o0 = Clock::now();
        if (!doc->OpenProject(path, false)) {
            state.SkipWithError("the project did not open");
            break;
        }
        const auto t2 = Clock::now();
        state.SetIterationTime(Seconds(o0, t2));
        read += Seconds(t0, t1);
        open += Seconds(o0, t2);
        doc.reset();
    }
    state.counters["x_read"] = open / read;
    state.counters["dirty_state"] = dirty;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * QFile(path).size());
}
BENCHMARK(BM_OpenCorrosionProject)
    ->ArgName("series")
    ->Arg(100)
    ->MinTime(1.0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_OpenCorrosionAfterClose(benchmark::State &state)
{
    OpenAfterCloseRounds(state, CorrosionProjectPath(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_OpenCorrosionAfterClose)
    ->ArgName("series")
    ->Arg(100)
    ->MinTime(2.0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The open of the field-like project of 100 series in wall time, as the
// user waits for it ("x_read"), and in the processor time of all the
// program's threads ("cpu_x_read"), each against the same reads: the series
// are evaluated side by side, so the first is the smaller on a machine with
// idle cores.
double ProcessSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_OpenProjectCpu(benchmark::State &state)
{
    const QString &path = Files().PathFor(static_cast<int>(state.range(0)), true);
    {
        CDeviceDoc warm;
        warm.OpenProject(path, false);
    }
    const QByteArray nativePath = QFile::encodeName(path);
    std::vector<char> buffer(static_cast<std::size_t>(QFile(path).size()));
    double read = 0.0;
    double open = 0.0;
    double cpu = 0.0;
    for (auto _ : state) {
        auto doc = std::make_unique<CDeviceDoc>();
        BenchState::Baseline();
        const auto t0 = Clock::now();
        ReadBytes(nativePath, buffer);
        const auto r1 = Clock::now();
        BenchState::Program();
        const auto t1 = Clock::now();
        const double c1 = ProcessSeconds();
        if (!doc->OpenProject(path, false)) {
            state.SkipWithError("the project did not open");
            break;
        }
        const double c2 = ProcessSeconds();
        const auto t2 = Clock::now();
        state.SetIterationTime(Seconds(t1, t2));
        read += Seconds(t0, r1);
        open += Seconds(t1, t2);
        cpu += c2 - c1;
        doc.reset();
    }
    state.counters["x_read"] = open / read;
    state.counters["cpu_x_read"] = cpu / read;
}
BENCHMARK(BM_OpenProjectCpu)->ArgName("series")->Arg(100)->MinTime(1.0)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunWithProgramHeapPolicy(argc, argv);
}

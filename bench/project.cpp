// Opening a project file of 100 series of both kinds, as the File menu
// does, against reading the same file's bytes into a reused buffer timed in
// the same loop ("x_read"); and the same project doubled and doubled again,
// to show that opening grows linearly with the project. "heap_mb" is the
// heap the open project holds; BM_CloseProject shows what closing keeps.
#include "data/DeviceDoc.h"
#include "data/DocumentHooks.h"
#include "streams/StreamTable.h"
#include "tests/data/ProjectBytes.h"

#include "HeapInUse.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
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
    ProjectBytes::TProjectBytes p;
    for (int f = 0; f < 5; ++f) {
        ProjectBytes::TFolderBytes folder;
        folder.key = u"\\Site\\Part " + std::u16string(1, static_cast<char16_t>(u'A' + f)) + u"\\";
        p.folders.push_back(std::move(folder));
    }
    for (int i = 0; i < seriesCount; ++i) {
        const bool isCover = i % 5 < 3;
        p.folders[static_cast<std::size_t>(i % 5)].series.push_back(
            ProjectBytes::Record(u"Series " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)),
                                 isCover ? cover : corrosion, isCover ? 1 : 2));
    }
    return p.Build();
}

struct TProjectFiles
{
    TProjectFiles()
    {
        StreamIO::InitStreamIO();
        DocumentHooks quiet;
        quiet.message = [](unsigned, const QString &, unsigned) { return 1; };
        SetDocumentHooks(std::move(quiet));
    }

    const QString &PathFor(int seriesCount)
    {
        auto it = paths.find(seriesCount);
        if (it == paths.end()) {
            const auto bytes = Project(seriesCount);
            const QString path = dir.path() + QStringLiteral("/project-%1.zvm").arg(seriesCount);
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<qint64>(bytes.size()));
            it = paths.emplace(seriesCount, path).first;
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

void BM_OpenProject(benchmark::State &state)
{
    const auto count = static_cast<int>(state.range(0));
    const QString &path = Files().PathFor(count);
    {
        const std::int64_t before = HeapInUse();
        auto doc = std::make_unique<CDeviceDoc>();
        if (!doc->OpenProject(path, false)) {
            state.SkipWithError("the project did not open");
            return;
        }
        state.counters["heap_mb"] = static_cast<double>(HeapInUse() - before) / (1024.0 * 1024.0);
    }
    const QByteArray nativePath = QFile::encodeName(path);
    std::vector<char> buffer(static_cast<std::size_t>(QFile(path).size()));
    double read = 0.0;
    double open = 0.0;
    for (auto _ : state) {
        auto doc = std::make_unique<CDeviceDoc>();
        const auto t0 = Clock::now();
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
        const auto t1 = Clock::now();
        if (!doc->OpenProject(path, false)) {
            state.SkipWithError("the project did not open");
            break;
        }
        const auto t2 = Clock::now();
        state.SetIterationTime(Seconds(t1, t2));
        read += Seconds(t0, t1);
        open += Seconds(t1, t2);
        doc.reset();
    }
    state.counters["x_read"] = open / read;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * QFile(path).size());
    state.SetComplexityN(count);
}
BENCHMARK(BM_OpenProject)
    ->Arg(100)
    ->Arg(200)
    ->Arg(400)
    ->Complexity(benchmark::oN)
    ->MinTime(1.0)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The bytes read on their own, a fresh buffer each time, in a loop of
// its own (the file stays in the caches).
void BM_ReadProjectBytes(benchmark::State &state)
{
    const QString &path = Files().PathFor(static_cast<int>(state.range(0)));
    qint64 size = 0;
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        const QByteArray bytes = file.readAll();
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_ReadProjectBytes)->Arg(100)->Unit(benchmark::kMillisecond);

// Closing a project gives its memory back: the resident memory after the
// close against before the open. Registered last, since giving memory back
// makes the process fault it in again afterwards.
void BM_CloseProject(benchmark::State &state)
{
    const QString &path = Files().PathFor(static_cast<int>(state.range(0)));
    double kept = 0.0;
    double held = 0.0;
    for (auto _ : state) {
        const std::int64_t before = ResidentBytes();
        auto doc = std::make_unique<CDeviceDoc>();
        if (!doc->OpenProject(path, false)) {
            state.SkipWithError("the project did not open");
            break;
        }
        held = static_cast<double>(ResidentBytes() - before) / (1024.0 * 1024.0);
        doc->CloseProject();
        kept = static_cast<double>(ResidentBytes() - before) / (1024.0 * 1024.0);
    }
    state.counters["rss_open_mb"] = held;
    state.counters["rss_kept_after_close_mb"] = kept;
}
BENCHMARK(BM_CloseProject)->Arg(100)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

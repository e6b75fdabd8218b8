// The CSV text of the largest cover series (Cross-Line, 124 lines of 3,600
// readings, detailed and raw data), against formatting as many numbers
// with std::to_chars into one buffer, in the same run.
// Counter "ratio" = text time / formatting time (goal: at most 5). The text
// is made right after a QHash<QString, int> insert, as the program's event
// handling leaves it, the formatting in a clean vector state
// (VectorStates.h; "dirty_state" 1 when the text's state was dirty here).
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/MeasSeries.h"
#include "export/SeriesCsvText.h"

#include "VectorStates.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int Lines = 124;
constexpr int ReadingsPerLine = 3600;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d, benchmark::State &state)
{
    return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
}

std::unique_ptr<TMeasSeries> LargestCrossLineSeries()
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCover);
    CCovermeterData *cover = series->Cover();
    cover->SetMeasurementMode(4);
    std::vector<std::pair<std::int32_t, TCoverReading>> run(ReadingsPerLine);
    for (int line = 0; line < Lines; ++line) {
        for (int i = 0; i < ReadingsPerLine; ++i) {
            TCoverReading reading;
            reading.barState = i % 10 == line % 10 ? BarStatePeak : BarStateNone;
            reading.cover = static_cast<std::uint16_t>(150 + (i * 7 + line) % 500);
            reading.signal1 = 0.001f * static_cast<float>(i % 977);
            reading.signal2 = 0.002f * static_cast<float>(i % 631);
            run[static_cast<std::size_t>(i)] = {i, reading};
        }
        cover->InsertReadings(line, run);
    }
    return series;
}

// Numbers in a text: fields that are not empty and start like a number.
std::size_t CountNumbers(const QString &text)
{
    std::size_t count = 0;
    bool atFieldStart = true;
    for (const QChar c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n') {
            atFieldStart = true;
            continue;
        }
        if (atFieldStart && (c.isDigit() || c == u'-')) {
            ++count;
        }
        atFieldStart = false;
    }
    return count;
}

void TextAgainstToChars(benchmark::State &state)
{
    CDeviceData folder;
    folder.AppendSeries(LargestCrossLineSeries());
    QString probe;
    AppendSeriesCsvText(folder, 0, probe, true, true);
    const std::size_t numbers = CountNumbers(probe);
    const std::size_t characters = static_cast<std::size_t>(probe.size());
    probe = QString();

    Clock::duration textTime{}, formatTime{};
    std::string buffer;
    int dirty = -1;
    for (auto _ : state) {
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto t0 = Clock::now();
        {
            QString text;
            AppendSeriesCsvText(folder, 0, text, true, true);
            benchmark::DoNotOptimize(text.data());
        }
        const auto t1 = Clock::now();
        BenchState::Baseline();
        buffer.clear();
        char number[64];
        for (std::size_t k = 0; k < numbers; ++k) {
            const auto result = std::to_chars(number, number + sizeof number, 0.01 * static_cast<double>(k % 100003),
                                              std::chars_format::fixed, 2);
            buffer.append(number, result.ptr);
            buffer += '\t';
        }
        benchmark::DoNotOptimize(buffer.data());
        const auto t2 = Clock::now();
        textTime += t1 - t0;
        formatTime += t2 - t1;
    }
    state.counters["text_ms"] = Ms(textTime, state);
    state.counters["to_chars_ms"] = Ms(formatTime, state);
    state.counters["ratio"] = Ms(textTime, state) / Ms(formatTime, state);
    state.counters["numbers"] = static_cast<double>(numbers);
    state.counters["chars"] = static_cast<double>(characters);
    state.counters["dirty_state"] = dirty;
}

} // namespace

BENCHMARK(TextAgainstToChars)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

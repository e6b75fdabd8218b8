// Saving the DXF drawing of a 20,000-cell corrosion series (200 lines of 100,
// every cell with its text) into memory (the writer filled beforehand), against writing the same number of
// reals (15 per cell: the solid's 12 coordinates and the label's position and
// height) with std::to_chars into one buffer, in the same run. Counter
// "ratio" = save / bare reals (goal: at most 3). Both write into a buffer
// kept from one iteration to the next: fresh memory of some megabytes costs
// more in page faults than the formatting does, and a growing
// std::ostringstream copies itself over and over. The save runs right after
// a QHash<QString, int> insert, as the program's event handling leaves it,
// the bare reals in a clean vector state (VectorStates.h; "dirty_state" 1
// when the save's state was dirty here).
#include "export/CorrosionDxfLayout.h"
#include "export/ZevrakDXFExporter.h"

#include "VectorStates.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <ostream>
#include <streambuf>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Lines = 200;
constexpr int Positions = 100;
constexpr int RealsPerCell = 15;

const CorrosionDxfLayout &Layout()
{
    static const CorrosionDxfLayout layout = [] {
        CorrosionDxfLayout l;
        l.spacingXmm = 150.0;
        l.spacingYmm = 150.0;
        l.lastLine = Lines - 1;
        l.firstPosition = 0;
        l.lastPosition = Positions - 1;
        for (int line = 0; line < Lines; ++line)
            for (int p = 0; p < Positions; ++p)
                l.cells.push_back({line, p, std::to_string(-(line * 7 + p * 13) % 900), 0x0080FFu});
        return l;
    }();
    return layout;
}

// A stream buffer that appends to a string.
class StringSink : public std::streambuf
{
public:
    explicit StringSink(std::string &target) : m_target(target) {}

protected:
    std::streamsize xsputn(const char *data, std::streamsize count) override
    {
        m_target.append(data, static_cast<std::size_t>(count));
        return count;
    }
    int_type overflow(int_type c) override
    {
        if (c != traits_type::eof())
            m_target += traits_type::to_char_type(c);
        return c;
    }

private:
    std::string &m_target;
};

double MsPerIteration(Clock::duration total, const benchmark::State &state)
{
    return std::chrono::duration<double, std::milli>(total).count() / static_cast<double>(state.iterations());
}

void SaveAgainstBareReals(benchmark::State &state)
{
    Clock::duration saveTime{}, bareTime{};
    std::string drawing, buffer;
    // Both buffers reach their full size once before anything is timed.
    drawing.assign(16u << 20, '\0');
    buffer.assign(16u << 20, '\0');
    int dirty = -1;
    for (auto _ : state) {
        drawing.clear();
        ZevrakDXFExporter writer(0);
        Layout().AddTo(writer);
        dirty = std::max(dirty, BenchState::ProgramSeen());
        auto start = Clock::now();
        StringSink sink(drawing);
        std::ostream out(&sink);
        writer.Save(out, false, "", false);
        benchmark::DoNotOptimize(drawing.data());
        saveTime += Clock::now() - start;

        BenchState::Baseline();
        start = Clock::now();
        buffer.clear();
        char digits[64];
        for (int i = 0; i < Lines * Positions * RealsPerCell; ++i) {
            const auto end =
                std::to_chars(digits, digits + sizeof digits, (i % 1000) * 0.15, std::chars_format::fixed, 6);
            buffer.append(digits, end.ptr);
            buffer += "\r\n";
        }
        benchmark::DoNotOptimize(buffer.data());
        bareTime += Clock::now() - start;
    }
    state.counters["save_ms"] = MsPerIteration(saveTime, state);
    state.counters["bare_ms"] = MsPerIteration(bareTime, state);
    state.counters["ratio"] = MsPerIteration(saveTime, state) / MsPerIteration(bareTime, state);
    state.counters["file_mb"] = static_cast<double>(drawing.size()) / 1e6;
    state.counters["dirty_state"] = dirty;
}

} // namespace

BENCHMARK(SaveAgainstBareReals)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

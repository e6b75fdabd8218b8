// Encoding a 1,600 x 12,000 image of flat-colour bands (a long list
// rendered into one file) as PNG, TIFF, JPEG and BMP, against zlib's
// compress2 at level 6 of the same raw bytes, in the same run.
// Counter "ratio" = encoding time / compress2 time (goal for PNG: at most
// 1.5). The encoding runs right after a QHash<QString, int> insert, as the
// program's event handling leaves it, compress2 in a clean vector state
// (VectorStates.h; "dirty_state" 1 when the encoding's state was dirty
// here).
#include "export/ImageEncoder.h"
#include "export/RgbImage.h"

#include "VectorStates.h"

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Width = 1600;
constexpr int Height = 12000;

const CRgbImage &BandImage()
{
    static const CRgbImage image = [] {
        CRgbImage bands;
        if (!bands.Create(Width, Height)) {
            std::abort();
        }
        // Rows of 22 and 100 pixels in a few colours, a grid line between.
        int y = 0;
        for (int k = 0; y < Height; ++k) {
            const int h = k % 2 == 0 ? 22 : 100;
            bands.FillRect(0, y, Width, h, static_cast<std::uint8_t>(40 * (k % 6)), 200,
                           static_cast<std::uint8_t>(255 - 30 * (k % 8)));
            bands.FillRect(0, y + h - 1, Width, 1, 160, 160, 160);
            y += h;
        }
        return bands;
    }();
    return image;
}

void Encode(benchmark::State &state, int format)
{
    const CRgbImage &image = BandImage();
    std::vector<std::uint8_t> raw;
    for (int y = 0; y < image.Height(); ++y) {
        raw.insert(raw.end(), image.Row(y), image.Row(y) + image.Stride());
    }
    std::vector<Bytef> packed(compressBound(static_cast<uLong>(raw.size())));
    Clock::duration encodeTime{};
    Clock::duration zlibTime{};
    std::size_t size = 0;
    int dirty = -1;
    for (auto _ : state) {
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto t0 = Clock::now();
        std::vector<std::uint8_t> out;
        if (!ImageEncoder::Encode(image, format, ImageEncoder::DefaultJpegQuality, out)) {
            state.SkipWithError("encoding failed");
            return;
        }
        const auto t1 = Clock::now();
        BenchState::Baseline();
        uLongf packedSize = static_cast<uLongf>(packed.size());
        if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) {
            state.SkipWithError("compress2 failed");
            return;
        }
        const auto t2 = Clock::now();
        encodeTime += t1 - t0;
        zlibTime += t2 - t1;
        size = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    const auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
    };
    state.counters["encode_ms"] = ms(encodeTime);
    state.counters["compress2_ms"] = ms(zlibTime);
    state.counters["ratio"] = ms(encodeTime) / ms(zlibTime);
    state.counters["bytes"] = static_cast<double>(size);
    state.counters["dirty_state"] = dirty;
}

} // namespace

BENCHMARK_CAPTURE(Encode, png, ImageEncoder::Png)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Encode, tiff, ImageEncoder::Tiff)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Encode, jpeg, ImageEncoder::Jpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(Encode, bmp, ImageEncoder::Bmp)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();

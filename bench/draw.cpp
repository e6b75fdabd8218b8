// The drawing layer against its baselines, in the same run:
// - 200,000 Rectangle fills of 2 x 20 pixels through QtDc (the line scan
//   draws one per reading) against writing those pixels directly; counter
//   "ratio" = Dc time / direct time (goal: at most 10);
// - DrawAAPolyline of 2,001 points against QPainter's anti-aliased
//   drawPolyline of the same points and width; "ratio" = AGG / QPainter
//   (goal: at most 2).
// The drawing layer's calls run right after a QHash<QString, int> insert,
// as the program's event handling leaves them, the baselines in a clean
// vector state (VectorStates.h; "dirty_state" 1 when the calls' state was
// dirty here).
#include "platform/draw/AaPolyline.h"
#include "platform/draw/QtDc.h"

#include "OffscreenBench.h"
#include "VectorStates.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int Width = 1000;
constexpr int Height = 400;
constexpr int Rectangles = 200000;

using Clock = std::chrono::steady_clock;

CRect RectangleAt(int i)
{
    const int x = (i * 2) % (Width - 2);
    const int y = (i / ((Width - 2) / 2) * 7) % (Height - 21);
    return CRect(x, y, x + 3, y + 21); // the null pen fills 2 x 20
}

void RectanglesAgainstDirectPixels(benchmark::State &state)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    Clock::duration dcTime{}, directTime{};
    int dirty = -1;
    for (auto _ : state) {
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto t0 = Clock::now();
        {
            QtDc dc(image);
            dc.SelectPen(DcPen::Null());
            for (int i = 0; i < Rectangles; ++i) {
                dc.SelectBrush(DcBrush{static_cast<COLORREF>(i & 0xFFFFFF)});
                dc.Rectangle(RectangleAt(i));
            }
        }
        const auto t1 = Clock::now();
        BenchState::Baseline();
        auto *bits = reinterpret_cast<std::uint32_t *>(image.bits());
        const int stride = static_cast<int>(image.bytesPerLine() / 4);
        for (int i = 0; i < Rectangles; ++i) {
            const CRect r = RectangleAt(i);
            const std::uint32_t c = 0xFF000000u | static_cast<std::uint32_t>(i & 0xFFFFFF);
            for (int y = r.top; y < r.bottom - 1; ++y) {
                for (int x = r.left; x < r.right - 1; ++x) {
                    bits[y * stride + x] = c;
                }
            }
        }
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        dcTime += t1 - t0;
        directTime += t2 - t1;
    }
    state.counters["dc_ms"] = MsPerIteration(dcTime, state);
    state.counters["direct_ms"] = MsPerIteration(directTime, state);
    state.counters["ratio"] = MsPerIteration(dcTime, state) / MsPerIteration(directTime, state);
    state.counters["dirty_state"] = dirty;
}

void AaPolylineAgainstQPainter(benchmark::State &state)
{
    constexpr int Points = 2001;
    std::vector<double> xs(Points), ys(Points);
    QPolygonF polygon;
    for (int i = 0; i < Points; ++i) {
        xs[i] = 10 + (Width - 20) * i / double(Points - 1);
        ys[i] = Height / 2 + (Height / 2 - 20) * std::sin(i / 40.0) * std::cos(i / 333.0);
        polygon << QPointF(xs[i], ys[i]);
    }
    constexpr double HalfWidth = 1.5;
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    Clock::duration aggTime{}, qtTime{};
    int dirty = -1;
    for (auto _ : state) {
        dirty = std::max(dirty, BenchState::ProgramSeen());
        const auto t0 = Clock::now();
        {
            QtDc dc(image);
            DrawAAPolyline(&dc, xs.data(), ys.data(), Points, HalfWidth, 0xC0FF3333);
        }
        const auto t1 = Clock::now();
        BenchState::Baseline();
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(QColor(0x33, 0x33, 0xFF, 0xC0), 2 * HalfWidth));
            painter.drawPolyline(polygon);
        }
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        aggTime += t1 - t0;
        qtTime += t2 - t1;
    }
    state.counters["agg_ms"] = MsPerIteration(aggTime, state);
    state.counters["qpainter_ms"] = MsPerIteration(qtTime, state);
    state.counters["ratio"] = MsPerIteration(aggTime, state) / MsPerIteration(qtTime, state);
    state.counters["dirty_state"] = dirty;
}

} // namespace

BENCHMARK(RectanglesAgainstDirectPixels)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(AaPolylineAgainstQPainter)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char **argv)
{
    return RunOffscreenBenchmarks(argc, argv);
}

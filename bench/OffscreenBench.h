#pragma once

// What the drawing benchmarks share: milliseconds per iteration of a time
// summed over a run, and a main() with an offscreen QGuiApplication for
// the views' fonts.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <chrono>
#include <cstdlib>

inline double MsPerIteration(std::chrono::steady_clock::duration d, const benchmark::State &state)
{
    return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
}

// Application: QApplication where the benchmark makes widgets.
template <class Application = QGuiApplication>
int RunOffscreenBenchmarks(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

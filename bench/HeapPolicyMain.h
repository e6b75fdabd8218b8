#pragma once

#include "data/HeapRelease.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

// The main of a benchmark that measures loads and opens under the program's
// own heap policy, with an application object so that a give-back can wait
// on the event loop. KV_BENCH_GLIBC_DEFAULTS=1 keeps glibc's own trimming,
// to show what the policy changes.
inline int RunWithProgramHeapPolicy(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("KV_BENCH_GLIBC_DEFAULTS")) {
        HeapRelease::KeepFreedMemory();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#pragma once

// The vector state each timed call starts in (see README, "Benchmarks"):
// the program's calls run right after a QHash<QString, int> insert, the
// state the program's event handling leaves them in; each baseline runs in
// a clean state. The "dirty_state" counters tell which state the program's
// calls really started in on the machine at hand (-1: it cannot tell).
//
// With KV_BENCH_UPPER_HALVES=1 in the environment the insert is followed by
// data in the upper halves, the state that costs on every processor with
// AVX: on one that charges nothing for the insert's state (the Zen 5 of
// README), a pass that lacks its clean-state call shows there.
#include "platform/VectorState.h"
#include "tests/platform/DirtyVectorState.h"

#include <cstdlib>
#include <cstring>

namespace BenchState {

inline bool UpperHalvesWanted()
{
    static const bool wanted = [] {
        const char *value = std::getenv("KV_BENCH_UPPER_HALVES");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return wanted;
}

inline void Program()
{
    DirtyVectorState::AfterHashInsert();
    if (UpperHalvesWanted()) {
        DirtyVectorState::UpperHalves();
    }
}

inline void Baseline()
{
    CleanVectorState();
}

// Program(), and whether it left the state dirty.
inline int ProgramSeen()
{
    Program();
    return VectorUpperInUse();
}

} // namespace BenchState

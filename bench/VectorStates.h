#pragma once

// The vector state each timed call starts in (see README, "Benchmarks"):
// the program's calls run right after a QHash<QString, int> insert, the
// state the program's event handling leaves them in; each baseline runs in
// a clean state. The "dirty_state" counters tell which state the program's
// calls really started in on the machine at hand (-1: it cannot tell).
#include "platform/VectorState.h"
#include "tests/platform/DirtyVectorState.h"

namespace BenchState {

inline void Program()
{
    DirtyVectorState::AfterHashInsert();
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

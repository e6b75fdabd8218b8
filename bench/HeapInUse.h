#pragma once

// Bytes the process holds from the heap right now (all arenas, and the
// blocks glibc maps on their own), for the memory counters.
#include <malloc.h>

#include <cstdint>

inline std::int64_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

#pragma once

// Bytes the process holds from the heap right now (all arenas, and the
// blocks glibc maps on their own), and its resident memory, for the memory
// counters.
#include <malloc.h>

#include <unistd.h>

#include <cstdint>
#include <fstream>

inline std::int64_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
}

// Resident memory of the process.
inline std::int64_t ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::int64_t size = 0;
    std::int64_t resident = 0;
    statm >> size >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

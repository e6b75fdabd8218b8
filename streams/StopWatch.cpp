#include "streams/StopWatch.h"

#include <chrono>

void GetPerfCounter(std::int64_t &value)
{
    value = GetPerfCounter();
}

std::int64_t GetPerfCounter()
{
    static_assert(std::chrono::steady_clock::is_steady);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::uint64_t GetElapsedMs(std::int64_t start, std::int64_t end)
{
    // Dividing by the ticks per millisecond instead of multiplying by 1000
    // first keeps nanosecond spans of any length from overflowing.
    const std::uint64_t ticks = static_cast<std::uint64_t>(end) - static_cast<std::uint64_t>(start);
    return ticks / static_cast<std::uint64_t>(PerfCounterFrequency / 1000);
}

void CStopWatch::SetRunning(bool run)
{
    if (run == m_running) {
        return;
    }
    if (run) {
        m_start = GetPerfCounter();
    }
    m_running = run;
}

std::uint64_t CStopWatch::ElapsedMs() const
{
    return m_running ? GetElapsedMs(m_start, GetPerfCounter()) : 0;
}

#pragma once

#include <cstdint>

// The "performance counter" of the transports' time-outs: the monotonic
// clock in nanoseconds, so wall-clock changes never shorten or stretch a wait.
constexpr std::int64_t PerfCounterFrequency = 1'000'000'000;

// The current counter value (0 when it cannot be read).
void GetPerfCounter(std::int64_t &value);
std::int64_t GetPerfCounter();

// Milliseconds from start to end, in unsigned 64-bit arithmetic: an end
// before the start gives a huge value, which any time-out check takes as
// expired.
std::uint64_t GetElapsedMs(std::int64_t start, std::int64_t end);

class CStopWatch
{
public:
    CStopWatch() = default;

    // Starting records the counter; stopping only clears the flag. No change
    // when the state is already the requested one.
    void SetRunning(bool run);

    bool IsRunning() const { return m_running; }
    std::int64_t StartCounter() const { return m_start; }
    // Milliseconds since the start; 0 while stopped.
    std::uint64_t ElapsedMs() const;

private:
    bool m_running = false;
    std::int64_t m_start = 0;
};

#pragma once

#include <chrono>
#include <cstdint>

namespace StreamIO {

// The time a transfer started and how much of its time-out is left, on the
// monotonic clock. A time-out of -1 means no limit.
class CDeadline
{
public:
    explicit CDeadline(std::int64_t timeoutMs) : m_start(std::chrono::steady_clock::now()), m_timeoutMs(timeoutMs) {}

    std::int64_t ElapsedMs() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start)
            .count();
    }
    bool Unlimited() const { return m_timeoutMs < 0; }
    // "More milliseconds than the time-out have passed."
    bool Passed() const { return !Unlimited() && ElapsedMs() > m_timeoutMs; }
    // "At least the time-out has passed."
    bool Reached() const { return !Unlimited() && ElapsedMs() >= m_timeoutMs; }
    // What is left for one wait, -1 without limit, never below 0.
    int RemainingMs() const
    {
        if (Unlimited()) {
            return -1;
        }
        const std::int64_t left = m_timeoutMs - ElapsedMs();
        return left <= 0 ? 0 : static_cast<int>(left > 0x7FFFFFFF ? 0x7FFFFFFF : left);
    }

private:
    std::chrono::steady_clock::time_point m_start;
    std::int64_t m_timeoutMs;
};

// A stream's read and write time-outs in ms, -1 meaning none; any negative
// value given is taken as -1.
struct TTimeouts
{
    std::int32_t read = 500;
    std::int32_t write = 100;

    bool Get(std::int32_t &readMs, std::int32_t &writeMs) const
    {
        readMs = read;
        writeMs = write;
        return true;
    }
    bool Set(std::int32_t readMs, std::int32_t writeMs)
    {
        read = readMs < 0 ? -1 : readMs;
        write = writeMs < 0 ? -1 : writeMs;
        return true;
    }
};

} // namespace StreamIO

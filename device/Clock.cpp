/*
 * Routes every device-layer time query and sleep through the clock held in ClockSlot, which starts
 * out as the steady-clock CSystemClock. The free functions only add argument checks around it.
 * SleepUnlessAborted hands the clock a stop test on the device thread's abort flag.
 */
#include "device/Clock.h"

#include "device/DeviceThread.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Device::Clock {

namespace {

// How often a stoppable sleep looks at its stop condition.
constexpr std::int64_t kPollMs = 10;

class CSystemClock final : public IClock
{
public:
    std::int64_t NowMs() override
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Without a stop test, the whole remainder is slept in one call. With one, it sleeps in slices
    // of at most kPollMs, so an abort is seen within about 10 ms.
    bool Sleep(std::int64_t ms, const std::function<bool()> &stop) override
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;) {
            // The stop test runs before the time check, so a stop that is already true gives false
            // even when ms is 0 or less.
            if (stop && stop()) {
                return false;
            }
            // The remaining time is measured again after each slice, because sleep_for may return
            // late.
            const auto now = std::chrono::steady_clock::now();
            if (now >= end) {
                return true;
            }
            auto slice = end - now;
            if (stop) {
                slice = std::min<std::chrono::steady_clock::duration>(slice, std::chrono::milliseconds(kPollMs));
            }
            std::this_thread::sleep_for(slice);
        }
    }
};

CSystemClock &SystemClock()
{
    static CSystemClock clock;
    return clock;
}

IClock &Current()
{
    return *ClockSlot().Get();
}

} // namespace

HookSlot<IClock *> &ClockSlot()
{
    // The slot is built on first use, so it holds the system clock before any SetClock.
    static HookSlot<IClock *> slot(&SystemClock());
    return slot;
}

std::int64_t NowMs()
{
    return Current().NowMs();
}

std::int64_t ElapsedMs(std::int64_t startMs)
{
    // A start value taken from a later clock would give a negative difference; it is clamped to 0.
    return std::max<std::int64_t>(0, NowMs() - startMs);
}

void Sleep(std::int64_t ms)
{
    if (ms > 0) {
        Current().Sleep(ms, {});
    }
}

bool SleepUnlessAborted(std::int64_t ms)
{
    // The abort is tested before ms, so an aborted worker gets false even for 0 ms; ms 0 otherwise
    // gives true without touching the clock.
    if (IsDeviceThreadAborted()) {
        return false;
    }
    if (ms <= 0) {
        return true;
    }
    return Current().Sleep(ms, [] { return IsDeviceThreadAborted(); });
}

void SetClock(IClock *clock)
{
    ClockSlot().Set(clock);
}

} // namespace Device::Clock

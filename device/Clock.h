#pragma once

#include "platform/HookSlot.h"

#include <cstdint>
#include <functional>

// The device layer's time: a monotonic millisecond count and sleeps. Every
// wait of the device layer that is not a transport time-out goes through
// here, so that tests can run long pauses on a virtual clock.
namespace Device::Clock {

// What a clock must provide. Installed clocks are used from every thread.
class IClock
{
public:
    virtual ~IClock() = default;
    // Milliseconds on a monotonic scale with an arbitrary origin.
    virtual std::int64_t NowMs() = 0;
    // Sleeps for ms; `stop` (may be empty) is polled and ends the sleep early
    // when it answers true. Returns false when the sleep was ended early.
    virtual bool Sleep(std::int64_t ms, const std::function<bool()> &stop) = 0;
};

std::int64_t NowMs();
// Milliseconds since `startMs` (a NowMs() value); never negative.
std::int64_t ElapsedMs(std::int64_t startMs);
void Sleep(std::int64_t ms);
// Sleeps, but wakes early when the device worker is aborted; false then.
bool SleepUnlessAborted(std::int64_t ms);

// Replaces the clock (null: the system's steady clock again). The caller
// keeps ownership and must restore the default before the clock goes away.
void SetClock(IClock *clock);
HookSlot<IClock *> &ClockSlot();

} // namespace Device::Clock

#pragma once

#include "device/Clock.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace KvTest {

// A clock for the device layer on which sleeps take no real time: a sleep
// moves the clock forward at once and is noted. A stoppable sleep whose stop
// condition already holds ends at once without moving it. Installed for the
// object's lifetime.
class VirtualClock final : public Device::Clock::IClock
{
public:
    VirtualClock() = default;
    VirtualClock(const VirtualClock &) = delete;
    VirtualClock &operator=(const VirtualClock &) = delete;

    std::int64_t NowMs() override { return m_now.load(); }

    bool Sleep(std::int64_t ms, const std::function<bool()> &stop) override
    {
        if (stop && stop()) {
            return false;
        }
        m_now += ms;
        std::lock_guard lock(m_mutex);
        m_sleeps.push_back(ms);
        return true;
    }

    void Advance(std::int64_t ms) { m_now += ms; }

    std::vector<std::int64_t> Sleeps() const
    {
        std::lock_guard lock(m_mutex);
        return m_sleeps;
    }

private:
    std::atomic<std::int64_t> m_now{1'000'000};
    mutable std::mutex m_mutex;
    std::vector<std::int64_t> m_sleeps;
    HookSlot<IClock *>::Scoped m_installed = Device::Clock::ClockSlot().Override(this);
};

} // namespace KvTest

#pragma once

#include "device/Clock.h"

#include <cstdint>
#include <functional>

// The drivers' waits take no time under the fuzzer: a sleep only moves this
// clock on.
class InstantClock final : public Device::Clock::IClock
{
public:
    std::int64_t NowMs() override { return m_now; }
    bool Sleep(std::int64_t ms, const std::function<bool()> &) override
    {
        m_now += ms;
        return true;
    }

private:
    std::int64_t m_now = 0;
};

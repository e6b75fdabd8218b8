#pragma once

#include <condition_variable>
#include <mutex>

// An event that stays set until it is reset: every waiter is released while
// it is set. The program's threads wait on conditions of their own; the
// tests use this to hold a worker until they let it go.
class ManualResetEvent
{
public:
    explicit ManualResetEvent(bool initiallySet = false) : m_set(initiallySet) {}
    ManualResetEvent(const ManualResetEvent &) = delete;
    ManualResetEvent &operator=(const ManualResetEvent &) = delete;

    void Set();
    void Reset();
    bool IsSet() const;

    // Waits up to timeoutMs milliseconds (negative: without limit); true when
    // the event is set.
    bool Wait(int timeoutMs = -1) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    bool m_set;
};

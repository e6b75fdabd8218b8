/*
 * One flag under a mutex; waiters block on the condition variable and recheck the flag after every
 * wakeup.
 */
#include "platform/ManualResetEvent.h"

#include <chrono>

void ManualResetEvent::Set()
{
    {
        const std::lock_guard lock(m_mutex);
        m_set = true;
    }
    // Notified after unlocking, so woken waiters can take the mutex at once.
    m_cv.notify_all();
}

void ManualResetEvent::Reset()
{
    const std::lock_guard lock(m_mutex);
    m_set = false;
}

bool ManualResetEvent::IsSet() const
{
    const std::lock_guard lock(m_mutex);
    return m_set;
}

bool ManualResetEvent::Wait(int timeoutMs) const
{
    std::unique_lock lock(m_mutex);
    if (timeoutMs < 0) {
        m_cv.wait(lock, [this] { return m_set; });
        return true;
    }
    return m_cv.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_set; });
}

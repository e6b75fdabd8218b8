/*
 * A counting semaphore built on a mutex and a condition variable. A shared hold takes one unit,
 * and an exclusive hold takes every unit, one Acquire at a time. UnlockExclusive succeeds only
 * while no unit is free.
 */
#include "streams/SemaphoreLock.h"

// A unit count of 0 or less becomes 1, which makes a shared hold as exclusive as a writer's.
CSemaphoreLock::CSemaphoreLock(int units) : m_units(units > 0 ? units : 1), m_free(m_units) {}

bool CSemaphoreLock::Acquire(std::chrono::milliseconds limit, bool forever)
{
    std::unique_lock lock(m_mutex);
    if (forever) {
        m_cv.wait(lock, [this] { return m_free > 0; });
    } else if (!m_cv.wait_for(lock, limit, [this] { return m_free > 0; })) {
        return false;
    }
    --m_free;
    return true;
}

void CSemaphoreLock::Release(int count)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_free + count > m_units) {
            return; // releasing more than is held: refused, as a semaphore at its maximum would
        }
        m_free += count;
    }
    m_cv.notify_all();
}

bool CSemaphoreLock::LockShared()
{
    return Acquire({}, true);
}

bool CSemaphoreLock::UnlockShared()
{
    std::lock_guard lock(m_mutex);
    if (m_free >= m_units) {
        return false;
    }
    ++m_free;
    m_cv.notify_all();
    return true;
}

bool CSemaphoreLock::LockExclusive(bool waitForever)
{
    for (int taken = 0; taken < m_units; ++taken) {
        if (!Acquire(UnitWait, waitForever)) {
            // Units already taken are given back, so a failed exclusive attempt leaves nothing
            // held.
            Release(taken);
            return false;
        }
    }
    return true;
}

bool CSemaphoreLock::UnlockExclusive()
{
    std::lock_guard lock(m_mutex);
    if (m_free != 0) {
        return false;
    }
    m_free = m_units;
    m_cv.notify_all();
    return true;
}

int CSemaphoreLock::FreeUnits() const
{
    std::lock_guard lock(m_mutex);
    return m_free;
}

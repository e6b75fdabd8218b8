#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

// Many readers or one writer over N counting units: a reader holds one unit,
// a writer all of them. Not re-entrant and not writer-preferring; units are
// not owned by threads, so any thread may release them. A holder must never
// try to upgrade: with the timed exclusive form it gives up, with the
// unlimited form it waits for itself.
class CSemaphoreLock
{
public:
    explicit CSemaphoreLock(int units = 5);
    CSemaphoreLock(const CSemaphoreLock &) = delete;
    CSemaphoreLock &operator=(const CSemaphoreLock &) = delete;

    void Close() {}

    bool LockShared();
    bool UnlockShared();
    // Takes the units one after the other; without waitForever each wait is
    // limited to 250 ms and a failed wait gives back what was taken.
    bool LockExclusive(bool waitForever);
    bool UnlockExclusive();

    int Units() const { return m_units; }
    int FreeUnits() const;

    static constexpr std::chrono::milliseconds UnitWait{250};

private:
    bool Acquire(std::chrono::milliseconds limit, bool forever);
    void Release(int count);

    const int m_units;
    int m_free;
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
};

// Scoped shared hold, for readers of the data stores.
class CSharedLockGuard
{
public:
    explicit CSharedLockGuard(CSemaphoreLock &lock) : m_lock(lock) { m_lock.LockShared(); }
    ~CSharedLockGuard() { m_lock.UnlockShared(); }
    CSharedLockGuard(const CSharedLockGuard &) = delete;
    CSharedLockGuard &operator=(const CSharedLockGuard &) = delete;

private:
    CSemaphoreLock &m_lock;
};

// Scoped exclusive hold, for writers of the data stores; waits for every
// reader to leave.
class CExclusiveLockGuard
{
public:
    explicit CExclusiveLockGuard(CSemaphoreLock &lock) : m_lock(lock) { m_lock.LockExclusive(true); }
    ~CExclusiveLockGuard() { m_lock.UnlockExclusive(); }
    CExclusiveLockGuard(const CExclusiveLockGuard &) = delete;
    CExclusiveLockGuard &operator=(const CExclusiveLockGuard &) = delete;

private:
    CSemaphoreLock &m_lock;
};

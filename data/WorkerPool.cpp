#include "data/WorkerPool.h"

#include "platform/VectorState.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

class CPool
{
public:
    CPool()
    {
        // A few threads are enough to spread a load; more would only compete
        // for the memory bus and the allocator.
        constexpr unsigned MostThreads = 8;
        const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, MostThreads) - 1;
        for (unsigned t = 0; t < threads; ++t) {
            try {
                m_threads.emplace_back([this] { Serve(); });
            } catch (const std::system_error &) {
                break; // no more threads to be had: those started do the work
            }
        }
    }

    ~CPool()
    {
        {
            std::lock_guard guard(m_lock);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread &thread : m_threads) {
            thread.join();
        }
    }

    CPool(const CPool &) = delete;
    CPool &operator=(const CPool &) = delete;

    void ForEach(std::size_t count, const std::function<void(std::size_t)> &work)
    {
        std::lock_guard caller(m_callerLock);
        TJob job(work, count);
        {
            std::lock_guard guard(m_lock);
            m_job = &job;
            ++m_generation;
        }
        if (count > 1) {
            m_wake.notify_all();
        }
        Work(job);
        {
            // The job lives on this stack: no thread may still hold it.
            std::unique_lock guard(m_lock);
            m_job = nullptr;
            m_idle.wait(guard, [&] { return job.helpers == 0; });
        }
        if (job.failure) {
            std::rethrow_exception(job.failure);
        }
    }

private:
    struct TJob
    {
        TJob(const std::function<void(std::size_t)> &work, std::size_t count) : work(&work), count(count) {}

        const std::function<void(std::size_t)> *work;
        std::size_t count;
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::exception_ptr failure; // under m_lock
        int helpers = 0;            // threads inside the job, under m_lock
    };

    void Work(TJob &job)
    {
        for (std::size_t i = job.next++; i < job.count && !job.failed; i = job.next++) {
            try {
                // The pieces are numeric work; a previous piece or the
                // caller may have left the vector state dirty.
                CleanVectorState();
                (*job.work)(i);
            } catch (...) {
                std::lock_guard guard(m_lock);
                if (!job.failure) {
                    job.failure = std::current_exception();
                }
                job.failed = true;
            }
        }
    }

    void Serve()
    {
        std::uint64_t seen = 0;
        std::unique_lock guard(m_lock);
        for (;;) {
            m_wake.wait(guard, [&] { return m_stopping || (m_job != nullptr && m_generation != seen); });
            if (m_stopping) {
                return;
            }
            seen = m_generation;
            TJob &job = *m_job;
            ++job.helpers;
            guard.unlock();
            Work(job);
            guard.lock();
            if (--job.helpers == 0) {
                m_idle.notify_all();
            }
        }
    }

    std::mutex m_callerLock;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    TJob *m_job = nullptr;
    std::uint64_t m_generation = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace

namespace WorkerPool {

void ForEach(std::size_t count, const std::function<void(std::size_t)> &work)
{
    static CPool pool;
    pool.ForEach(count, work);
}

} // namespace WorkerPool

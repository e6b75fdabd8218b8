#include "data/WorkerPool.h"

#include "platform/VectorState.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

class CPool
{
public:
    // One caller's batch.
    struct TJob
    {
        std::deque<std::function<void()>> queued; // a batch's pieces not begun, under m_lock
        bool open = false;                        // a batch that may get more, under m_lock
        std::atomic<bool> failed{false};
        std::exception_ptr failure; // under m_lock
        int helpers = 0;            // threads inside the job, under m_lock
    };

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

    std::mutex &CallerLock() { return m_callerLock; }

    // A batch's threads come when pieces wait; none is woken now.
    void Begin(TJob &job)
    {
        std::lock_guard guard(m_lock);
        job.open = true;
        m_job = &job;
    }

    void Add(TJob &job, std::function<void()> piece)
    {
        bool wake = false;
        {
            std::lock_guard guard(m_lock);
            if (!job.open || job.failed) {
                return;
            }
            // A thread takes pieces as long as there are any; a sleeping
            // one is woken only when a few wait. Waking one costs the
            // caller a system call, on a virtual machine about as much as a
            // small series takes to evaluate.
            job.queued.push_back(std::move(piece));
            wake = m_sleeping > 0 && job.queued.size() >= WakeBacklog;
        }
        if (wake) {
            m_wake.notify_one();
        }
    }

    // The caller runs what no thread has begun, then waits for the rest.
    void Finish(TJob &job)
    {
        {
            std::unique_lock guard(m_lock);
            job.open = false;
            RunQueued(job, guard);
        }
        End(job);
    }

    void Cancel(TJob &job)
    {
        {
            std::lock_guard guard(m_lock);
            job.open = false;
            job.queued.clear();
        }
        End(job);
    }

private:
    static constexpr std::size_t WakeBacklog = 4;

    // The job lives on its caller's stack: no thread may still hold it.
    void End(TJob &job)
    {
        std::unique_lock guard(m_lock);
        m_job = nullptr;
        m_idle.wait(guard, [&] { return job.helpers == 0; });
    }

    // A piece is numeric work; a previous piece or the caller may have left
    // the vector state dirty.
    template <typename Piece>
    void Run(TJob &job, Piece &&piece)
    {
        try {
            CleanVectorState();
            piece();
        } catch (...) {
            std::lock_guard guard(m_lock);
            if (!job.failure) {
                job.failure = std::current_exception();
            }
            job.failed = true;
        }
    }

    // With m_lock held; returns when no piece waits or the batch failed.
    void RunQueued(TJob &job, std::unique_lock<std::mutex> &guard)
    {
        while (!job.failed && !job.queued.empty()) {
            std::function<void()> piece = std::move(job.queued.front());
            job.queued.pop_front();
            guard.unlock();
            Run(job, piece);
            piece = nullptr;
            guard.lock();
        }
    }

    // A batch with pieces waiting.
    bool HasWork() const { return m_job != nullptr && !m_job->queued.empty() && !m_job->failed; }

    void Serve()
    {
        std::unique_lock guard(m_lock);
        for (;;) {
            ++m_sleeping;
            m_wake.wait(guard, [&] { return m_stopping || HasWork(); });
            --m_sleeping;
            if (m_stopping) {
                return;
            }
            TJob &job = *m_job;
            ++job.helpers;
            RunQueued(job, guard);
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
    bool m_stopping = false;
    int m_sleeping = 0; // threads waiting for work, under m_lock
    std::vector<std::thread> m_threads;
};

CPool &Pool()
{
    static CPool pool;
    return pool;
}

} // namespace

namespace WorkerPool {

struct CBatch::TState
{
    std::unique_lock<std::mutex> caller{Pool().CallerLock()};
    CPool::TJob job;
    bool ended = false;
};

CBatch::CBatch() : m_state(std::make_unique<TState>())
{
    Pool().Begin(m_state->job);
}

CBatch::~CBatch()
{
    Cancel();
}

void CBatch::Add(std::function<void()> piece)
{
    if (!m_state->ended) {
        Pool().Add(m_state->job, std::move(piece));
    }
}

void CBatch::Wait()
{
    if (m_state->ended) {
        return;
    }
    m_state->ended = true;
    Pool().Finish(m_state->job);
    m_state->caller.unlock();
    if (m_state->job.failure) {
        std::rethrow_exception(m_state->job.failure);
    }
}

void CBatch::Cancel()
{
    if (m_state->ended) {
        return;
    }
    m_state->ended = true;
    Pool().Cancel(m_state->job);
    m_state->caller.unlock();
}

} // namespace WorkerPool

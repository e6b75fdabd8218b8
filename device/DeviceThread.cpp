#include "device/DeviceThread.h"

#include "device/Callback.h"
#include "device/DeviceSearch.h"
#include "device/ReconnectJob.h"
#include "device/UpdateJob.h"
#include "device/ZvDevice.h"
#include "platform/UiHooks.h"
#include "streams/IoStream.h"
#include "streams/TransportSettings.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

namespace Device {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStopWaitMs = 2000;
// How often a waiting abort cancels the job's stream again: a transfer that
// began after the first cancel must not hold the worker for its whole
// time-out.
constexpr int kCancelRepeatMs = 50;

struct Worker
{
    // Signals between the UI thread and the worker, under `mutex`.
    std::mutex mutex;
    std::condition_variable cv;
    bool quit = false;
    bool job = false;
    bool idle = false;
    bool ended = false;

    // Under DeviceLock(): set once the worker has been given up.
    bool stale = false;

    // Held while one of the job's callbacks runs, so that giving the worker
    // up waits for a callback in progress and no callback starts after it.
    std::mutex callbackMutex;

    // The stream the running job talks through, for a cancel from outside.
    std::mutex streamMutex;
    StreamIO::CIoStream *jobStream = nullptr;

    // Only the UI thread touches the handle.
    std::thread thread;

    void Signal(const std::function<void()> &change)
    {
        {
            std::lock_guard lock(mutex);
            change();
        }
        cv.notify_all();
    }

    bool WaitFor(int ms, bool (Worker::*state)() const)
    {
        std::unique_lock lock(mutex);
        return cv.wait_for(lock, std::chrono::milliseconds(ms), [&] { return (this->*state)(); });
    }
    bool IsIdleOrEnded() const { return idle || ended; }
    bool IsEnded() const { return ended; }

    bool HasEnded()
    {
        std::lock_guard lock(mutex);
        return ended;
    }

    void CancelJobStream()
    {
        std::lock_guard lock(streamMutex);
        if (jobStream) {
            jobStream->CancelIo();
        }
    }
};

// Process-wide state. Never destroyed: a stale worker may still be winding
// down while the process exits.
struct State
{
    std::deque<SJobEntry> queue;
    bool abort = false;
    std::shared_ptr<Worker> current;
    std::vector<std::shared_ptr<Worker>> stale;
    std::map<std::int32_t, JobRunner> runners{{JobSearch, &RunSearchJob},
                                              {JobUpdate, &RunUpdateJob},
                                              {JobUpdateWithOption, &RunUpdateJob},
                                              {JobReconnect, &RunReconnectJob}};
};

State &TheState()
{
    static State *state = new State;
    return *state;
}

thread_local Worker *t_worker = nullptr;

// Forwards a job's reports to its receiver until the worker is given up;
// from then on reports are dropped and found drivers deleted.
class CGuardedCallback final : public CCallback
{
public:
    CGuardedCallback(CCallback *target, Worker &worker) : m_target(target), m_worker(worker)
    {
        m_stepProgress = target->m_stepProgress;
    }

    void OnDeviceFound(CZvDevice *device) override
    {
        std::unique_ptr<CZvDevice> owned(device);
        std::lock_guard lock(m_worker.callbackMutex);
        if (IsGivenUp()) {
            return;
        }
        m_target->OnDeviceFound(owned.release());
    }
    void OnMessage(const QString &text) override
    {
        std::lock_guard lock(m_worker.callbackMutex);
        if (!IsGivenUp()) {
            m_target->OnMessage(text);
        }
    }
    void OnFinished(const QString &text, int code) override
    {
        std::lock_guard lock(m_worker.callbackMutex);
        if (!IsGivenUp()) {
            m_target->OnFinished(text, code);
        }
    }
    void OnProgress(int percent, int stage, int durationMs) override
    {
        std::lock_guard lock(m_worker.callbackMutex);
        if (!IsGivenUp()) {
            m_target->OnProgress(percent, stage, durationMs);
        }
    }

private:
    bool IsGivenUp() const
    {
        std::lock_guard lock(DeviceLock());
        return m_worker.stale;
    }

    CCallback *m_target;
    Worker &m_worker;
};

// Under the lock. Callbacks of discarded jobs hear nothing; a device named
// by one is brought back to its operating mode.
void DiscardQueueLocked(State &state)
{
    while (!state.queue.empty()) {
        const SJobEntry entry = state.queue.front();
        state.queue.pop_front();
        if (entry.device) {
            entry.device->RecoverConnection();
        }
    }
}

void RunJob(const SJobEntry &entry, Worker &worker)
{
    JobRunner runner;
    {
        std::lock_guard lock(DeviceLock());
        const auto &runners = TheState().runners;
        const auto found = runners.find(entry.type);
        if (found != runners.end()) {
            runner = found->second;
        }
    }
    if (!runner) {
        return;
    }
    SJobEntry job = entry;
    std::unique_ptr<CGuardedCallback> guard;
    if (entry.callback) {
        guard = std::make_unique<CGuardedCallback>(entry.callback, worker);
        job.callback = guard.get();
    }
    runner(job);
    SetJobStream(nullptr);
}

// The worker's loop; returns when it quits, is given up, or a job threw.
void RunWorker(Worker &worker)
{
    State &state = TheState();
    for (;;) {
        {
            std::lock_guard lock(DeviceLock());
            if (worker.stale) {
                return;
            }
            state.abort = false;
        }
        {
            std::unique_lock lock(worker.mutex);
            worker.idle = true;
            worker.cv.notify_all();
            worker.cv.wait(lock, [&] { return worker.quit || worker.job; });
            worker.idle = false;
            if (worker.quit) {
                return;
            }
            worker.job = false;
        }
        std::size_t length = 0;
        {
            std::lock_guard lock(DeviceLock());
            length = state.queue.size();
        }
        while (length > 0) {
            SJobEntry entry;
            {
                std::lock_guard lock(DeviceLock());
                if (worker.stale) {
                    return;
                }
                if (IsDeviceThreadAborted()) {
                    DiscardQueueLocked(state);
                    break;
                }
                if (state.queue.empty()) {
                    break;
                }
                entry = state.queue.front();
                state.queue.pop_front();
            }
            try {
                RunJob(entry, worker);
            } catch (...) {
                SetJobStream(nullptr);
                ReportError(ErrorKindFatal, QStringLiteral("Unhandled exception in Device Thread."));
                return;
            }
            {
                std::lock_guard wake(worker.mutex);
                if (worker.quit) {
                    return; // what is still queued stays for the next worker
                }
            }
            std::lock_guard lock(DeviceLock());
            if (worker.stale) {
                return;
            }
            if (state.abort) {
                DiscardQueueLocked(state);
                length = 0;
            } else {
                length = state.queue.size();
            }
        }
    }
}

void WorkerMain(const std::shared_ptr<Worker> &worker)
{
    t_worker = worker.get();
    RunWorker(*worker);
    worker->Signal([&] {
        worker->ended = true;
        worker->idle = false;
    });
    t_worker = nullptr;
}

// With the lock held: a new worker becomes the current one.
bool StartWorkerLocked(State &state)
{
    static std::once_flag hookOnce;
    std::call_once(hookOnce, [] {
        // A socket being opened by a job gives up when the job is aborted;
        // connections opened elsewhere are not the worker's to abort.
        StreamIO::SetConnectAbortHook([] { return IsDeviceWorkerThread() && IsDeviceThreadAborted(); });
    });
    auto worker = std::make_shared<Worker>();
    try {
        worker->thread = std::thread([worker] { WorkerMain(worker); });
    } catch (const std::system_error &) {
        return false;
    }
    state.current = std::move(worker);
    return true;
}

// With the lock held: forgets a current worker that has ended.
void ReapEndedLocked(State &state)
{
    if (state.current && state.current->HasEnded()) {
        if (state.current->thread.joinable()) {
            state.current->thread.join();
        }
        state.current.reset();
    }
}

// Gives a worker up: no callback of it runs from now on, it takes no
// further job, and its job sees itself aborted.
void GiveUp(const std::shared_ptr<Worker> &worker)
{
    {
        std::lock_guard callbacks(worker->callbackMutex);
        std::lock_guard lock(DeviceLock());
        worker->stale = true;
        State &state = TheState();
        if (state.current == worker) {
            state.current.reset();
        }
        state.stale.push_back(worker);
    }
    worker->Signal([&] { worker->quit = true; });
    worker->CancelJobStream();
    if (worker->thread.joinable()) {
        worker->thread.detach();
    }
}

std::shared_ptr<Worker> CurrentWorker()
{
    std::lock_guard lock(DeviceLock());
    return TheState().current;
}

} // namespace

std::recursive_mutex &DeviceLock()
{
    static auto *lock = new std::recursive_mutex;
    return *lock;
}

bool IsDeviceThreadAborted(std::uint32_t)
{
    std::lock_guard guard(DeviceLock());
    return TheState().abort || (t_worker && t_worker->stale);
}

void ClearDeviceThreadAbort()
{
    std::lock_guard guard(DeviceLock());
    TheState().abort = false;
}

bool AbortDeviceThread(std::uint32_t waitMs)
{
    std::shared_ptr<Worker> worker;
    {
        std::lock_guard guard(DeviceLock());
        TheState().abort = true;
        worker = TheState().current;
    }
    if (!worker) {
        return true;
    }
    worker->CancelJobStream();
    if (waitMs == 0) {
        return true;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            break;
        }
        if (worker->WaitFor(int(std::min<long long>(left, kCancelRepeatMs)), &Worker::IsIdleOrEnded)) {
            return true;
        }
        worker->CancelJobStream();
    }
    GiveUp(worker);
    return false;
}

bool StartDeviceThread()
{
    std::lock_guard guard(DeviceLock());
    State &state = TheState();
    ReapEndedLocked(state);
    if (state.current) {
        return true;
    }
    state.queue.clear();
    return StartWorkerLocked(state);
}

bool StopDeviceThread()
{
    const std::shared_ptr<Worker> worker = CurrentWorker();
    if (!worker) {
        return true;
    }
    worker->Signal([&] { worker->quit = true; });
    if (worker->WaitFor(kStopWaitMs, &Worker::IsEnded)) {
        worker->thread.join();
        std::lock_guard guard(DeviceLock());
        if (TheState().current == worker) {
            TheState().current.reset();
        }
        return true;
    }
    GiveUp(worker);
    return false;
}

bool StartDeviceSearch(CCallback *callback, const SSearchParams *params)
{
    if (!callback || !params) {
        return false;
    }
    SJobEntry entry;
    entry.type = params->delayMs >= 1 ? JobReconnect : JobSearch;
    entry.callback = callback;
    entry.params = *params;
    return QueueDeviceJob(entry);
}

bool QueueDeviceJob(const SJobEntry &entry)
{
    std::shared_ptr<Worker> worker;
    {
        std::lock_guard guard(DeviceLock());
        State &state = TheState();
        ReapEndedLocked(state);
        if (!state.current && !StartWorkerLocked(state)) {
            return false;
        }
        state.queue.push_back(entry);
        worker = state.current;
    }
    worker->Signal([&] {
        worker->job = true;
        worker->idle = false; // busy from now on, as far as an abort can tell
    });
    return true;
}

bool IsDeviceThreadAlive()
{
    const std::shared_ptr<Worker> worker = CurrentWorker();
    return worker && !worker->HasEnded();
}

bool IsDeviceThreadIdle()
{
    const std::shared_ptr<Worker> worker = CurrentWorker();
    if (!worker) {
        return false;
    }
    std::lock_guard lock(worker->mutex);
    return worker->idle;
}

void SetJobRunner(std::int32_t type, JobRunner runner)
{
    std::lock_guard guard(DeviceLock());
    auto &runners = TheState().runners;
    if (runner) {
        runners[type] = std::move(runner);
    } else {
        runners.erase(type);
    }
}

void SetJobStream(StreamIO::CIoStream *stream)
{
    if (!t_worker) {
        return;
    }
    std::lock_guard lock(t_worker->streamMutex);
    t_worker->jobStream = stream;
}

bool IsDeviceWorkerThread()
{
    return t_worker != nullptr;
}

bool WaitForStaleDeviceThreads(int timeoutMs)
{
    std::vector<std::shared_ptr<Worker>> stale;
    {
        std::lock_guard guard(DeviceLock());
        stale = TheState().stale;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    bool allEnded = true;
    for (const auto &worker : stale) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (!worker->WaitFor(int(std::max<long long>(left, 0)), &Worker::IsEnded)) {
            allEnded = false;
        }
    }
    std::lock_guard guard(DeviceLock());
    auto &list = TheState().stale;
    std::erase_if(list, [](const std::shared_ptr<Worker> &worker) { return worker->HasEnded(); });
    return allEnded && list.empty();
}

int QueuedDeviceJobs()
{
    std::lock_guard guard(DeviceLock());
    return int(TheState().queue.size());
}

} // namespace Device

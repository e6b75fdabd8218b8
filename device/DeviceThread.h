#pragma once

#include "device/DeviceJob.h"

#include <cstdint>
#include <functional>
#include <mutex>

namespace StreamIO {
class CIoStream;
}

// The device worker: one thread that runs queued device jobs (searches,
// reconnects and firmware updates) and
// reports through each job's CCallback.
//
// No thread is ever killed. An abort raises a flag that every long device
// operation polls and cancels the running job's stream from the calling
// thread; the job winds down by itself and the worker closes and deletes its
// own streams. A worker that does not stop within the wait it is given is
// left "stale": it finishes on its own, its callbacks are dropped, it takes
// no further job, and the next search starts a fresh worker.
//
// Start, stop, abort and queueing belong to the UI thread; the abort test
// may be called from any thread.
namespace Device {

// The device lock: recursive, because the worker reads the abort flag through
// a nested acquisition while it already holds the lock. It guards the queue
// and the abort flag and is never held while a job runs.
std::recursive_mutex &DeviceLock();

// The cancel test of every long device operation and the cancel hook of the
// command object; the argument is ignored (the hook's form; callers pass 0).
// On a stale worker it always answers true.
bool IsDeviceThreadAborted(std::uint32_t unused = 0);

// Lowers the abort flag. A flag raised while the worker is idle stays raised
// and discards the next job, so whoever queues a search after an abort
// lowers it first.
void ClearDeviceThreadAbort();

// Raises the abort flag and cancels the running job's stream. With a wait,
// gives the worker that long to go idle (cancelling again as it waits): true
// when it did or no worker runs; false when it did not, and the worker is
// then left stale. With no wait it only raises the flag and cancels.
bool AbortDeviceThread(std::uint32_t waitMs);

// Starts the worker when none runs; true when one runs afterwards. Jobs left
// queued by an earlier worker are dropped when a new one starts here.
bool StartDeviceThread();

// Asks the worker to quit (the running job is not interrupted; queued jobs
// stay queued) and waits up to 2000 ms for it to end. True when it ended or
// none ran; false when it was left stale (its job is then cancelled).
bool StopDeviceThread();

// Queues a search (a reconnect when params->delayMs >= 1) for the callback.
// A worker that is not running (never started, failed to start, or ended by
// an escaped exception) is started fresh first, so a search is never queued
// for a worker that cannot run it. False for null arguments or when no
// worker can be started.
bool StartDeviceSearch(CCallback *callback, const SSearchParams *params);
// Queues a job as it stands (an update job names its device and package),
// starting a worker as StartDeviceSearch does. A discarded job that names a
// device has that device's connection recovered. False when no worker can
// be started.
bool QueueDeviceJob(const SJobEntry &entry);

// True while a worker thread runs (idle or busy); false after it ended or
// was left stale, or before the first start.
bool IsDeviceThreadAlive();

// True while a worker runs and waits for work.
bool IsDeviceThreadIdle();

// Runs one job on the worker thread. Runners report only through the
// entry's callback; an exception that escapes one ends the worker.
using JobRunner = std::function<void(const SJobEntry &job)>;
// Installs the runner of a job type (an empty function removes it). Jobs of
// a type without a runner are taken from the queue and dropped. The search,
// update and reconnect runners are installed from the start.
void SetJobRunner(std::int32_t type, JobRunner runner);

// The stream the running job is talking through, so that an abort can cancel
// a transfer in progress. A job sets it before it uses a stream and clears it
// (null) before it deletes the stream or hands it away. Outside the worker
// thread it does nothing.
void SetJobStream(StreamIO::CIoStream *stream);

// Sets the job stream for one scope and clears it at the end.
class CJobStreamScope
{
public:
    explicit CJobStreamScope(StreamIO::CIoStream *stream) { SetJobStream(stream); }
    ~CJobStreamScope() { SetJobStream(nullptr); }
    CJobStreamScope(const CJobStreamScope &) = delete;
    CJobStreamScope &operator=(const CJobStreamScope &) = delete;
};

// True on a worker thread (current or stale).
bool IsDeviceWorkerThread();

// Waits up to timeoutMs for every stale worker to end; true when none is
// left. For orderly shut-down in tests; the application leaves stale workers
// to the process exit.
bool WaitForStaleDeviceThreads(int timeoutMs);

// The number of jobs waiting in the queue.
int QueuedDeviceJobs();

} // namespace Device

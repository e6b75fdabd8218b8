#pragma once

#include <cstdint>
#include <mutex>

// The device worker's shared state that drivers and commands use: the abort
// flag and the lock that guards it (and, with the worker, the job queue).
namespace Device {

// The device lock: recursive, because the worker reads the abort flag through
// a nested acquisition while it already holds the lock.
std::recursive_mutex &DeviceLock();

// The cancel test of every long device operation and the cancel hook of the
// command object; the argument is ignored (the hook's form; callers pass 0).
bool IsDeviceThreadAborted(std::uint32_t unused = 0);

// Lowers the abort flag.
void ClearDeviceThreadAbort();

// Raises the abort flag. With a non-zero wait the worker is given that long
// to go idle; the worker itself lives in its own unit.
void AbortDeviceThread(std::uint32_t waitMs);

} // namespace Device

#include "device/DeviceThread.h"

namespace Device {

namespace {
bool g_abort = false; // only under DeviceLock()
}

std::recursive_mutex &DeviceLock()
{
    static std::recursive_mutex lock;
    return lock;
}

bool IsDeviceThreadAborted(std::uint32_t)
{
    std::lock_guard guard(DeviceLock());
    return g_abort;
}

void ClearDeviceThreadAbort()
{
    std::lock_guard guard(DeviceLock());
    g_abort = false;
}

void AbortDeviceThread(std::uint32_t)
{
    std::lock_guard guard(DeviceLock());
    g_abort = true;
}

} // namespace Device

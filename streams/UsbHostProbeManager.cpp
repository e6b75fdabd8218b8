/*
 * Keeps the process's probe events and the table of shared probe handles. The events are three
 * in-process manual-reset flags behind one mutex and condition variable; they are set and reset by
 * name and waited on by WaitForEvent. The table holds one entry per path with an open handle and
 * per-kind counts. AcquireDevice opens the handle for the first channel, FindDevice lets a channel
 * check that its handle is still the current one, and ReleaseDevice drops the entry once neither
 * kind holds it. g_managerExists lets NotifyProbeManagerShutdown set the close event only while
 * the manager is alive.
 */
#include "streams/UsbHostProbeManager.h"

#include "platform/FileException.h"
#include "streams/TransportSettings.h"

#include <chrono>
#include <condition_variable>

namespace StreamIO {

namespace {

// The three manual-reset events, in-process.
struct ProbeEvents
{
    std::mutex mutex;
    std::condition_variable changed;
    bool close = false;
    bool attach = false;
    bool detach = false;

    // Maps an event name to its flag by exact, case-sensitive match. Any other name gives null, so
    // Set and Reset ignore it.
    bool *Flag(const QString &name)
    {
        if (name == QLatin1String("ZuvCloseEvent")) {
            return &close;
        }
        if (name == QLatin1String("HidZuv-Attach")) {
            return &attach;
        }
        if (name == QLatin1String("HidZuv-Detach")) {
            return &detach;
        }
        return nullptr;
    }
};

ProbeEvents &Events()
{
    // A function-local static, built on first use under thread-safe static initialisation.
    static ProbeEvents events;
    return events;
}

std::atomic<bool> g_managerExists{false};

} // namespace

std::uint32_t EnumHidProbes(QStringList &paths)
{
    paths.clear();
    return GetHidBackend().List(HidProbeVendorId(), paths);
}

void SetProbeEvent(const QString &name)
{
    ProbeEvents &events = Events();
    std::lock_guard lock(events.mutex);
    if (bool *flag = events.Flag(name)) {
        *flag = true;
        // Every waiter is woken. The flag stays set until it is reset, so later waits also return
        // at once.
        events.changed.notify_all();
    }
}

void ResetProbeEvent(const QString &name)
{
    ProbeEvents &events = Events();
    std::lock_guard lock(events.mutex);
    if (bool *flag = events.Flag(name)) {
        *flag = false;
    }
}

void NotifyProbeManagerShutdown()
{
    if (g_managerExists) {
        SetProbeEvent(QStringLiteral("ZuvCloseEvent"));
    }
}

CUsbHostProbeManager &GetUsbHostProbeManager()
{
    static CUsbHostProbeManager manager;
    return manager;
}

CUsbHostProbeManager::CUsbHostProbeManager()
{
    ProbeEvents &events = Events();
    {
        std::lock_guard lock(events.mutex);
        // All three flags are cleared here, so events set before the manager existed are lost.
        events.close = false;
        events.attach = false;
        events.detach = false;
    }
    g_managerExists = true;
}

CUsbHostProbeManager::~CUsbHostProbeManager()
{
    g_managerExists = false;
}

std::uint32_t CUsbHostProbeManager::WaitForEvent(std::uint32_t &value, int ms)
{
    value = 0;
    ProbeEvents &events = Events();
    // Counted before the lock is taken, so concurrent waiters count each other when deciding
    // whether to reset.
    ++m_waiters;
    std::unique_lock lock(events.mutex);
    auto any = [&events] { return events.close || events.attach || events.detach; };
    if (ms < 0) {
        events.changed.wait(lock, any);
    } else {
        // When ms passes with no flag set, the predicate is still false and the answer falls
        // through to ProbeEventNone; ms < 0 waits without limit.
        events.changed.wait_for(lock, std::chrono::milliseconds(ms), any);
    }
    std::uint32_t answer = ProbeEventNone;
    const bool alone = m_waiters.load() == 1;
    // Close wins over attach and detach and is never reset here. Attach and detach are reset only
    // by a lone waiter, so with two waiters they stay set.
    if (events.close) {
        answer = ProbeEventClose;
    } else if (events.attach) {
        answer = ProbeEventAttach;
        if (alone) {
            events.attach = false;
        }
    } else if (events.detach) {
        answer = ProbeEventDetach;
        if (alone) {
            events.detach = false;
        }
    }
    --m_waiters;
    return answer;
}

std::shared_ptr<IHidDevice> CUsbHostProbeManager::FindDevice(const QString &path, int kind, unsigned &index)
{
    std::lock_guard lock(m_lock);
    // Marks that no entry was found. An entry that is found but has no channel of this kind still
    // sets index, yet the call returns null.
    index = 0xFFFF;
    for (std::size_t i = 0; i < m_devices.size(); ++i) {
        const SDeviceData &entry = m_devices[i];
        if (entry.path != path || !entry.device) {
            continue;
        }
        index = static_cast<unsigned>(i);
        const int count = kind == Control ? entry.controlCount : entry.dataCount;
        return count != 0 ? entry.device : nullptr;
    }
    return nullptr;
}

std::uint32_t CUsbHostProbeManager::AcquireDevice(const QString &path, int kind, std::shared_ptr<IHidDevice> &device)
{
    std::lock_guard lock(m_lock);
    SDeviceData *entry = nullptr;
    for (SDeviceData &e : m_devices) {
        if (e.path == path && e.device) {
            entry = &e;
            break;
        }
    }
    // Each kind is held by at most one channel at a time; a second acquire of the same kind is
    // refused with NotSupported.
    if (entry && (kind == Control ? entry->controlCount : entry->dataCount) != 0) {
        return FileException::NotSupported;
    }
    if (!entry) {
        std::uint32_t error = 0;
        std::unique_ptr<IHidDevice> opened = GetHidBackend().Open(path, error);
        if (!opened) {
            throw FileException(error != 0 ? error : std::uint32_t(FileException::FileNotFound), path);
        }
        // A new entry starts with both counts at 0 and the newly opened handle.
        m_devices.push_back({path, std::move(opened), 0, 0});
        entry = &m_devices.back();
    }
    (kind == Control ? entry->controlCount : entry->dataCount) = 1;
    device = entry->device;
    return 0;
}

void CUsbHostProbeManager::ReleaseDevice(const QString &path, int kind)
{
    std::lock_guard lock(m_lock);
    for (auto it = m_devices.begin(); it != m_devices.end(); ++it) {
        if (it->path != path || !it->device) {
            continue;
        }
        int &count = kind == Control ? it->controlCount : it->dataCount;
        if (count != 0) {
            --count;
        }
        if (it->controlCount == 0 && it->dataCount == 0) {
            // Erasing drops the table's reference. Channels still holding the shared_ptr keep the
            // device object until they reset it.
            m_devices.erase(it);
        }
        return;
    }
}

std::size_t CUsbHostProbeManager::DeviceCount() const
{
    std::lock_guard lock(m_lock);
    return m_devices.size();
}

} // namespace StreamIO

#pragma once

#include "streams/HidBackend.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace StreamIO {

// Empties paths and lists the present HID probes: devices of the maker's
// vendor id (a setting, see TransportSettings.h); 0 or a Win32 error.
std::uint32_t EnumHidProbes(QStringList &paths);

// Answers of CUsbHostProbeManager::WaitForEvent.
enum : std::uint32_t {
    ProbeEventNone = 1,
    ProbeEventAttach = 2,
    ProbeEventDetach = 4,
    ProbeEventClose = 8,
};

// The probe events of the process, by name: "ZuvCloseEvent",
// "HidZuv-Attach" and "HidZuv-Detach" (manual-reset; unknown names are
// ignored). The stream layer sets the close event at shut-down; the other two
// are for whoever watches probes come and go.
void SetProbeEvent(const QString &name);
void ResetProbeEvent(const QString &name);

// Sets "ZuvCloseEvent" when the manager exists, releasing the channels that
// wait for probe events; called by ShutdownStreamIO.
void NotifyProbeManagerShutdown();

// The one owner of the probes' device handles: the control and the data
// channel of a probe share one handle, opened with the first channel and
// closed with the last.
class CUsbHostProbeManager
{
public:
    enum Kind { Control = 1, Data = 2 };

    struct SDeviceData
    {
        QString path;
        std::shared_ptr<IHidDevice> device;
        int controlCount = 0;
        int dataCount = 0;
    };

    CUsbHostProbeManager();
    virtual ~CUsbHostProbeManager();
    CUsbHostProbeManager(const CUsbHostProbeManager &) = delete;
    CUsbHostProbeManager &operator=(const CUsbHostProbeManager &) = delete;

    // Waits up to ms for a probe event: ProbeEventClose, ProbeEventAttach or
    // ProbeEventDetach (the last two reset when this is the only waiter), or
    // ProbeEventNone. value is always 0.
    virtual std::uint32_t WaitForEvent(std::uint32_t &value, int ms);
    // The handle of path when a channel of kind has it open, else null;
    // index is the entry's (0xFFFF when path has none).
    virtual std::shared_ptr<IHidDevice> FindDevice(const QString &path, int kind, unsigned &index);
    // 0 with the handle, 50 when a channel of kind is open already; a device
    // that cannot be opened throws its error with the path.
    virtual std::uint32_t AcquireDevice(const QString &path, int kind, std::shared_ptr<IHidDevice> &device);
    // The channel of kind is gone; the last one closes the handle.
    virtual void ReleaseDevice(const QString &path, int kind);

    std::size_t DeviceCount() const;

private:
    mutable std::mutex m_lock;
    std::vector<SDeviceData> m_devices;
    std::atomic<int> m_waiters{0};
};

// The process's manager, made on first use (thread-safe).
CUsbHostProbeManager &GetUsbHostProbeManager();

} // namespace StreamIO

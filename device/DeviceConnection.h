#pragma once

#include "device/DeviceTypes.h"
#include "platform/HookSlot.h"
#include "resources/StringIds.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace Device {
class CZvDevice;
}

// The connection wizard as the device connection drives it. The widget
// sheet implements it; tests script it.
class IDeviceWizard
{
public:
    // DoModal's result when the user finished with an instrument chosen.
    static constexpr int FinishId = 12325;

    virtual ~IDeviceWizard() = default;
    virtual bool LoadSettings(const QString &key) = 0;
    virtual bool SaveSettings(const QString &key) = 0;
    virtual void SetDeviceType(Device::NTypes type) = 0;
    virtual void SetExpress(bool on) = 0;
    // FinishId, or 2 when cancelled.
    virtual int DoModal() = 0;
    // After FinishId: the chosen instrument's driver, attached and
    // identified; the wizard no longer holds it.
    virtual std::unique_ptr<Device::CZvDevice> TakeDevice() = 0;
};

// (caption string id, mode, login requirements) -> a wizard, or null.
using DeviceWizardFactory =
    std::function<std::unique_ptr<IDeviceWizard>(StringId captionId, int mode, std::uint16_t loginRequirements)>;
// Installs the factory; an empty function removes it (no wizard: Connect
// finds nothing).
void SetDeviceWizardFactory(DeviceWizardFactory factory);
HookSlot<DeviceWizardFactory> &DeviceWizardSlot();

// The firmware check a new connection starts (it comes with the update
// checks); it runs on its own thread and reads only what Start hands it.
class IFirmwareUpdateCheck
{
public:
    virtual ~IFirmwareUpdateCheck() = default;
    virtual void Start(Device::CZvDevice *device, unsigned appMessage, unsigned osMessage, int flags) = 0;
};

// (notify window, registry key) -> a checker, or null for none.
using FirmwareCheckFactory =
    std::function<std::unique_ptr<IFirmwareUpdateCheck>(QObject *notifyWindow, const QString &registryKey)>;
void SetFirmwareCheckFactory(FirmwareCheckFactory factory);
HookSlot<FirmwareCheckFactory> &FirmwareCheckSlot();

// The one instrument the program is connected to, with its firmware check.
// UI thread only: the driver it holds is used by no other thread at the
// same time (a caller may lend it to one while the UI thread waits).
class CDeviceConnection
{
public:
    // Runs the instrument calls that follow the wizard; false when the user
    // cancelled them. The UI thread's caller runs them off that thread
    // under a progress window, since a silent instrument holds each a while.
    using IntroductionRunner = std::function<bool(const std::function<void()> &introduce)>;

    static constexpr StringId WizardCaptionId = IdsSelectConnectDevice;
    static constexpr int WizardMode = 2;
    static constexpr int LockTimeoutMs = 60000;

    CDeviceConnection();
    virtual ~CDeviceConnection();
    CDeviceConnection(const CDeviceConnection &) = delete;
    CDeviceConnection &operator=(const CDeviceConnection &) = delete;

    // Where the firmware check reports: the main window and its two messages.
    void Init(QObject *notifyWindow, unsigned appMessage, unsigned osMessage);

    // Keeps the held instrument (trusted, or after it answered again), or
    // runs the wizard for the program's own instrument and keeps the one
    // chosen, starting the firmware check for it (through `run` when given;
    // a cancel there drops the instrument). True when an instrument is held
    // afterwards.
    bool Connect(bool trustOpen, const IntroductionRunner &run = {});
    // Asks the held instrument who it is; when it does not answer, releases
    // and drops it. The firmware check stays.
    bool Verify();
    // Renews the instrument's remote lock; false without an instrument.
    bool KeepAlive();
    // Releases the lock, drops the instrument and the firmware check.
    void Disconnect();

    Device::CZvDevice *GetDevice() const { return m_device.get(); }
    // The instrument's application version is above 2.2.0.0: files are read
    // with "REQF" and UTF-8 paths.
    bool IsNewFirmware() const { return m_newFirmware; }
    bool HasFirmwareCheck() const { return m_firmwareCheck != nullptr; }

private:
    std::unique_ptr<Device::CZvDevice> m_device;
    std::unique_ptr<IFirmwareUpdateCheck> m_firmwareCheck;
    QObject *m_notifyWindow = nullptr;
    unsigned m_appMessage = 0;
    unsigned m_osMessage = 0;
    bool m_newFirmware = false;
};

// The process-wide connection; it lives until the process ends.
extern CDeviceConnection &DeviceConnection;

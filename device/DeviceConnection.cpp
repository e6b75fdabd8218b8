/*
 * Keeps the one connected instrument driver together with its firmware check. The wizard and the
 * firmware checker are both obtained from replaceable factories in hook slots, whose defaults
 * yield none. Connect first tries to keep the held driver. Otherwise it runs the wizard, takes the
 * chosen driver, then starts the check and identifies the instrument, either directly or through
 * the caller's runner. Verify, KeepAlive and Disconnect act on the held driver and set or clear
 * the remote lock.
 */
#include "device/DeviceConnection.h"

#include "device/ConnWizardSettings.h"
#include "device/DeviceRecords.h"
#include "device/ZvDevice.h"
#include "streams/Version.h"

namespace {

// Versions above this read files with "REQF" and UTF-8 paths.
const CVersion kLastOldFirmware = CVersion::FromParts(2, 2, 0, 0);

} // namespace

HookSlot<DeviceWizardFactory> &DeviceWizardSlot()
{
    // Allocated and never freed, so the slot outlives static destruction. The default factory
    // returns null, which makes Connect return false.
    static auto *slot = new HookSlot<DeviceWizardFactory>(
        [](StringId, int, std::uint16_t) { return std::unique_ptr<IDeviceWizard>(); });
    return *slot;
}

HookSlot<FirmwareCheckFactory> &FirmwareCheckSlot()
{
    static auto *slot = new HookSlot<FirmwareCheckFactory>(
        [](QObject *, const QString &) { return std::unique_ptr<IFirmwareUpdateCheck>(); });
    return *slot;
}

void SetDeviceWizardFactory(DeviceWizardFactory factory)
{
    DeviceWizardSlot().Set(std::move(factory));
}

void SetFirmwareCheckFactory(FirmwareCheckFactory factory)
{
    FirmwareCheckSlot().Set(std::move(factory));
}

// Allocated on the heap and never deleted, so it stays usable until the process ends.
CDeviceConnection &DeviceConnection = *new CDeviceConnection;

CDeviceConnection::CDeviceConnection() = default;

CDeviceConnection::~CDeviceConnection() = default;

void CDeviceConnection::Init(QObject *notifyWindow, unsigned appMessage, unsigned osMessage)
{
    m_notifyWindow = notifyWindow;
    m_appMessage = appMessage;
    m_osMessage = osMessage;
}

bool CDeviceConnection::Connect(bool trustOpen, const IntroductionRunner &run)
{
    if (m_device) {
        if (trustOpen) {
            return true;
        }
        // A failed Verify has already dropped the driver. Disconnect then also drops the firmware
        // check and the version flag, so the new instrument gets a fresh check.
        if (!Verify()) {
            Disconnect();
        }
        if (m_device) {
            return true;
        }
    }
    std::unique_ptr<IDeviceWizard> wizard = DeviceWizardSlot().Call(WizardCaptionId, WizardMode, std::uint16_t(0));
    if (!wizard) {
        return false;
    }
    const QString &key = Device::CConnWizardSettings::Key;
    // The settings are loaded before the wizard is narrowed to the program's own instrument type,
    // so the stored type does not override it.
    wizard->LoadSettings(key);
    wizard->SetDeviceType(Device::DevPlatform);
    wizard->SetExpress(false);
    const int result = wizard->DoModal();
    // Saved before the result is examined, so a cancelled run still keeps what the user entered.
    wizard->SaveSettings(key);
    if (result != IDeviceWizard::FinishId) {
        return false;
    }
    m_device = wizard->TakeDevice();
    // The wizard is destroyed before the introduction, which may run on another thread.
    wizard.reset();
    if (!m_device) {
        return false;
    }
    // A check that survived an earlier connection is neither replaced nor started again.
    const bool startCheck = !m_firmwareCheck;
    if (startCheck) {
        m_firmwareCheck = FirmwareCheckSlot().Call(m_notifyWindow, QString());
    }
    // The check's start and the identification ask the instrument.
    const auto introduce = [this, startCheck] {
        if (startCheck && m_firmwareCheck) {
            m_firmwareCheck->Start(m_device.get(), m_appMessage, m_osMessage, 0);
        }
        TDeviceIdent ident;
        if (m_device->Identify(ident)) {
            m_newFirmware = CVersion(ident.appVersion) > kLastOldFirmware;
        }
    };
    if (!run) {
        introduce();
    } else if (!run(introduce)) {
        // The cancel also drops a firmware check started just now.
        Disconnect();
        return false;
    }
    return true;
}

bool CDeviceConnection::Verify()
{
    if (!m_device) {
        return false;
    }
    TDeviceIdent ident;
    if (m_device->Identify(ident)) {
        return true;
    }
    // The remote lock is released before the driver is dropped.
    m_device->SetRemoteMode(false, 0);
    m_device.reset();
    return false;
}

bool CDeviceConnection::KeepAlive()
{
    // Each call renews the lock for LockTimeoutMs (60 s), so it must come again within that time.
    return m_device && m_device->SetRemoteMode(true, LockTimeoutMs);
}

void CDeviceConnection::Disconnect()
{
    if (m_device) {
        m_device->SetRemoteMode(false, 0);
        m_device.reset();
    }
    m_firmwareCheck.reset();
    m_newFirmware = false;
}

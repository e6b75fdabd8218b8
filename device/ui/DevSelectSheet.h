#pragma once

#include "device/ConnWizardSettings.h"
#include "device/DeviceConnection.h"
#include "device/DeviceTypes.h"

#include <QString>
#include <QWizard>

#include <cstdint>
#include <memory>

namespace Device {
class CZvDevice;
}

class CPortSelectPage;
class CDevFoundPage;

// The connection wizard: the user says how the instrument is connected,
// the search runs on the device worker, and the user picks the instrument
// found. The application uses mode 2, whose pages are the interface page
// and the result page; the opening and device-type pages of modes 0 and 1
// belong to the upgrade tool and are not built here. Its settings live
// under a registry key the caller names.
class CDevSelectSheet : public QWizard, public IDeviceWizard
{
public:
    enum PageId { PagePort = 0, PageFound = 1 };

    CDevSelectSheet(unsigned captionId, QWidget *parent, int mode, std::uint16_t loginRequirements);
    ~CDevSelectSheet() override;

    bool LoadSettings(const QString &key) override;
    bool SaveSettings(const QString &key) override;
    void SetDeviceType(Device::NTypes type) override;
    void SetExpress(bool on) override;
    // FinishId when the user finished with an instrument chosen, else 2.
    int DoModal() override;
    std::unique_ptr<Device::CZvDevice> TakeDevice() override;

    // The wait cursor while a search or a step of the result page runs.
    void SetBusy(bool on);
    bool IsBusy() const { return m_busy; }

    Device::CConnWizardSettings &Settings() { return m_settings; }
    const Device::CConnWizardSettings &Settings() const { return m_settings; }
    int Mode() const { return m_mode; }
    std::uint16_t LoginRequirements() const { return m_loginRequirements; }
    // Kept for the workspace login only while the wizard lives.
    const QString &ServerPassword() const { return m_serverPassword; }
    void SetServerPassword(const QString &password) { m_serverPassword = password; }

    // The chosen instrument, or the driver made for the device type.
    Device::CZvDevice *GetDevice() const { return m_device.get(); }
    // The driver for the device type, made when none is held (null for a
    // type without a driver).
    Device::CZvDevice *EnsureDevice();
    void SetDevice(std::unique_ptr<Device::CZvDevice> device);

    // Offers or withdraws Back (a running search withdraws it).
    void SetBackAllowed(bool allowed);

    CPortSelectPage *PortPage() const { return m_portPage; }
    CDevFoundPage *FoundPage() const { return m_foundPage; }

    // Cancel: a running search is stopped first.
    void reject() override;

private:
    void OpenHelp();

    Device::CConnWizardSettings m_settings;
    std::unique_ptr<Device::CZvDevice> m_device;
    QString m_serverPassword;
    int m_mode = 2;
    std::uint16_t m_loginRequirements = 0;
    bool m_busy = false;
    CPortSelectPage *m_portPage = nullptr;
    CDevFoundPage *m_foundPage = nullptr;
};

// Makes the device connection run this wizard.
void InstallDeviceWizard();

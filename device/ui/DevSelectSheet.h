#pragma once

#include "device/ConnWizardSettings.h"
#include "device/DeviceConnection.h"
#include "device/DeviceTypes.h"
#include "device/ui/DevSelectLogic.h"

#include <QString>
#include <QWizard>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Device {
class CZvDevice;
}

class CWelcomePage;
class CDevSelectPage;
class CPortSelectPage;
class CDevFoundPage;

// The connection wizard: the user says how the instrument is connected,
// the search runs on the device worker, and the user picks the instrument
// found. The application uses mode 2, whose pages are the interface page
// and the result page; mode 1 lets the user choose the device type first,
// and mode 0 opens with the choice of an express or a custom update. Its
// settings live under a registry key the caller names.
class CDevSelectSheet : public QWizard, public IDeviceWizard
{
public:
    enum PageId {
        PageWelcome = ConnWizard::PageWelcome,
        PageDevType = ConnWizard::PageDevType,
        PagePort = ConnWizard::PagePort,
        PageFound = ConnWizard::PageFound,
    };

    CDevSelectSheet(StringId captionId, QWidget *parent, int mode, std::uint16_t loginRequirements);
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

    // The opening page's choices the caller may take away.
    void SetExpressChoiceDisabled(bool on) { m_expressChoiceDisabled = on; }
    void SetCustomChoiceDisabled(bool on) { m_customChoiceDisabled = on; }
    bool ExpressChoiceDisabled() const { return m_expressChoiceDisabled; }
    bool CustomChoiceDisabled() const { return m_customChoiceDisabled; }
    // The device types offered; empty: every type with a name.
    void SetAllowedDeviceTypes(std::vector<Device::NTypes> types) { m_allowedTypes = std::move(types); }
    const std::vector<Device::NTypes> &AllowedDeviceTypes() const { return m_allowedTypes; }
    // Appended to the caption while the opening page is shown.
    void SetCaptionSuffix(const QString &suffix) { m_captionSuffix = suffix; }
    void ShowCaptionSuffix();

    // Offers or withdraws Back (a running search withdraws it).
    void SetBackAllowed(bool allowed);

    // Null when the mode does not show the page.
    CWelcomePage *WelcomePage() const { return m_welcomePage; }
    CDevSelectPage *DevTypePage() const { return m_devTypePage; }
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
    bool m_expressChoiceDisabled = false;
    bool m_customChoiceDisabled = false;
    std::vector<Device::NTypes> m_allowedTypes;
    QString m_caption;
    QString m_captionSuffix;
    CWelcomePage *m_welcomePage = nullptr;
    CDevSelectPage *m_devTypePage = nullptr;
    CPortSelectPage *m_portPage = nullptr;
    CDevFoundPage *m_foundPage = nullptr;
};

// Makes the device connection run this wizard, owned by and centred over
// the window `owner` names when it is asked (none when it gives null or is
// empty).
void InstallDeviceWizard(std::function<QWidget *()> owner = {});

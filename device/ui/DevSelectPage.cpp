/*
 * The device type page fills its drop-down once from the sheet's allowed types and preselects the
 * stored type. It offers Next only while an entry is chosen. On Next it stores the type and gives
 * the sheet a driver of that type. Neither the setting nor the driver changes until validatePage,
 * so browsing the list touches neither.
 */
#include "device/ui/DevSelectPage.h"

#include "device/ZvDevice.h"
#include "device/ui/DevSelectSheet.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

CDevSelectPage::CDevSelectPage(CDevSelectSheet *sheet) : QWizardPage(sheet), m_sheet(sheet)
{
    setTitle(QStringLiteral("Choose device type"));

    auto *typeBox = new QGroupBox(QStringLiteral("Select the device type"), this);
    m_types = new QComboBox(typeBox);
    m_types->setToolTip(LoadResString(IdsTipType));
    (new QVBoxLayout(typeBox))->addWidget(m_types);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please choose the type of your device"), this));
    layout->addWidget(typeBox);
    auto *note = new QLabel(
        QStringLiteral("Before you press next, connect the device with the PC and switch its power on."), this);
    note->setWordWrap(true);
    layout->addWidget(note);

    // Next needs a type: the following pages work with its driver.
    connect(m_types, &QComboBox::currentIndexChanged, this, &QWizardPage::completeChanged);
}

void CDevSelectPage::initializePage()
{
    // Filled once, when first shown: going back to the opening page and on
    // again keeps the user's choice.
    if (m_filled) {
        return;
    }
    m_filled = true;
    const std::vector<ConnWizard::SDeviceTypeEntry> entries =
        ConnWizard::DeviceTypeEntries(m_sheet->AllowedDeviceTypes());
    m_types->clear();
    for (const auto &entry : entries) {
        // The type id rides as item data; validatePage reads it back from there rather than from
        // the shown name.
        m_types->addItem(entry.name, int(entry.type));
    }
    // A stored type that is not offered gives -1, an empty selection, which keeps Next disabled
    // until the user picks an entry.
    m_types->setCurrentIndex(ConnWizard::DeviceTypeIndex(entries, m_sheet->Settings().deviceType));
}

bool CDevSelectPage::isComplete() const
{
    return m_types->currentIndex() >= 0;
}

bool CDevSelectPage::validatePage()
{
    if (m_types->currentIndex() < 0) {
        return false;
    }
    const auto type = Device::NTypes(m_types->currentData().toInt());
    const Device::CZvDevice *held = m_sheet->GetDevice();
    // A driver of the chosen type that is already held is kept; any other, or none, is replaced by
    // a new driver, which the sheet then owns.
    if (!held || held->GetTypeId() != type) {
        m_sheet->SetDevice(std::unique_ptr<Device::CZvDevice>(Device::CreateDevice(type, 0)));
    }
    // Stored after the driver is settled, so a later EnsureDevice or SaveSettings sees the same
    // type.
    m_sheet->Settings().deviceType = type;
    return true;
}

/*
 * Builds the wizard page for choosing the connection interface and its serial or Ethernet
 * settings, and moves these between the widgets and the sheet's CConnWizardSettings.
 * initializePage fills the widgets from the settings the first time the page is shown. On every
 * showing it rebuilds the interface list from the device's port mask. UpdateControls applies
 * PortControlStates whenever the interface or the scan box changes. validatePage writes the
 * choices back, normalising the address through DottedAddress, and will not let the wizard go on
 * when no interface is offered.
 */
#include "device/ui/PortSelectPage.h"

#include "device/ZvDevice.h"
#include "device/ui/ContextHelp.h"
#include "device/ui/DevSelectSheet.h"
#include "platform/StringTable.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>

CPortSelectPage::CPortSelectPage(CDevSelectSheet *sheet) : QWizardPage(sheet), m_sheet(sheet)
{
    setTitle(QStringLiteral("Choose communication type"));

    auto *typeBox = new QGroupBox(QStringLiteral("Select the communication type"), this);
    m_interfaces = new QComboBox(typeBox);
    m_interfaces->setToolTip(QStringLiteral("Choose how the device is connected to this PC"));
    auto *note = new QLabel(QStringLiteral("Choose the interface with which the device is connected to the PC.\n"
                                           "Note:\t- Only communication types supported by the device are displayed.\n"
                                           "\t- USB devices might be shown as serial."),
                            typeBox);
    auto *typeLayout = new QVBoxLayout(typeBox);
    typeLayout->addWidget(m_interfaces);
    typeLayout->addWidget(note);

    auto *serialBox = new QGroupBox(QStringLiteral("Serial port settings"), this);
    m_scan = new QCheckBox(QStringLiteral("Find device automatically (Scan ports)"), serialBox);
    m_scan->setToolTip(QStringLiteral("Search device on any COM port"));
    m_comPort = new QSpinBox(serialBox);
    // The number edit's range: nothing outside it can be typed or stored.
    m_comPort->setRange(Device::CConnWizardSettings::MinComPort, Device::CConnWizardSettings::MaxComPort);
    m_comPort->setToolTip(QStringLiteral("Enter the COM port number the device is connected to"));
    m_stop = new QCheckBox(QStringLiteral("Stop search after first device has been found."), serialBox);
    m_stop->setToolTip(QStringLiteral("Stop the device search after the first device is found"));
    auto *serialLayout = new QGridLayout(serialBox);
    serialLayout->addWidget(m_scan, 0, 0, 1, 2);
    m_comPortLabel = new QLabel(QStringLiteral("or enter COM port number:"), serialBox);
    m_comPortLabel->setBuddy(m_comPort);
    serialLayout->addWidget(m_comPortLabel, 1, 0);
    serialLayout->addWidget(m_comPort, 1, 1);
    serialLayout->addWidget(m_stop, 2, 0, 1, 2);

    auto *ethernetBox = new QGroupBox(QStringLiteral("Ethernet settings"), this);
    m_address = new QLineEdit(ethernetBox);
    m_address->setToolTip(QStringLiteral("Enter the IP address of the device"));
    // Like an IP address control: four fields of 0..255.
    static const QRegularExpression addressPattern(
        QStringLiteral("^((25[0-5]|2[0-4]\\d|1\\d\\d|\\d\\d?)?\\.){0,3}(25[0-5]|2[0-4]\\d|1\\d\\d|\\d\\d?)?$"));
    m_address->setValidator(new QRegularExpressionValidator(addressPattern, m_address));
    auto *ethernetLayout = new QGridLayout(ethernetBox);
    m_addressLabel = new QLabel(QStringLiteral("Device IP address:"), ethernetBox);
    m_addressLabel->setBuddy(m_address);
    ethernetLayout->addWidget(m_addressLabel, 0, 0);
    ethernetLayout->addWidget(m_address, 0, 1);

    m_help = new QPushButton(QStringLiteral("Help"), this);
    m_help->setToolTip(QStringLiteral("Open dialog-specific Help"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(typeBox);
    layout->addWidget(serialBox);
    layout->addWidget(ethernetBox);
    layout->addWidget(m_help, 0, Qt::AlignRight);

    // clicked fires only on user clicks, not on the setChecked in FillFromSheet; initializePage
    // calls UpdateControls itself after filling.
    connect(m_scan, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    connect(m_interfaces, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    connect(m_help, &QPushButton::clicked, this, [] { OpenContextHelp(HelpContext); });
}

void CPortSelectPage::FillFromSheet()
{
    const Device::CConnWizardSettings &settings = m_sheet->Settings();
    // No address yet (or the unspecified one) leaves the field empty, so the
    // first digit typed starts the address.
    const QString address = ConnWizard::DottedAddress(settings.ipAddress);
    m_address->setText(settings.ipAddress.trimmed().isEmpty() || address == QStringLiteral("0.0.0.0") ? QString()
                                                                                                      : address);
    m_comPort->setValue(settings.comPort);
    // The settings store these as integers, and any non-zero value checks the box.
    m_scan->setChecked(settings.scan != 0);
    m_stop->setChecked(settings.stopScan != 0);
}

void CPortSelectPage::initializePage()
{
    // The settings are loaded before the wizard runs; the page takes them
    // once, when it is first shown.
    if (!m_filled) {
        FillFromSheet();
        m_filled = true;
    }
    const Device::CZvDevice *device = m_sheet->EnsureDevice();
    // No device gives mask 0 and so an empty list, which validatePage refuses.
    m_entries = ConnWizard::InterfaceEntries(device ? device->GetPortMask() : 0);
    {
        // The blocker stops clear and addItem from calling UpdateControls on every change; it runs
        // once below with the final selection.
        const QSignalBlocker quiet(m_interfaces);
        m_interfaces->clear();
        for (const auto &entry : m_entries) {
            m_interfaces->addItem(LoadResString(entry.textId), entry.value);
        }
        // On an empty list the index is -1, which leaves the combo with no selection.
        m_interfaces->setCurrentIndex(ConnWizard::InterfaceIndex(m_entries, m_sheet->Settings().interfaceKind));
    }
    UpdateControls();
}

int CPortSelectPage::SelectedInterface() const
{
    const int index = m_interfaces->currentIndex();
    // Gives 0 when nothing is selected or the index lies past the list.
    return index >= 0 && index < int(m_entries.size()) ? m_entries[std::size_t(index)].value : 0;
}

void CPortSelectPage::UpdateControls()
{
    const ConnWizard::SPortControls states = ConnWizard::PortControlStates(SelectedInterface(), m_scan->isChecked());
    m_scan->setEnabled(states.scan);
    m_comPort->setEnabled(states.comPort);
    // Each label is enabled with its control, so a disabled field's caption greys out too.
    m_comPortLabel->setEnabled(states.comPort);
    m_address->setEnabled(states.ipAddress);
    m_addressLabel->setEnabled(states.ipAddress);
    m_stop->setEnabled(states.stop);
}

bool CPortSelectPage::validatePage()
{
    // A driver without interfaces gives the search nothing to use.
    if (m_entries.empty()) {
        return false;
    }
    Device::CConnWizardSettings &settings = m_sheet->Settings();
    settings.interfaceKind = SelectedInterface();
    // Normalised to four dotted numbers, so an empty field is stored as 0.0.0.0.
    settings.ipAddress = ConnWizard::DottedAddress(m_address->text());
    settings.comPort = m_comPort->value();
    settings.scan = m_scan->isChecked() ? 1 : 0;
    settings.stopScan = m_stop->isChecked() ? 1 : 0;
    return true;
}

/*
 * A wizard page for choosing the device's communication interface, together with its serial port
 * number or network address, a scan option, a stop option and a help button. It holds the owning
 * sheet, a vector of interface entries and a flag for whether it has been filled. The accessors
 * hand out its controls, and initializePage and validatePage are the wizard's hooks for loading
 * and accepting it.
 */
#pragma once

#include "device/ui/PortSelectLogic.h"

#include <QWizardPage>

#include <vector>

class CDevSelectSheet;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// "Choose communication type": the interfaces the instrument's driver
// supports, with the serial and Ethernet settings that go with them.
class CPortSelectPage : public QWizardPage
{
public:
    static constexpr unsigned HelpContext = 21003;

    explicit CPortSelectPage(CDevSelectSheet *sheet);

    void initializePage() override;
    bool validatePage() override;

    QComboBox *InterfaceList() const { return m_interfaces; }
    QCheckBox *ScanCheck() const { return m_scan; }
    QSpinBox *ComPortEdit() const { return m_comPort; }
    QLineEdit *AddressEdit() const { return m_address; }
    QCheckBox *StopCheck() const { return m_stop; }
    QPushButton *HelpButton() const { return m_help; }
    QLabel *ComPortLabel() const { return m_comPortLabel; }
    QLabel *AddressLabel() const { return m_addressLabel; }

private:
    void FillFromSheet();
    void UpdateControls();
    int SelectedInterface() const;

    CDevSelectSheet *m_sheet;
    QComboBox *m_interfaces;
    QCheckBox *m_scan;
    QSpinBox *m_comPort;
    QLabel *m_comPortLabel;
    QLineEdit *m_address;
    QLabel *m_addressLabel;
    QCheckBox *m_stop;
    QPushButton *m_help;
    std::vector<ConnWizard::SInterfaceEntry> m_entries;
    bool m_filled = false;
};

#include "device/ui/WelcomePage.h"

#include "device/ui/DevSelectSheet.h"
#include "platform/StringTable.h"

#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

enum : unsigned {
    IdsTipExpress = 21015,
    IdsTipCustom = 21016,
};

} // namespace

CWelcomePage::CWelcomePage(CDevSelectSheet *sheet) : QWizardPage(sheet), m_sheet(sheet)
{
    setTitle(QStringLiteral("Zevrak Device Update"));

    auto *intro = new QLabel(QStringLiteral("With this tool you can update your Zevrak devices.\n"
                                            "Namely application, operating system, help or language files depending "
                                            "of the device type you have."),
                             this);
    intro->setWordWrap(true);

    auto *choiceBox = new QGroupBox(QStringLiteral("Choose how the update should be performed"), this);
    m_express = new QRadioButton(QStringLiteral("Express (recommended)\nMost decisions are made automatically. The "
                                                "device will be updated with the most recent version(s) from the "
                                                "server."),
                                 choiceBox);
    m_express->setToolTip(LoadResString(IdsTipExpress));
    m_custom = new QRadioButton(QStringLiteral("Custom\nGives you more options: You can change settings, update from "
                                               "a local file, downgrade to an older version..."),
                                choiceBox);
    m_custom->setToolTip(LoadResString(IdsTipCustom));
    auto *choiceLayout = new QVBoxLayout(choiceBox);
    choiceLayout->addWidget(m_express);
    choiceLayout->addWidget(m_custom);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(choiceBox);
}

void CWelcomePage::initializePage()
{
    // The settings are loaded before the wizard runs; the page takes them
    // once, when it is first shown.
    if (m_filled) {
        return;
    }
    m_filled = true;
    (m_sheet->Settings().express != 0 ? m_express : m_custom)->setChecked(true);
    m_express->setEnabled(!m_sheet->ExpressChoiceDisabled());
    m_custom->setEnabled(!m_sheet->CustomChoiceDisabled());
}

bool CWelcomePage::validatePage()
{
    m_sheet->Settings().express = m_express->isChecked() ? 1 : 0;
    return true;
}

void CWelcomePage::showEvent(QShowEvent *event)
{
    m_sheet->ShowCaptionSuffix();
    QWizardPage::showEvent(event);
}

/*
 * Builds the wizard pages a mode names, in their order, and starts at the first of them. It labels
 * the buttons from the string table and sends F1 to the help topic of the page holding the focus.
 * The sheet owns the driver that pages read and replace, and a busy flag that pairs each override
 * cursor with one restore. Cancel reaches the result page before the dialog closes, so a running
 * search is aborted. InstallDeviceWizard registers a factory that makes a sheet whenever the
 * device connection asks for one.
 */
#include "device/ui/DevSelectSheet.h"

#include "device/DeviceThread.h"
#include "device/ZvDevice.h"
#include "device/ui/ContextHelp.h"
#include "device/ui/DevFoundPage.h"
#include "device/ui/DevSelectPage.h"
#include "device/ui/PortSelectPage.h"
#include "device/ui/WelcomePage.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

#include <QAbstractButton>
#include <QApplication>
#include <QShortcut>

CDevSelectSheet::CDevSelectSheet(StringId captionId, QWidget *parent, int mode, std::uint16_t loginRequirements)
    : QWizard(parent), m_mode(ConnWizard::NormalizedMode(mode)), m_loginRequirements(loginRequirements)
{
    // An empty StringId gives no caption; ShowCaptionSuffix builds on this base text.
    m_caption = captionId == StringId{} ? QString() : LoadResString(captionId);
    setWindowTitle(m_caption);
    setWizardStyle(QWizard::ClassicStyle);
    setOptions(QWizard::NoBackButtonOnStartPage);
    // The clamped mode always leaves at least two pages, so front() below is valid.
    const std::vector<ConnWizard::EPage> pages = ConnWizard::ModePages(m_mode);
    for (const ConnWizard::EPage id : pages) {
        QWizardPage *page = nullptr;
        switch (id) {
        case ConnWizard::PageWelcome: page = m_welcomePage = new CWelcomePage(this); break;
        case ConnWizard::PageDevType: page = m_devTypePage = new CDevSelectPage(this); break;
        case ConnWizard::PagePort: page = m_portPage = new CPortSelectPage(this); break;
        case ConnWizard::PageFound: page = m_foundPage = new CDevFoundPage(this); break;
        }
        // Page ids are the EPage values, so the ascending id order matches the display order.
        setPage(id, page);
    }
    setStartId(pages.front());

    // A flag left raised by an earlier cancel would make the worker discard
    // the next search.
    Device::ClearDeviceThreadAbort();

    // Captions and tips from the string table, so that a language pack
    // translates them.
    const struct
    {
        QWizard::WizardButton button;
        StringId text;
        StringId tip;
    } buttons[] = {
        {QWizard::NextButton, IdsWizardNext, IdsTipNext},
        {QWizard::CancelButton, IdsWizardCancel, IdsTipCancel},
        {QWizard::BackButton, IdsWizardBack, IdsTipBack},
        {QWizard::FinishButton, IdsWizardFinish, IdsTipFinish},
    };
    for (const auto &entry : buttons) {
        setButtonText(entry.button, LoadResString(entry.text));
        button(entry.button)->setToolTip(LoadResString(entry.tip));
    }
    // Offers Back from the start; NoBackButtonOnStartPage still hides it on the first page.
    SetBackAllowed(true);

    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] { OpenHelp(); });
}

CDevSelectSheet::~CDevSelectSheet()
{
    // Balances the override cursor when the sheet is destroyed while busy.
    SetBusy(false);
}

bool CDevSelectSheet::LoadSettings(const QString &key)
{
    return m_settings.Load(key);
}

bool CDevSelectSheet::SaveSettings(const QString &key)
{
    // Records the held driver's type, or -1 when no driver is held.
    return m_settings.Save(key, m_device ? int(m_device->GetTypeId()) : -1);
}

void CDevSelectSheet::SetDeviceType(Device::NTypes type)
{
    m_settings.deviceType = type;
}

void CDevSelectSheet::SetExpress(bool on)
{
    m_settings.express = on ? 1 : 0;
}

int CDevSelectSheet::DoModal()
{
    const int result = exec();
    // An accepted run that holds no driver also yields 2.
    return result == QDialog::Accepted && m_device ? FinishId : 2;
}

std::unique_ptr<Device::CZvDevice> CDevSelectSheet::TakeDevice()
{
    // Leaves the sheet without a driver; a second call yields null.
    return std::move(m_device);
}

void CDevSelectSheet::SetBusy(bool on)
{
    // Qt keeps an override cursor while the mouse moves, so no timer has to
    // put it back.
    if (on == m_busy) {
        // A repeated state is ignored, so each setOverrideCursor is matched by exactly one
        // restore.
        return;
    }
    m_busy = on;
    if (on) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

Device::CZvDevice *CDevSelectSheet::EnsureDevice()
{
    if (!m_device) {
        m_device.reset(Device::CreateDevice(Device::NTypes(m_settings.deviceType), 0));
    }
    return m_device.get();
}

void CDevSelectSheet::SetDevice(std::unique_ptr<Device::CZvDevice> device)
{
    m_device = std::move(device);
}

void CDevSelectSheet::ShowCaptionSuffix()
{
    // Set, not appended: the page is shown again after each Back.
    setWindowTitle(m_caption + m_captionSuffix);
}

void CDevSelectSheet::SetBackAllowed(bool allowed)
{
    // The whole layout is rebuilt on each call: Stretch first pushes the buttons right, and Back
    // sits before Next only when allowed.
    QList<QWizard::WizardButton> layout{QWizard::Stretch};
    if (allowed) {
        layout << QWizard::BackButton;
    }
    layout << QWizard::NextButton << QWizard::FinishButton << QWizard::CancelButton;
    setButtonLayout(layout);
}

void CDevSelectSheet::reject()
{
    // Every mode ends with the result page, so m_foundPage is always set here.
    m_foundPage->OnCancel();
    QWizard::reject();
}

void CDevSelectSheet::OpenHelp()
{
    // A page answers for its own controls; the sheet's buttons get the
    // default topic.
    QWidget *focus = QApplication::focusWidget();
    QWizardPage *page = currentPage();
    unsigned context = 0;
    // No page, or focus outside it such as on a button, leaves context 0; the welcome page also
    // maps to 0.
    if (page && focus && page->isAncestorOf(focus)) {
        if (page == m_devTypePage) {
            context = CDevSelectPage::HelpContext;
        } else if (page == m_portPage) {
            context = CPortSelectPage::HelpContext;
        } else if (page == m_foundPage) {
            context = CDevFoundPage::HelpContext;
        }
    }
    OpenContextHelp(context);
}

void InstallDeviceWizard(std::function<QWidget *()> owner)
{
    // The owner callback is asked at each creation, so the parent is whatever window it names
    // then; no callback or a null result makes a top-level sheet.
    SetDeviceWizardFactory([owner = std::move(owner)](StringId captionId, int mode, std::uint16_t loginRequirements) {
        return std::make_unique<CDevSelectSheet>(captionId, owner ? owner() : nullptr, mode, loginRequirements);
    });
}

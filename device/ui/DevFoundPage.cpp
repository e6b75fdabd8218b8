#include "device/ui/DevFoundPage.h"

#include "device/DeviceJob.h"
#include "device/DeviceLoginCheck.h"
#include "device/DeviceRecords.h"
#include "device/DeviceThread.h"
#include "device/SearchResultSink.h"
#include "device/Wlan.h"
#include "device/WlanJoin.h"
#include "device/ZvDevice.h"
#include "device/ui/DevSelectLogic.h"
#include "device/ui/DevSelectSheet.h"
#include "device/ui/NmWlanBackend.h"
#include "device/ui/RemoteLoginDlg.h"
#include "device/ui/ServerLoginDlg.h"
#include "device/ui/WlanSelectDlg.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

CDevFoundPage::CDevFoundPage(CDevSelectSheet *sheet) : QWizardPage(sheet), m_sheet(sheet)
{
    setTitle(QStringLiteral("Device search result and selection"));
    setFinalPage(true);

    m_status = new QTextEdit(this);
    m_status->setReadOnly(true);
    m_status->setToolTip(LoadResString(IdsTipStatus));
    // Read-only boxes can be selected from with the mouse but are no tab
    // stops; the status box is as high as its text.
    m_status->setFocusPolicy(Qt::ClickFocus);
    m_status->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_status->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_status->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_status, &QTextEdit::textChanged, this, [this] { FitStatusHeight(); });

    m_busy = new QProgressBar(this);
    m_busy->setRange(0, 0);
    m_busy->setTextVisible(false);
    m_busy->setVisible(false);

    auto *listBox = new QGroupBox(QStringLiteral("Select the device:"), this);
    m_list = new QComboBox(listBox);
    m_list->setToolTip(LoadResString(IdsTipList));
    (new QVBoxLayout(listBox))->addWidget(m_list);

    auto *infoBox = new QGroupBox(QStringLiteral("Info about the selected device:"), this);
    m_info = new QPlainTextEdit(infoBox);
    m_info->setReadOnly(true);
    m_info->setToolTip(LoadResString(IdsTipInfo));
    m_info->setFocusPolicy(Qt::ClickFocus);
    (new QVBoxLayout(infoBox))->addWidget(m_info);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_busy);
    layout->addWidget(listBox);
    layout->addWidget(infoBox, 1);
    FitToFont();

    // Only the user's choice counts as a change: the page selects each new
    // entry itself while the search runs.
    connect(m_list, &QComboBox::activated, this, [this] { OnSelectionChanged(); });
    m_watch.setInterval(WatchIntervalMs);
    connect(&m_watch, &QTimer::timeout, this, [this] { CheckWorker(); });
}

CDevFoundPage::~CDevFoundPage()
{
    // The sink must outlive every report of a search it was given.
    if (m_searching) {
        Device::AbortDeviceThread(CancelWaitMs);
    }
    m_sink.reset();
}

void CDevFoundPage::changeEvent(QEvent *event)
{
    QWizardPage::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        FitToFont();
    }
}

void CDevFoundPage::resizeEvent(QResizeEvent *event)
{
    QWizardPage::resizeEvent(event);
    FitStatusHeight();
}

void CDevFoundPage::FitToFont()
{
    // The box gives each line a whole number of pixels, the font's spacing
    // rounded up.
    const QFontMetricsF metrics(m_info->font());
    const qreal lineHeight = std::ceil(metrics.lineSpacing());
    // One tab stop at 100 dialog units: a dialog unit is a quarter of the
    // average character width.
    m_info->setTabStopDistance(100.0 * metrics.averageCharWidth() / 4.0);
    // The box scrolls as soon as its lines and three document margins (above,
    // below, and one it keeps free) no longer fit.
    const qreal margins = 3 * m_info->document()->documentMargin() + 2 * m_info->frameWidth();
    m_info->setMinimumHeight(int(std::ceil(InfoLines * lineHeight + margins)) + 2);
    // Wide enough for a label, its tab and a version text on one line.
    m_info->setMinimumWidth(int(std::ceil(m_info->tabStopDistance() + 24 * metrics.averageCharWidth())));
    FitStatusHeight();
}

void CDevFoundPage::FitStatusHeight()
{
    // The document's height includes its margins; an empty one counts one
    // line.
    QTextDocument *document = m_status->document();
    document->setTextWidth(m_status->viewport()->width());
    m_status->setFixedHeight(int(std::ceil(document->size().height())) + 2 * m_status->frameWidth());
}

void CDevFoundPage::ShowInfo(int index)
{
    // The instrument separates its lines with CR LF; a plain-text box would
    // show the CR as a mark of its own.
    QString text = m_found[std::size_t(index)]->GetInfoText();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_info->setPlainText(text);
}

void CDevFoundPage::initializePage()
{
    m_created = true;
    // An express run of a sheet that carries further pages goes on to them
    // with Next; otherwise the chosen instrument finishes the wizard.
    setFinalPage(!ConnWizard::ResultPageGoesOn(m_sheet->Settings().express != 0, int(m_sheet->pageIds().size()),
                                               m_sheet->Mode(), false));
    SetHasSelection(false);
    m_sheet->SetBackAllowed(true);
    ClearFound();
    m_info->clear();
    QMetaObject::invokeMethod(
        this, [this] { StartSearch(); }, Qt::QueuedConnection);
}

void CDevFoundPage::cleanupPage()
{
    if (m_wlanJoined) {
        m_wlanJoined = false;
        Utility::WlanDisconnectIntf(m_joinedNetwork);
    }
    m_sheet->SetBusy(true);
    ClearFound();
    m_info->clear();
    m_sheet->SetBusy(false);
}

bool CDevFoundPage::isComplete() const
{
    return m_hasSelection && !m_searching;
}

void CDevFoundPage::SetHasSelection(bool on)
{
    m_hasSelection = on;
    Q_EMIT completeChanged();
}

void CDevFoundPage::ClearFound()
{
    m_list->clear();
    m_found.clear();
}

void CDevFoundPage::ShowStatus(const QString &text)
{
    m_status->setPlainText(text);
    m_status->selectAll();
    m_status->setAlignment(Qt::AlignHCenter);
    m_status->moveCursor(QTextCursor::Start);
}

void CDevFoundPage::StartSearch()
{
    if (m_searching || m_sheet->currentPage() != this) {
        return;
    }
    const Device::CConnWizardSettings &settings = m_sheet->Settings();
    if (settings.interfaceKind == Device::PortWlan && !m_wlanJoined && !JoinDeviceWlan()) {
        m_sheet->back();
        return;
    }
    m_sheet->SetBusy(true);
    m_busy->setVisible(true);
    m_list->setEnabled(false);
    m_searching = true;
    SetHasSelection(false);
    m_sheet->SetBackAllowed(false);

    Device::SSearchParams params;
    params.ipAddress = settings.ipAddress;
    params.portKind = settings.interfaceKind;
    params.comPort = settings.comPort;
    params.scanAll = settings.scan > 0;
    params.stopAtFirst = settings.stopScan > 0;
    const Device::CZvDevice *device = m_sheet->GetDevice();
    params.deviceType = device ? device->GetTypeId() : Device::NTypes(settings.deviceType);

    if (!m_sink) {
        m_sink = std::make_unique<Device::CSearchResultSink>(
            [this](std::unique_ptr<Device::CZvDevice> found) {
                if (found) {
                    OnFound(std::move(found));
                } else {
                    OnEnd();
                }
            },
            [this](const QString &text) { OnStatus(text); });
    }
    // A worker that cannot run the search would leave the page waiting for
    // ever: say so instead, and watch the worker while the search runs.
    if (!Device::StartDeviceSearch(m_sink.get(), &params)) {
        SearchFailed();
        return;
    }
    m_watch.start();
}

void CDevFoundPage::CheckWorker()
{
    if (!m_searching || Device::IsDeviceThreadAlive()) {
        return;
    }
    // Whatever the worker posted before it ended is still queued; let it
    // arrive before the search is given up.
    m_watch.stop();
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_searching) {
                SearchFailed();
            }
        },
        Qt::QueuedConnection);
}

void CDevFoundPage::EndSearchState()
{
    m_watch.stop();
    m_searching = false;
    m_busy->setVisible(false);
    m_sheet->SetBusy(false);
    m_sheet->SetBackAllowed(true);
}

void CDevFoundPage::SearchFailed()
{
    EndSearchState();
    ShowStatus(LoadResString(IdsSearchNotStarted));
    m_list->setEnabled(!m_found.empty());
    SetHasSelection(m_list->currentIndex() >= 0);
}

void CDevFoundPage::OnStatus(const QString &text)
{
    ShowStatus(text);
}

void CDevFoundPage::OnFound(std::unique_ptr<Device::CZvDevice> device)
{
    TDeviceIdent ident;
    if (!device->GetIdentity(ident)) {
        ShowStatus(m_status->toPlainText() + LoadResString(IdsBadConnection));
        return; // the driver goes with its call
    }
    const QString text = Device::FoundDeviceEntryText(ident, device->GetPortName());
    m_found.push_back(std::move(device));
    m_list->addItem(text);
    m_list->setCurrentIndex(m_list->count() - 1);
}

void CDevFoundPage::OnEnd()
{
    if (!m_searching) {
        return;
    }
    EndSearchState();
    if (!m_found.empty()) {
        ShowStatus(LoadResString(IdsFoundStatus));
        m_list->setEnabled(true);
        m_list->setFocus();
        SetHasSelection(true);
        const int index = m_list->currentIndex();
        if (index >= 0) {
            ShowInfo(index);
        }
        return;
    }
    ShowStatus(LoadResString(IdsNoDeviceStatus));
    if (ShowMessageBox(LoadResString(IdsRetryQuestion), {}, MB_RETRYCANCEL | MB_ICONQUESTION) == IDRETRY) {
        QMetaObject::invokeMethod(
            this, [this] { StartSearch(); }, Qt::QueuedConnection);
        return;
    }
    SetHasSelection(false);
}

void CDevFoundPage::OnSelectionChanged()
{
    const int index = m_list->currentIndex();
    if (index < 0 || index >= int(m_found.size())) {
        SetHasSelection(false);
        return;
    }
    SetHasSelection(true);
    ShowInfo(index);
}

bool CDevFoundPage::JoinDeviceWlan()
{
    EnsureWlanBackend();
    Device::CWlanJoin::SHooks hooks;
    hooks.setBusy = [this](bool on) { m_sheet->SetBusy(on); };
    hooks.selectNetwork = [this](const Utility::TWlanIntfArray &adapters) -> std::optional<QString> {
        CWlanSelectDlg dialog(adapters, this);
        if (dialog.DoModal() != 1) {
            return std::nullopt;
        }
        return dialog.GetSelectedSsid();
    };
    const Device::CZvDevice *device = m_sheet->GetDevice();
    const Device::NTypes type = device ? device->GetTypeId() : Device::NTypes(m_sheet->Settings().deviceType);
    m_wlanJoined = Device::CWlanJoin::JoinDeviceWlan(type, hooks, m_joinedNetwork);
    return m_wlanJoined;
}

bool CDevFoundPage::validatePage()
{
    const int index = m_list->currentIndex();
    if (m_searching || index < 0 || index >= int(m_found.size())) {
        return false;
    }
    Device::SLoginCheckHooks hooks;
    hooks.remoteLoginDialog = [this](Device::CZvDevice &device) {
        CRemoteLoginDlg dialog(&device, this);
        return dialog.DoModal();
    };
    hooks.workspaceLogin = [this](Device::CZvDevice &device, const QString &user, const QString &password) {
        return std::unique_ptr<Device::IWorkspaceLogin>(
            std::make_unique<CServerLoginDlg>(&device, user, password, this));
    };
    Device::CDeviceLoginCheck check(m_sheet->LoginRequirements(), std::move(hooks));
    check.serverUsername = m_sheet->Settings().serverUsername;
    check.serverPassword = m_sheet->ServerPassword();
    const bool passed = check.Check(*m_found[std::size_t(index)]);
    m_sheet->Settings().serverUsername = check.serverUsername;
    m_sheet->SetServerPassword(check.serverPassword);
    if (!passed) {
        return false;
    }
    m_sheet->SetDevice(std::move(m_found[std::size_t(index)]));
    m_found.erase(m_found.begin() + index);
    m_list->removeItem(index);
    return true;
}

void CDevFoundPage::OnCancel()
{
    if (!m_created) {
        return;
    }
    // Whether the worker went idle or was given up, no report of this
    // search comes after the abort.
    Device::AbortDeviceThread(CancelWaitMs);
    if (m_searching) {
        EndSearchState();
    }
}

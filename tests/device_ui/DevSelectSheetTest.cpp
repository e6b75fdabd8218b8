/*
 * Drives the device-selection wizard end to end against a simulated instrument on loopback
 * addresses. It covers the Ethernet search and connect, the port page, WLAN joining and leaving,
 * retries after empty searches, Cancel during a stalled search, a dying worker, remote login and
 * context help. The WizardTest fixture adds helpers that pick an interface and press Next, wait
 * for a successful search end, and read whether Back and Finish are usable. Message boxes are
 * answered by recorders or overrides, so no test blocks on a modal question. Tests that open the
 * sheet through DeviceConnection act on it from RunWhenShown callbacks.
 */
#include "UiFixture.h"
#include "resources/StringIds.h"

#include "device/ConnWizardSettings.h"
#include "device/DeviceConnection.h"
#include "device/DeviceJob.h"
#include "device/ZvDevice.h"
#include "device/ui/ContextHelp.h"
#include "device/ui/DevFoundPage.h"
#include "device/ui/DevSelectSheet.h"
#include "device/ui/PortSelectPage.h"
#include "device/ui/RemoteLoginDlg.h"
#include "platform/StringTable.h"
#include "device/NetworkAdapters.h"
#include "tests/device/FakeWlan.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestEnv.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>

#include <algorithm>
#include <stdexcept>

using namespace Device;

namespace {

// Upper bound for one search to end. The retry test waits twice this because it searches twice.
constexpr int kSearchWaitMs = 20000;

class WizardTest : public ConnectionTest
{
protected:
    void TearDown() override
    {
        // Clears any help folder a test set, before the base fixture tears down.
        SetHelpFolder({});
        ConnectionTest::TearDown();
    }

    // Held for the fixture's lifetime, around tests that install their own help opener.
    const HookSlot<HelpOpener>::Scoped m_keptOpener = HelpOpenerSlot().Keep();

    // Picks Ethernet by its shown text, fills in the address and presses Next, which moves to the
    // result page and starts the search there.
    static void ChooseEthernet(CDevSelectSheet *sheet, const QString &address)
    {
        CPortSelectPage *page = sheet->PortPage();
        page->InterfaceList()->setCurrentIndex(page->InterfaceList()->findText(QStringLiteral("Ethernet")));
        page->AddressEdit()->setText(address);
        sheet->button(QWizard::NextButton)->click();
    }

    // Waits until the result page's search has ended with instruments found.
    static bool WaitForSearchEnd(CDevSelectSheet *sheet)
    {
        CDevFoundPage *page = sheet->FoundPage();
        // The status must equal the found-status string exactly. A search that ends with nothing
        // found, or with an error, therefore makes this time out and return false.
        return QTest::qWaitFor(
            [&] { return !page->IsSearching() && page->StatusEdit()->toPlainText() == LoadResString(IdsFoundStatus); },
            kSearchWaitMs);
    }

    static void ChooseWlan(CDevSelectSheet *sheet)
    {
        QComboBox *list = sheet->PortPage()->InterfaceList();
        // ASSERT in a void helper returns only from this helper. The caller carries on, so a
        // missing WLAN entry shows up as this failure followed by a failed wait.
        ASSERT_GE(list->findText(QStringLiteral("WLAN")), 0);
        list->setCurrentIndex(list->findText(QStringLiteral("WLAN")));
        sheet->button(QWizard::NextButton)->click();
    }

    static bool BackOffered(CDevSelectSheet *sheet)
    {
        const QAbstractButton *back = sheet->button(QWizard::BackButton);
        // Both visible and enabled are needed: during a search Back can exist on screen without
        // being usable.
        return back->isVisible() && back->isEnabled();
    }

    static bool FinishEnabled(CDevSelectSheet *sheet)
    {
        const QAbstractButton *finish = sheet->button(QWizard::FinishButton);
        return finish->isVisible() && finish->isEnabled();
    }
};

TEST_F(WizardTest, EthernetSearchListsTheInstrumentAndFinishConnects)
{
    const QString address = KvTest::LoopbackAddress(81);
    InstrumentSim::Config config;
    config.serialNumber = QStringLiteral("SN1");
    StartInstrument(address, config);
    InstallDeviceWizard();
    // Replaces the firmware check with one that counts starts in firmwareLog, so the test can see
    // that finishing starts exactly one check.
    SetFirmwareCheckFactory(
        [this](QObject *, const QString &) { return std::make_unique<RecordingFirmwareCheck>(firmwareLog); });
    // Records every message box; the test expects none at all.
    KvTest::MessageBoxRecorder boxes;

    QString entry;
    QString status;
    bool finishAfterSearch = false;
    bool backAfterSearch = false;
    // The callback runs once Connect below shows the sheet modally. It copies what it sees into
    // locals, which are checked after Connect returns.
    RunWhenShown<CDevSelectSheet>([&](CDevSelectSheet *sheet) {
        // Mode 2 begins at the port page (see ModePages), so there is no earlier page to go back
        // to.
        EXPECT_FALSE(BackOffered(sheet)) << "the first page of mode 2 has no Back";
        ChooseEthernet(sheet, address);
        ASSERT_TRUE(WaitForSearchEnd(sheet));
        CDevFoundPage *page = sheet->FoundPage();
        ASSERT_EQ(page->DeviceList()->count(), 1);
        entry = page->DeviceList()->currentText();
        status = page->StatusEdit()->toPlainText();
        finishAfterSearch = FinishEnabled(sheet);
        backAfterSearch = BackOffered(sheet);
        EXPECT_TRUE(page->InfoEdit()->toPlainText().contains(QStringLiteral("SN1")));
        sheet->button(QWizard::FinishButton)->click();
    });
    // Connect(false) runs the wizard and is expected to return true after Finish hands over a
    // device.
    EXPECT_TRUE(DeviceConnection.Connect(false));

    EXPECT_EQ(entry, QStringLiteral("Serial number: SN1    @ IP:") + address);
    EXPECT_EQ(status, LoadResString(IdsFoundStatus));
    EXPECT_TRUE(finishAfterSearch);
    EXPECT_TRUE(backAfterSearch);
    ASSERT_NE(DeviceConnection.GetDevice(), nullptr);
    EXPECT_EQ(DeviceConnection.GetDevice()->GetSerialNumber(), QStringLiteral("SN1"));
    // Finishing started one firmware check, and the cancelled wizard below must not start a second
    // one.
    EXPECT_EQ(firmwareLog.started, 1);
    EXPECT_TRUE(boxes.Boxes().empty());

    // What the user chose is stored under the upgrade tool's key...
    CConnWizardSettings stored;
    ASSERT_TRUE(stored.Load(CConnWizardSettings::Key));
    EXPECT_EQ(stored.interfaceKind, PortEthernet);
    EXPECT_EQ(stored.ipAddress, address);
    EXPECT_EQ(stored.deviceType, DevPlatform);
    EXPECT_EQ(stored.express, 0);

    // ...and the next wizard shows it again.
    DeviceConnection.Disconnect();
    QString shownInterface;
    QString shownAddress;
    bool addressEnabled = false;
    RunWhenShown<CDevSelectSheet>([&](CDevSelectSheet *sheet) {
        shownInterface = sheet->PortPage()->InterfaceList()->currentText();
        shownAddress = sheet->PortPage()->AddressEdit()->text();
        addressEnabled = sheet->PortPage()->AddressEdit()->isEnabled();
        // Cancel makes Connect return false, and no further firmware check starts.
        sheet->button(QWizard::CancelButton)->click();
    });
    EXPECT_FALSE(DeviceConnection.Connect(false));
    EXPECT_EQ(shownInterface, QStringLiteral("Ethernet"));
    EXPECT_EQ(shownAddress, address);
    EXPECT_TRUE(addressEnabled);
    EXPECT_EQ(firmwareLog.started, 1);
}

TEST_F(WizardTest, InterfacePageOffersTheDriversInterfacesAndStoresTheChoice)
{
    // Mode 2 opens straight at the port page. The last argument holds login flags, none here.
    CDevSelectSheet sheet(IdsSelectConnectDevice, nullptr, 2, 0);
    sheet.Settings().deviceType = DevPlatform;
    sheet.Settings().interfaceKind = PortSerial; // not offered by this driver
    sheet.Settings().comPort = 9999;
    sheet.show();
    CPortSelectPage *page = sheet.PortPage();
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("Select and connect the device"));
    // The driver for DevPlatform offers only USB and Ethernet. The stored serial choice therefore
    // falls back to the first entry, USB.
    ASSERT_EQ(page->InterfaceList()->count(), 2);
    EXPECT_EQ(page->InterfaceList()->itemText(0), QStringLiteral("USB"));
    EXPECT_EQ(page->InterfaceList()->itemText(1), QStringLiteral("Ethernet"));
    EXPECT_EQ(page->InterfaceList()->currentIndex(), 0);
    // The address and scan fields follow the interface: disabled for USB, enabled for Ethernet.
    EXPECT_FALSE(page->AddressEdit()->isEnabled());
    EXPECT_FALSE(page->ScanCheck()->isEnabled());
    // The COM port shows its stored value even though serial is not offered, and validatePage
    // below leaves that value unchanged.
    EXPECT_EQ(page->ComPortEdit()->value(), 9999);
    EXPECT_EQ(sheet.button(QWizard::NextButton)->text(), QStringLiteral("Next >"));
    EXPECT_EQ(sheet.button(QWizard::CancelButton)->toolTip(), QStringLiteral("Abort this application"));

    page->InterfaceList()->setCurrentIndex(1);
    EXPECT_TRUE(page->AddressEdit()->isEnabled());
    page->AddressEdit()->setText(QStringLiteral("10.0.0"));
    // validatePage writes the page's choice into the sheet's Settings.
    EXPECT_TRUE(page->validatePage());
    EXPECT_EQ(sheet.Settings().interfaceKind, PortEthernet);
    EXPECT_EQ(sheet.Settings().ipAddress, QStringLiteral("10.0.0.0"));
    EXPECT_EQ(sheet.Settings().comPort, 9999);
    sheet.reject();
}

TEST_F(WizardTest, WlanWithoutAnInstrumentNetworkGoesBack)
{
    KvTest::MessageBoxRecorder boxes;
    // The temporary network root is empty, so route lookups find nothing while readsRoot lives.
    const auto readsRoot =
        Utility::UseNetworkRootForTesting(KvTest::NewTempFolder(QStringLiteral("net"))); // no default route
    // One adapter that sees only "Office", which is not an instrument network.
    FakeWlan wlan;
    wlan.AddAdapter(QStringLiteral("wlan0"));
    wlan.AddNetwork(QStringLiteral("wlan0"), "Office");
    CDevSelectSheet sheet(IdsSelectConnectDevice, nullptr, 2, 0);
    sheet.SetDeviceType(DevUsMc); // a WLAN instrument of the device library
    sheet.show();
    ChooseWlan(&sheet);
    // With no instrument network, the wizard returns from the result page to the port page after a
    // single message box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.currentPage() == sheet.PortPage(); }, 5000));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("No device WLAN networks detected!"));
    // Neither a search nor a join is left running afterwards.
    EXPECT_FALSE(sheet.FoundPage()->IsSearching());
    EXPECT_FALSE(sheet.FoundPage()->IsWlanJoined());
    sheet.reject();
}

TEST_F(WizardTest, TheOnlyInstrumentNetworkIsJoinedAndBackLeavesIt)
{
    // Any box that appears is answered with Cancel.
    KvTest::MessageBoxRecorder boxes(IDCANCEL);
    const auto readsRoot = Utility::UseNetworkRootForTesting(KvTest::NewTempFolder(QStringLiteral("net")));
    FakeWlan wlan;
    wlan.AddAdapter(QStringLiteral("wlan0"));
    wlan.AddNetwork(QStringLiteral("wlan0"), "Office");
    // Only this second network is expected to count as an instrument network for DevGPRLive, so
    // the choice has a single entry.
    wlan.AddNetwork(QStringLiteral("wlan0"), "ZevrakGPR-1234");
    CDevSelectSheet sheet(IdsSelectConnectDevice, nullptr, 2, 0);
    sheet.SetDeviceType(DevGPRLive);
    sheet.show();
    ChooseWlan(&sheet);
    // The selection closes by itself with its one network, and the join
    // starts the search.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.FoundPage()->IsWlanJoined(); }, 5000));
    // The recorded call carries the adapter, the network name written as hex bytes, and 20000.
    EXPECT_TRUE(wlan.calls.contains(
        QStringLiteral("connect wlan0 %1 20000").arg(QString::fromLatin1(QByteArray("ZevrakGPR-1234").toHex()))));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !sheet.FoundPage()->IsSearching() && BackOffered(&sheet); }, kSearchWaitMs));
    // The network stays joined after the search ends; only leaving the page is expected to
    // disconnect.
    EXPECT_FALSE(wlan.calls.contains(QStringLiteral("disconnect wlan0")));
    // Back from the result page is what disconnects the adapter and clears the joined state.
    sheet.button(QWizard::BackButton)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.currentPage() == sheet.PortPage(); }, 5000));
    EXPECT_TRUE(wlan.calls.contains(QStringLiteral("disconnect wlan0")));
    EXPECT_FALSE(sheet.FoundPage()->IsWlanJoined());
    sheet.reject();
}

TEST_F(WizardTest, NothingFoundAsksToRetryAndSearchesAgain)
{
    // Nothing listens at this address.
    const QString address = KvTest::LoopbackAddress(82);
    std::vector<QString> questions;
    // The first question gets Retry and the second gets Cancel, so exactly two searches run.
    const auto askTwice = MessageBoxSlot().Override([&](const MessageBoxRequest &box) {
        EXPECT_EQ(box.flags, unsigned(MB_RETRYCANCEL | MB_ICONQUESTION));
        questions.push_back(box.text);
        return questions.size() == 1 ? IDRETRY : IDCANCEL;
    });
    CDevSelectSheet sheet(IdsSelectConnectDevice, nullptr, 2, 0);
    sheet.SetDeviceType(DevPlatform);
    sheet.show();
    ChooseEthernet(&sheet, address);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return questions.size() == 2 && !sheet.FoundPage()->IsSearching(); }, 2 * kSearchWaitMs));
    EXPECT_EQ(questions[0], LoadResString(IdsRetryQuestion));
    // After Cancel the page shows the no-device status, Finish stays unusable and Back is offered.
    EXPECT_EQ(sheet.FoundPage()->StatusEdit()->toPlainText(), LoadResString(IdsNoDeviceStatus));
    EXPECT_FALSE(FinishEnabled(&sheet));
    EXPECT_TRUE(BackOffered(&sheet));
    EXPECT_FALSE(sheet.IsBusy());

    sheet.button(QWizard::BackButton)->click();
    // Back reaches the port page at once, with no wait needed.
    EXPECT_EQ(sheet.currentPage(), sheet.PortPage());
    sheet.reject();
}

TEST_F(WizardTest, AnInstrumentThatStopsAnsweringIsNotListed)
{
    // The search identifies it; the page's own identity query gets no answer.
    const QString address = KvTest::LoopbackAddress(89);
    StartInstrument(address);
    sim->SetFault(QStringLiteral("ID"), InstrumentSim::Fault::Silence);
    // Shortens timeouts to a quarter, so the page's unanswered query gives up sooner.
    ScaleTimeouts(0.25);
    KvTest::MessageBoxRecorder boxes(IDCANCEL);
    CDevSelectSheet sheet(IdsSelectConnectDevice, nullptr, 2, 0);
    sheet.SetDeviceType(DevPlatform);
    sheet.show();
    QStringList statuses;
    // Collects every status as it changes. The per-instrument failure line is followed by the
    // no-device status and would otherwise be missed.
    QObject::connect(sheet.FoundPage()->StatusEdit(), &QTextEdit::textChanged,
                     [&] { statuses << sheet.FoundPage()->StatusEdit()->toPlainText(); });
    ChooseEthernet(&sheet, address);
    const bool ended =
        QTest::qWaitFor([&] { return statuses.contains(LoadResString(IdsNoDeviceStatus)); }, kSearchWaitMs);
    ASSERT_TRUE(ended);
    // Text may precede the failure line, hence endsWith. On failure, all statuses are printed
    // joined by '|'.
    EXPECT_TRUE(std::any_of(statuses.begin(), statuses.end(), [](const QString &status) {
        return status.endsWith(QStringLiteral("RV10-0042bad connection!"));
    })) << statuses.join(u'|').toStdString();
    // The instrument that stopped answering is left out of the list, and the retry question is
    // asked once.
    EXPECT_EQ(sheet.FoundPage()->DeviceList()->count(), 0);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, LoadResString(IdsRetryQuestion));
    sheet.reject();
}

TEST_F(WizardTest, CancelDuringAStalledSearchAbortsItPromptly)
{
    const QString address = KvTest::LoopbackAddress(83);
    StartInstrument(address);
    // Both identity queries are silenced, so the search hangs on the instrument.
    sim->SetFault(QStringLiteral("@ID@"), InstrumentSim::Fault::Silence);
    sim->SetFault(QStringLiteral("ID"), InstrumentSim::Fault::Silence);
    ScaleTimeouts(20.0); // the identity query waits long enough to be cancelled
    int result = 0;
    qint64 cancelMs = -1;
    {
        CDevSelectSheet sheet(IdsSelectConnectDevice, nullptr, 2, 0);
        sheet.SetDeviceType(DevPlatform);
        RunWhenShown<CDevSelectSheet>([&](CDevSelectSheet *dialog) {
            ChooseEthernet(dialog, address);
            // A connection at the simulated instrument shows that the search has reached it.
            ASSERT_TRUE(QTest::qWaitFor([&] { return sim->ConnectionCount() > 0; }, kSearchWaitMs));
            EXPECT_TRUE(dialog->FoundPage()->IsSearching());
            EXPECT_FALSE(BackOffered(dialog)) << "no Back while the search runs";
            const QProgressBar *busy = dialog->FoundPage()->BusyIndicator();
            // A QProgressBar whose maximum is 0 runs as a busy indicator with no progress value.
            EXPECT_TRUE(busy->isVisible() && busy->maximum() == 0) << "a running bar without a measure";
            QElapsedTimer clock;
            clock.start();
            // Only the click is timed: it must return before CancelWaitMs, even with the query
            // still waiting.
            dialog->button(QWizard::CancelButton)->click();
            cancelMs = clock.elapsed();
            EXPECT_FALSE(busy->isVisible());
        });
        result = sheet.DoModal();
        EXPECT_FALSE(sheet.IsBusy());
    }
    timeoutScale.reset();
    EXPECT_EQ(result, 2);
    EXPECT_GE(cancelMs, 0);
    EXPECT_LT(cancelMs, qint64(CDevFoundPage::CancelWaitMs));
    // The worker may wind down its aborted job after the click, so idleness is polled for.
    EXPECT_TRUE(QTest::qWaitFor([] { return IsDeviceThreadIdle(); }, 5000));

    // The next wizard starts with the abort flag lowered.
    AbortDeviceThread(0);
    ASSERT_TRUE(IsDeviceThreadAborted());
    CDevSelectSheet next(IdsSelectConnectDevice, nullptr, 2, 0);
    EXPECT_FALSE(IsDeviceThreadAborted());
}

TEST_F(WizardTest, AWorkerThatDiesDuringTheSearchIsReportedOnThePage)
{
    KvTest::MessageBoxRecorder boxes;
    // The search job's runner throws instead of searching.
    SetJobRunner(JobSearch, [](const SJobEntry &) { throw std::runtime_error("worker dies"); });
    CDevSelectSheet sheet(IdsSelectConnectDevice, nullptr, 2, 0);
    sheet.SetDeviceType(DevPlatform);
    sheet.show();
    ChooseEthernet(&sheet, KvTest::LoopbackAddress(84));
    const bool reported = QTest::qWaitFor(
        [&] { return sheet.FoundPage()->StatusEdit()->toPlainText() == LoadResString(IdsSearchNotStarted); },
        kSearchWaitMs);
    // The real runner is restored before ASSERT_TRUE, which could return early and skip the
    // restore.
    SetJobRunner(JobSearch, &RunSearchJob);
    ASSERT_TRUE(reported);
    // The page ends in the not-started status, with Back offered and Finish unusable.
    EXPECT_FALSE(sheet.FoundPage()->IsSearching());
    EXPECT_FALSE(sheet.IsBusy());
    EXPECT_TRUE(BackOffered(&sheet));
    EXPECT_FALSE(FinishEnabled(&sheet));
    sheet.reject();
}

TEST_F(WizardTest, LoginRequirementsShowTheRemoteLoginDialogBeforeHandingOver)
{
    const QString address = KvTest::LoopbackAddress(85);
    InstrumentSim::Config config;
    config.password = QStringLiteral("1234");
    StartInstrument(address, config);
    // The login-failed box is answered with Retry.
    KvTest::MessageBoxRecorder boxes(IDRETRY);

    // FlagHasPassword makes Finish ask for a remote login before the device is handed over.
    CDevSelectSheet sheet(IdsSelectConnectDevice, nullptr, 2, TDeviceLogin::FlagHasPassword);
    sheet.SetDeviceType(DevPlatform);
    sheet.show();
    ChooseEthernet(&sheet, address);
    ASSERT_TRUE(WaitForSearchEnd(&sheet));
    ASSERT_EQ(sheet.FoundPage()->FoundCount(), 1);

    bool keptAfterWrongPassword = false;
    QString userShown;
    // Both attempts happen in one callback. The first accept is refused and the dialog stays open
    // with the wrong text kept; the second uses the simulated instrument's password.
    RunWhenShown<CRemoteLoginDlg>([&](CRemoteLoginDlg *dialog) {
        userShown = dialog->UserEdit()->text();
        dialog->PasswordEdit()->setText(QStringLiteral("wrong"));
        dialog->accept();
        keptAfterWrongPassword = dialog->isVisible() && dialog->PasswordEdit()->text() == QStringLiteral("wrong");
        dialog->PasswordEdit()->setText(QStringLiteral("1234"));
        dialog->accept();
    });
    sheet.button(QWizard::FinishButton)->click();

    EXPECT_TRUE(keptAfterWrongPassword);
    // The user field comes prefilled; the test only types a password.
    EXPECT_EQ(userShown, QStringLiteral("Inspector"));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, LoadResString(IdsLoginFailed));
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    ASSERT_NE(sheet.GetDevice(), nullptr);
    EXPECT_EQ(sim->LastLogin().password, QStringLiteral("1234"));
}

TEST_F(WizardTest, HelpOpensTheLocalPageOrSaysItCannot)
{
    const QString folder = KvTest::NewTempFolder(QStringLiteral("help"));
    // The page can be empty, because the recording opener never reads it.
    QFile page(QDir(folder).filePath(QStringLiteral("21003.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.close();
    SetHelpFolder(folder);
    std::vector<QUrl> opened;
    // Records the URL instead of opening it, and reports success.
    SetHelpOpener([&](const QUrl &url) {
        opened.push_back(url);
        return true;
    });
    KvTest::MessageBoxRecorder boxes;

    CDevSelectSheet sheet(IdsSelectConnectDevice, nullptr, 2, 0);
    sheet.SetDeviceType(DevPlatform);
    sheet.show();
    // The port page's help button is expected to open 21003.html in the help folder as a local
    // file URL.
    sheet.PortPage()->HelpButton()->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("21003.html"))));
    EXPECT_TRUE(boxes.Boxes().empty());

    // No default topic in the folder: the user is told which file is missing.
    EXPECT_FALSE(OpenContextHelp(0));
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("The help file could not be opened:\n") +
                                         QDir(folder).filePath(QStringLiteral("index.html")));
    sheet.reject();
}

} // namespace

namespace {

TEST_F(WizardTest, FirstRunShowsAnEmptyAddressThatTakesTypingAtOnce)
{
    for (const QString &stored : {QString(), QStringLiteral("0.0.0.0")}) {
        SCOPED_TRACE(stored.toStdString());
        CDevSelectSheet sheet(IdsSelectConnectDevice, nullptr, 2, 0);
        sheet.SetDeviceType(DevPlatform);
        sheet.Settings().interfaceKind = PortEthernet;
        sheet.Settings().ipAddress = stored;
        sheet.show();
        // An active window makes the key clicks below reach the focused field.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        CPortSelectPage *page = sheet.PortPage();
        EXPECT_EQ(page->AddressEdit()->text(), QString());
        EXPECT_TRUE(page->AddressLabel()->isEnabled());
        EXPECT_FALSE(page->ComPortLabel()->isEnabled()) << "the label of a disabled field looks disabled";

        page->AddressEdit()->setFocus();
        // The empty field takes the whole address as typed, with nothing left over before it.
        QTest::keyClicks(page->AddressEdit(), QStringLiteral("192.168.1.20"));
        EXPECT_EQ(page->AddressEdit()->text(), QStringLiteral("192.168.1.20"));
        EXPECT_TRUE(page->validatePage());
        EXPECT_EQ(sheet.Settings().ipAddress, QStringLiteral("192.168.1.20"));

        // Switching to USB disables the address field, and its label with it.
        page->InterfaceList()->setCurrentIndex(page->InterfaceList()->findText(QStringLiteral("USB")));
        EXPECT_FALSE(page->AddressLabel()->isEnabled());
        sheet.reject();
    }
}

TEST_F(WizardTest, RemoteLoginMasksThePassword)
{
    CRemoteLoginDlg dialog(nullptr);
    // Only the password field masks what is typed.
    EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.UserEdit()->echoMode(), QLineEdit::Normal);
}

} // namespace

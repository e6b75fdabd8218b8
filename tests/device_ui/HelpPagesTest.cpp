/*
 * Presses F1 in one control of each wizard page, the measurement browser and the remote login
 * dialog. Each press must open exactly one help page, that page must lie in the help folder, and
 * its text must name the page's title. The fixture records opened paths instead of showing them
 * and reads each page from disk, so the installed help files themselves are what gets checked.
 */
#include "UiFixture.h"
#include "tests/device/UpfExplorerFixture.h"

#include "device/ui/ContextHelp.h"
#include "device/ui/DevFoundPage.h"
#include "device/ui/DevSelectPage.h"
#include "device/ui/DevSelectSheet.h"
#include "device/ui/PortSelectPage.h"
#include "device/ui/RemoteLoginDlg.h"
#include "device/ui/UpfExplorer.h"
#include "device/ui/WelcomePage.h"
#include "device/ZvDevice.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>

using namespace Device;

namespace {

// The help pages installed beside the program, opened by a recorder.
class HelpPagesTest : public UpfExplorerOnInstrument
{
protected:
    void SetUp() override
    {
        UpfExplorerOnInstrument::SetUp();
        // Records the local path and reports success, so nothing is actually opened.
        SetHelpOpener([this](const QUrl &url) {
            opened << url.toLocalFile();
            return true;
        });
    }

    // F1 in `control` opened one existing page of the help folder that
    // names `title`.
    void ExpectHelpFor(QWidget *control, const QString &title)
    {
        SCOPED_TRACE(title.toStdString());
        // Cleared so the count covers only this key press.
        opened.clear();
        control->setFocus();
        QTest::keyClick(control, Qt::Key_F1);
        ASSERT_EQ(opened.size(), 1);
        // Compared as absolute paths, so different spellings of the same folder still match.
        EXPECT_EQ(QFileInfo(opened[0]).absolutePath(), QDir(HelpFolder()).absolutePath());
        QFile page(opened[0]);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << opened[0].toStdString();
        // The page is read as UTF-8 and must contain the title text.
        EXPECT_TRUE(QString::fromUtf8(page.readAll()).contains(title)) << opened[0].toStdString();
    }

    QStringList opened;
    const HookSlot<HelpOpener>::Scoped m_keptOpener = HelpOpenerSlot().Keep();
};

TEST_F(HelpPagesTest, EveryWizardPageOpensItsOwnPageOfTheHelpFolder)
{
    KvTest::MessageBoxRecorder boxes(IDCANCEL);
    CDevSelectSheet sheet(IdsSelectConnectDevice, nullptr, 0, 0);
    sheet.Settings().deviceType = DevPlatform;
    sheet.Settings().interfaceKind = PortEthernet;
    sheet.Settings().ipAddress = KvTest::LoopbackAddress(105); // nothing listens
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    ExpectHelpFor(sheet.WelcomePage()->ExpressChoice(), QStringLiteral("Zevrak Device Update"));
    // next() steps through the pages of mode 0 in order: welcome, device type, port, then result.
    sheet.next();
    ExpectHelpFor(sheet.DevTypePage()->TypeList(), QStringLiteral("Choose device type"));
    sheet.next();
    ExpectHelpFor(sheet.PortPage()->AddressEdit(), QStringLiteral("Choose communication type"));
    opened.clear();
    // The port page's help button must open one page as well; only the count is checked.
    sheet.PortPage()->HelpButton()->click();
    EXPECT_EQ(opened.size(), 1);
    sheet.next();
    // With no instrument listening, the search ends in the retry question, which the recorder
    // answers with Cancel.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes.Boxes().empty(); }, 20000)) << "the search ends";
    ExpectHelpFor(sheet.FoundPage()->InfoEdit(), QStringLiteral("Device search result and selection"));
    EXPECT_EQ(boxes.Boxes().size(), 1u) << "only the search's question, no help failure";
    sheet.reject();
}

TEST_F(HelpPagesTest, BrowserAndLoginOpenTheirPages)
{
    ConnectTo(KvTest::LoopbackAddress(106), {QStringLiteral("Deck_1_1.krd")});
    // The browser lists the one measurement file the simulated instrument offers.
    CUpfExplorer browser(nullptr, listing, QStringLiteral("Software\\Zevrak\\KvTest\\Help"));
    browser.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&browser));
    ExpectHelpFor(browser.List(), QStringLiteral("Select the measurement to download"));
    browser.reject();

    CRemoteLoginDlg login(nullptr);
    login.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&login));
    ExpectHelpFor(login.PasswordEdit(), QStringLiteral("Remote Login"));
}

} // namespace

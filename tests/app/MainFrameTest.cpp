/*
 * Drives the main window through a test application. Each test writes any project it needs to a
 * temporary path, starts the frame with it, then acts as a user would: commands, posted version
 * messages, synthetic mouse, key, drop and close events, and overridden hooks. It then checks the
 * document, title, menus, toolbar, registry values and any windows that opened. MainFrameTest
 * registers the executable in SetUp, which must come before Start calls InitInstance. It also
 * holds a scripted user whose preset answers reply to questions and whose records list the
 * messages and open dialogs shown. MainFrameToolTest adds a shell script that the frame runs as
 * the upgrade tool.
 */
#include "tests/app/AppFixture.h"
#include "tests/update/FtpServer.h"

#include "app/AppHooks.h"
#include "app/HelpViewer.h"
#include "app/LeftView.h"
#include "app/LocalTree.h"
#include "app/Logo.h"
#include "app/MainFrame.h"
#include "app/UpgradeTool.h"
#include "app/WindowPlacement.h"
#include "grid/CommandIds.h"
#include "data/DocumentHooks.h"
#include "data/MeasSeries.h"
#include "grid/CorrMerge.h"
#include "grid/CorrMergeController.h"
#include "grid/CorrMergeDlg.h"
#include "grid/GridCtrl.h"
#include "grid/RightView.h"
#include "grid/TabGrid.h"
#include "data/ClipboardFormat.h"
#include "data/DocumentHooks.h"
#include "platform/UiHooks.h"
#include "platform/Registry.h"
#include "platform/ShellOpen.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/data/DocTestSupport.h"
#include "tests/data/ProjectTestSupport.h"
#include "tests/support/UnfedFifo.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <set>

using namespace AppTest;

namespace {

// Fixture shared by most tests here. m_app owns the frame that Start returns, and m_user answers
// the frame's questions.
class MainFrameTest : public AppTestBase
{
protected:
    // The base setup runs first, so the app below is built on a prepared environment. The module's
    // version info and path are then handed to the app so that InitInstance has an executable to
    // report.
    void SetUp() override
    {
        AppTestBase::SetUp();
        CFileVersionInfo exe;
        exe.ReadModule();
        m_app.SetExecutable(ExePath(), exe);
    }

    // An empty project starts with no project. A failed InitInstance is only recorded as a
    // failure, and MainWindow is still returned, so tests that dereference the frame check it for
    // null first where it matters.
    CMainFrame *Start(const QString &project = {})
    {
        EXPECT_TRUE(m_app.InitInstance(project));
        return m_app.MainWindow();
    }

    // Tests set answer or openAnswers before acting. They read messages, texts and openDialogNames
    // afterwards to see what the frame asked or showed.
    ProjectTest::CScriptedUser m_user;
    CTestApp m_app;
};

// Packs four 16-bit parts, most significant first. For example, Version(2, 4, 1, 7) = 2<<48 |
// 4<<32 | 1<<16 | 7. Each part must fit in 16 bits, or it spills into the next part's field.
constexpr std::uint64_t Version(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d)
{
    return a << 48 | b << 32 | c << 16 | d;
}

// Posts a version message to the frame and lets it arrive.
void Offer(CMainFrame *frame, unsigned id, std::uint64_t version)
{
    // PackVersionMessage splits the 64-bit version into the two message words. The single
    // processEvents pass lets the posted message be handled before Offer returns, so callers can
    // inspect the version menu straight away.
    const TVersionMessage m = PackVersionMessage(version);
    PostAppMessage(frame, id, m.wParam, m.lParam);
    QCoreApplication::processEvents();
}

// The version menu's items as (text, command).
std::vector<std::pair<QString, int>> VersionItems(const CMainFrame *frame)
{
    // Yields an empty list when there is no version menu. The command comes from each action's
    // "commandId" property, which reads as 0 when the property is absent.
    std::vector<std::pair<QString, int>> items;
    if (frame->VersionMenu() != nullptr) {
        for (const QAction *action : frame->VersionMenu()->actions()) {
            items.emplace_back(action->text(), action->property("commandId").toInt());
        }
    }
    return items;
}

bool IsLastOnMenuBar(CMainFrame *frame, const QMenu *menu)
{
    // True only when the menu exists and its menu action is the bar's final action. Used to prove
    // the version menu is appended after every other menu.
    return menu != nullptr && frame->menuBar()->actions().last() == menu->menuAction();
}

// Runs the event loop until `done` holds or the time is up.
bool WaitUntil(const std::function<bool()> &done, int ms = 20000)
{
    // Each pass handles events for at most 20 ms, so the deadline (20 s by default) is overshot by
    // at most one pass. The final call of done() means a condition that became true on the last
    // pass still counts.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

// The expected (text, command) pairs for the three kinds of offer. Tests compare whole vectors, so
// these also pin the menu's order: application, then device application, then device OS.
const std::pair<QString, int> kAppItem{QStringLiteral("Update Kardometer Vada to Version 2.4.1"), 2065};
const std::pair<QString, int> kDeviceAppItem{QStringLiteral("Update the application of device to version 2.5.0"), 104};
const std::pair<QString, int> kDeviceOsItem{QStringLiteral("Update the OS of device to version 1.1.0"), 104};

// Folder keys use backslashes and end with one. The tree shows the project's file name as the root
// and one node per path part, so "\A\B\" becomes A with child B, next to C.
TEST_F(MainFrameTest, ProjectOnTheCommandLineIsOpenedAndNamedInTheCaption)
{
    const QString site = Path(QStringLiteral("site.zvm"));
    WriteProject(site, {QStringLiteral("\\A\\B\\"), QStringLiteral("\\C\\")});
    CMainFrame *frame = Start(site);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(FolderKeys(frame->Document()), QStringList({QStringLiteral("\\A\\B\\"), QStringLiteral("\\C\\")}));
    EXPECT_EQ(ShownTitle(frame), QStringLiteral("Kardometer Vada - ") + site);
    EXPECT_TRUE(frame->isVisible());
    // The splitter must hold exactly two widgets, the left pane before the right one. The
    // static_cast below relies on the left pane being a CLeftView.
    ASSERT_EQ(frame->Splitter()->count(), 2);
    EXPECT_EQ(frame->Splitter()->widget(0), frame->LeftPane());
    EXPECT_EQ(frame->Splitter()->widget(1), frame->RightPane());

    const CLocalTree *tree = static_cast<CLeftView *>(frame->LeftPane())->GetTree();
    ASSERT_NE(tree, nullptr);
    const QTreeWidgetItem *root = tree->GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), QStringLiteral("site.zvm"));
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), QStringLiteral("A"));
    ASSERT_EQ(root->child(0)->childCount(), 1);
    EXPECT_EQ(root->child(0)->child(0)->text(0), QStringLiteral("B"));
    EXPECT_EQ(root->child(1)->text(0), QStringLiteral("C"));
}

// Checks that the recent-file list gets the project opened at start, and that the path shows in
// exactly one menu item across every menu and submenu.
TEST_F(MainFrameTest, AProjectOpenedAtStartIsTheFirstRecentFile)
{
    // The application's own hooks: the document tells them what it opened.
    struct HookedApp : CTestApp
    {
        // Installs the document hooks that the real application hooks produce, in place of the
        // test defaults, so the document reports opened files to the app.
        void InstallHooks() override { SetDocumentHooks(GetRealDocumentHooks()); }
        static DocumentHooks GetRealDocumentHooks()
        {
            // The application hooks are installed only inside the scope of kept, just long enough
            // for their document hooks to be copied out and returned.
            const KeptApplicationHooks kept;
            InstallApplicationHooks();
            return GetDocumentHooks();
        }
    };
    const QString site = Path(QStringLiteral("site.zvm"));
    WriteProject(site, {QStringLiteral("\\A\\")});
    HookedApp app;
    // Before the application goes: its hooks name the window.
    const auto keptDocumentHooks = DocumentHooksSlot().Keep();
    CFileVersionInfo exe;
    exe.ReadModule();
    app.SetExecutable(ExePath(), exe);
    // The app here is the local HookedApp, not the fixture's m_app, so its InitInstance runs with
    // the real document hooks.
    ASSERT_TRUE(app.InitInstance(site));
    CMainFrame *frame = app.MainWindow();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(app.RecentFiles().Entries(), QStringList{site});
    // Every item of the menus and their submenus, as the user can find them.
    QStringList items;
    // Depth first: each item's text is added before its submenu is walked, so nested recent-file
    // lists are searched too.
    const std::function<void(const QMenu *)> walk = [&](const QMenu *menu) {
        for (const QAction *action : menu->actions()) {
            items << action->text();
            if (action->menu() != nullptr) {
                walk(action->menu());
            }
        }
    };
    for (const QAction *top : frame->menuBar()->actions()) {
        if (top->menu() != nullptr) {
            walk(top->menu());
        }
    }
    // filter(site) counts items whose text contains the path. Exactly one is required, so a
    // duplicate entry fails; the joined texts are printed to help diagnose a failure.
    EXPECT_EQ(items.filter(site).size(), 1) << items.join(u'|').toStdString();
    // The frame belongs to the local app, so it is deleted here while that app still exists.
    delete frame;
}

// Checks that neither opening and painting a project, nor drawing a series shown open, marks the
// document modified.
TEST_F(MainFrameTest, OpeningAndShowingAProjectLeavesItUnmodified)
{
    const QString site = Path(QStringLiteral("site.zvm"));
    WriteProject(site, {QStringLiteral("\\"), QStringLiteral("\\A\\")}, true);
    CMainFrame *frame = Start(site);
    ASSERT_NE(frame, nullptr);
    // Several event passes plus grab() force layout and a real paint, so any edit made while
    // drawing would set the modified flag before the check.
    frame->show();
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    frame->grab();
    EXPECT_FALSE(frame->Document().IsModified());

    // A series stored open is drawn at once; drawing it is no edit either.
    CDeviceDoc &doc = frame->Document();
    // The root folder is made current, and its first series is marked expanded so the next redraw
    // draws it open. ClearModified comes after these calls and before UpdateAllViews, so only the
    // redraw itself could set the flag again.
    doc.SetCurrentFolder(doc.LookupFolder(QStringLiteral("\\")), QStringLiteral("\\"), true);
    ASSERT_GT(doc.GetCurrentFolder()->GetSeriesCount(), 0);
    doc.GetCurrentFolder()->SetExpanded(0, true);
    doc.ClearModified();
    doc.UpdateAllViews(nullptr, -1);
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
    }
    frame->grab();
    EXPECT_FALSE(doc.IsModified());
}

// A missing file yields exactly one message, IdsFileMissing. The result is an empty project whose
// title has no " - path" suffix.
TEST_F(MainFrameTest, AMissingProjectOnTheCommandLineLeavesAnEmptyProject)
{
    CMainFrame *frame = Start(Path(QStringLiteral("gone.zvm")));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(m_user.messages, std::vector<StringId>({IdsFileMissing}));
    EXPECT_FALSE(frame->Document().HasFolders());
    EXPECT_EQ(ShownTitle(frame), QStringLiteral("Kardometer Vada"));
}

// Checks drag and drop of files onto the frame. Only the project file is merged in, even though
// its extension is in capitals. The text file and the remote URL are skipped.
TEST_F(MainFrameTest, DroppedProjectFilesAreAddedAndOthersIgnored)
{
    const QString site = Path(QStringLiteral("site.zvm"));
    const QString x = Path(QStringLiteral("X.ZVM"));
    const QString text = Path(QStringLiteral("n.txt"));
    WriteProject(site, {QStringLiteral("\\A\\B\\"), QStringLiteral("\\C\\")});
    WriteProject(x, {QStringLiteral("\\X\\")});
    ASSERT_TRUE(KvTest::WriteFile(text, "text"));
    CMainFrame *frame = Start(site);

    // As the desktop delivers a drop: local files and a remote address
    // that is not a file.
    QMimeData mime;
    // The three URLs arrive in one drop. The expected folder list shows X's folder appended after
    // site's, with site still the project path.
    mime.setUrls(
        {QUrl::fromLocalFile(x), QUrl::fromLocalFile(text), QUrl(QStringLiteral("https://example.org/r.zvm"))});
    const QPoint at(frame->width() / 2, frame->height() / 2);
    // The enter event is sent first and must be accepted. The frame then receives the drop at the
    // window's centre, as the desktop would deliver it.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame, &drop);
    EXPECT_EQ(FolderKeys(frame->Document()),
              QStringList({QStringLiteral("\\A\\B\\"), QStringLiteral("\\C\\"), QStringLiteral("\\X\\")}));
    EXPECT_TRUE(m_user.messages.empty()); // no question to save
    EXPECT_EQ(frame->Document().GetProjectPath(), site);
}

// Enable states change only when UpdateCommandUI runs, so it is called after each change before
// reading them. With no project, only Open and Add are enabled. A plain project enables Save As
// but not DXF export. A project written with the extra flag and a current folder enables DXF
// export.
TEST_F(MainFrameTest, ListCommandsFollowTheProject)
{
    CMainFrame *frame = Start();
    EXPECT_EQ(ShownTitle(frame), QStringLiteral("Kardometer Vada"));
    const int disabled[] = {Cmd::SaveProject, Cmd::SaveProjectAs, Cmd::CloseProject, Cmd::ExportCsv, Cmd::ExportGraphic,
                            Cmd::Copy,        Cmd::Delete,        Cmd::SelectAll,    Cmd::Print,     Cmd::ExportDxf};
    frame->UpdateCommandUI();
    for (const int id : disabled) {
        EXPECT_FALSE(frame->Action(id)->isEnabled()) << id;
    }
    EXPECT_TRUE(frame->Action(Cmd::OpenProject)->isEnabled());
    EXPECT_TRUE(frame->Action(Cmd::AddProject)->isEnabled());

    const QString plain = Path(QStringLiteral("plain.zvm"));
    const QString corrosion = Path(QStringLiteral("corrosion.zvm"));
    WriteProject(plain, {QStringLiteral("\\A\\")});
    WriteProject(corrosion, {QStringLiteral("\\A\\")}, true);
    ASSERT_TRUE(frame->OpenProject(plain));
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->Action(Cmd::SaveProjectAs)->isEnabled());
    EXPECT_FALSE(frame->Action(Cmd::ExportDxf)->isEnabled());
    ASSERT_TRUE(frame->OpenProject(corrosion));
    CDeviceDoc &doc = frame->Document();
    doc.SetCurrentFolder(doc.LookupFolder(QStringLiteral("\\A\\")), QStringLiteral("\\A\\"), true);
    frame->UpdateCommandUI();
    EXPECT_TRUE(frame->Action(Cmd::ExportDxf)->isEnabled());
}

// ASSERT_NE stops at the first missing action, before isEnabled would be called on a null pointer.
// These commands must be enabled even without a project.
TEST_F(MainFrameTest, OwnCommandsAreAlwaysEnabled)
{
    CMainFrame *frame = Start();
    frame->UpdateCommandUI();
    for (const int id : {Cmd::DeviceDownload, Cmd::DeviceAdd, Cmd::DeleteAllOnDevice, Cmd::UpdateDevice,
                         Cmd::AppSettings, Cmd::CheckForUpdates, Cmd::AppAbout, Cmd::AppExit}) {
        ASSERT_NE(frame->Action(id), nullptr) << id;
        EXPECT_TRUE(frame->Action(id)->isEnabled()) << id;
    }
}

// The document is marked modified and the scripted answer is cancel. The only message expected is
// the save question, and the project path stays as it was.
TEST_F(MainFrameTest, TheDownloadCommandClosesTheProjectFirst)
{
    const QString site = Path(QStringLiteral("site.zvm"));
    WriteProject(site, {QStringLiteral("\\A\\")});
    CMainFrame *frame = Start(site);
    frame->Document().SetModified();
    m_user.answer = IDCANCEL;
    frame->ExecuteCommand(Cmd::DeviceDownload);
    // Cancelling the question to save ends the command before the instrument is asked.
    EXPECT_EQ(m_user.messages, std::vector<StringId>({IdsWouldYouLikeSave}));
    EXPECT_EQ(frame->Document().GetProjectPath(), site);
}

// Checks how often views are notified after settings change: once for a language change, and once
// per series for a format change.
TEST_F(MainFrameTest, ALanguageChangeUpdatesTheViewsOnceAFormatChangeOncePerSeries)
{
    const QString site = Path(QStringLiteral("site.zvm"));
    WriteProject(site, {QStringLiteral("\\A\\")});
    CMainFrame *frame = Start(site);
    CDeviceDoc &doc = frame->Document();
    auto folder = std::make_unique<CDeviceData>();
    for (const char *name : {"one", "two", "three"}) {
        // Each of the three series is added as one block under its own name. The folder then holds
        // series 0 to 2, which the per-series hints below refer to.
        ASSERT_TRUE(SeriesSupport::AddBlock(*folder, 1, SeriesSupport::CoverBlock(1, 20), QString::fromLatin1(name)));
    }
    // raw is kept so the folder can still be made current after the unique_ptr is handed to
    // AddFolder.
    CDeviceData *raw = folder.get();
    ASSERT_TRUE(doc.AddFolder(QStringLiteral("\\S\\"), folder));
    doc.SetCurrentFolder(raw, QStringLiteral("\\S\\"), true);
    ASSERT_EQ(doc.GetSeriesCount(), 3);

    std::vector<QString> log;
    // RecordingWindow logs each update as "view <message> <hint>". It is attached to the document
    // so every UpdateAllViews call is seen.
    RecordingWindow view(QStringLiteral("view"), &log);
    doc.AddView(&view);
    const QString changed = QString::number(UM_DOC_CHANGED);
    // A language change, even together with the other flags, gives one UM_DOC_CHANGED with hint
    // -1. A format change alone gives one per series, with hints 0, 1 and 2. All flags false gives
    // no update at all.
    frame->ApplySettingsChanges(true, true, true);
    EXPECT_EQ(log, std::vector<QString>({QStringLiteral("view ") + changed + QStringLiteral(" -1")}));
    log.clear();
    frame->ApplySettingsChanges(false, true, false);
    EXPECT_EQ(log, std::vector<QString>({QStringLiteral("view ") + changed + QStringLiteral(" 0"),
                                         QStringLiteral("view ") + changed + QStringLiteral(" 1"),
                                         QStringLiteral("view ") + changed + QStringLiteral(" 2")}));
    log.clear();
    frame->ApplySettingsChanges(false, false, false);
    EXPECT_TRUE(log.empty());
    doc.RemoveView(&view);
}

// Checks that a close with unsaved changes waits for the save question and stays open when it is
// cancelled.
TEST_F(MainFrameTest, CancellingTheSaveQuestionKeepsTheWindowOpen)
{
    const QString site = Path(QStringLiteral("site.zvm"));
    WriteProject(site, {QStringLiteral("\\A\\")});
    CMainFrame *frame = Start(site);
    frame->setGeometry(40, 50, 600, 400);
    frame->Document().SetModified();
    m_user.answer = IDCANCEL;

    // A QCloseEvent sent directly goes through the frame's closeEvent. Not being accepted means
    // the window stays open.
    QCloseEvent close;
    QApplication::sendEvent(frame, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(frame->Document().GetProjectPath(), site);
    EXPECT_EQ(m_user.messages, std::vector<StringId>({IdsWouldYouLikeSave}));
    // The window's place was stored before the question.
    std::uint32_t left = 0;
    // The registry must already hold MainFrmLeft, although the close was refused. The placement is
    // stored before the question is asked.
    EXPECT_TRUE(CRegistry(CRezuApp::SettingsKey()).ReadDword(QStringLiteral("MainFrmLeft"), left));

    // With the answer "no", the same close is accepted without saving.
    m_user.answer = IDNO;
    QCloseEvent again;
    QApplication::sendEvent(frame, &again);
    EXPECT_TRUE(again.isAccepted());
}

// Checks the version menu's lifetime: offers create it as the last menu, a zero offer removes it,
// and its items keep a fixed order.
TEST_F(MainFrameTest, VersionOffersMakeTheLastMenuAndZerosRemoveIt)
{
    CMainFrame *frame = Start();
    EXPECT_EQ(frame->VersionMenu(), nullptr);
    const qsizetype menus = frame->menuBar()->actions().size();

    // The fourth part (7) does not show in the item text, which reads 2.4.1.
    Offer(frame, UM_APP_VERSION, Version(2, 4, 1, 7));
    ASSERT_TRUE(IsLastOnMenuBar(frame, frame->VersionMenu()));
    EXPECT_EQ(frame->VersionMenu()->title(), QStringLiteral("New version available!"));
    EXPECT_EQ(VersionItems(frame), (std::vector{kAppItem}));
    // A zero version withdraws the application offer. With no offers left, the menu is removed and
    // the menu bar is back to its earlier size.
    Offer(frame, UM_APP_VERSION, 0);
    EXPECT_EQ(frame->VersionMenu(), nullptr);
    EXPECT_EQ(frame->menuBar()->actions().size(), menus);

    // An OS offer alone has its menu; the items keep their order whatever
    // the order of the offers, and the menu stays last and single.
    Offer(frame, UM_DEVICE_OS_VERSION, Version(1, 1, 0, 0));
    // The offers arrive as OS, then application, then device application. The items are still
    // listed as application, device application, device OS.
    EXPECT_EQ(VersionItems(frame), (std::vector{kDeviceOsItem}));
    Offer(frame, UM_APP_VERSION, Version(2, 4, 1, 0));
    EXPECT_EQ(VersionItems(frame), (std::vector{kAppItem, kDeviceOsItem}));
    Offer(frame, UM_DEVICE_APP_VERSION, Version(2, 5, 0, 0));
    EXPECT_EQ(VersionItems(frame), (std::vector{kAppItem, kDeviceAppItem, kDeviceOsItem}));
    EXPECT_TRUE(IsLastOnMenuBar(frame, frame->VersionMenu()));
    EXPECT_EQ(frame->menuBar()->actions().size(), menus + 1);

    // A language change rebuilds it with the rest of the texts.
    frame->ApplySettingsChanges(true, false, false);
    // After the rebuild the same three items remain, and the menu is still last on the bar.
    EXPECT_EQ(VersionItems(frame), (std::vector{kAppItem, kDeviceAppItem, kDeviceOsItem}));
    EXPECT_TRUE(IsLastOnMenuBar(frame, frame->VersionMenu()));

    // Closing the frame clears the version menu.
    EXPECT_TRUE(frame->close());
    EXPECT_EQ(frame->VersionMenu(), nullptr);
}

// Checks the version check at start-up against a local FTP server holding five installer files.
TEST_F(MainFrameTest, TheStartTimeCheckOffersTheNewestInstallerInTheMenu)
{
    FtpServer server;
    ASSERT_TRUE(server.Running());
    for (const char *name :
         {"Setup_V_2_4_0.exe", "Setup_V_2_5_0.exe", "Setup_V_2_9_1.EXE", "Setup_2_9_1.exe", "Setup.v2_V_2_9_1.exe"}) {
        server.Put(QStringLiteral("ZvUpgrade/Kardometer Vada/") + QLatin1String(name), "installer");
    }
    const CRegistry update(UpdateSettingsKey());
    // The update settings point the check at the local server and its account, and must be written
    // before Start so the frame's check finds them.
    update.WriteString(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    update.WriteString(QStringLiteral("Port"), QString::number(server.port));
    update.WriteString(QStringLiteral("User"), QLatin1String(FtpServer::User));
    update.WriteString(QStringLiteral("Password"), QLatin1String(FtpServer::Password));
    SetUpdateEnvironment({CVersion(QStringLiteral("2.3.0.0")), QStringLiteral("Kardometer Vada"), {}});

    CMainFrame *frame = Start();
    // The check finishes some time after the start, so the test waits up to 20 s for the menu to
    // appear.
    EXPECT_TRUE(WaitUntil([frame] { return frame->VersionMenu() != nullptr; }));
    EXPECT_EQ(VersionItems(frame), (std::vector<std::pair<QString, int>>{
                                       {QStringLiteral("Update Kardometer Vada to Version 2.5.0"), 2065}}));
    // Passes an empty environment so later tests do not see this one's version and product.
    SetUpdateEnvironment({});
}

TEST_F(MainFrameTest, CheckingForUpdatesAsksToSaveFirstAndStopsOnCancel)
{
    const QString site = Path(QStringLiteral("site.zvm"));
    WriteProject(site, {QStringLiteral("\\A\\")});
    CMainFrame *frame = Start(site);
    frame->Document().SetModified();
    m_user.answer = IDCANCEL;
    frame->ExecuteCommand(Cmd::CheckForUpdates);
    // No wizard came up (it would wait for the user here).
    EXPECT_EQ(m_user.messages, std::vector<StringId>({IdsWouldYouLikeSave}));
    EXPECT_EQ(frame->Document().GetProjectPath(), site);
}

// Fixture whose upgrade tool is a shell script. The script writes its arguments, one per line, to
// argv.txt beside itself, then sleeps 0.4 s so the frame is seen waiting.
class MainFrameToolTest : public MainFrameTest
{
protected:
    void SetUp() override
    {
        MainFrameTest::SetUp();
        tool = Path(QStringLiteral("tool/ZvUpgrade"));
        // The tool's folder must exist before the script is written. The owner execute permission
        // set below is what lets the frame run it.
        QDir().mkpath(QFileInfo(tool).absolutePath());
        QFile script(tool);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Long enough for the window to be seen waiting.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/argv.txt\"\nsleep 0.4\n");
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    // The tool path is stored before Start so the frame uses it. All three offers are made, which
    // puts the device application item at index 1.
    CMainFrame *StartWithOffers(const QString &program)
    {
        CRegistry(UpdateSettingsKey()).WriteString(QStringLiteral("UpgradeTool"), program);
        CMainFrame *frame = Start();
        Offer(frame, UM_APP_VERSION, Version(2, 4, 1, 0));
        Offer(frame, UM_DEVICE_APP_VERSION, Version(2, 5, 0, 0));
        Offer(frame, UM_DEVICE_OS_VERSION, Version(1, 1, 0, 0));
        return frame;
    }

    // Chooses the menu's instrument item, as the user would.
    static void ChooseDeviceItem(CMainFrame *frame)
    {
        // Index 1 holds the device application item, given the fixed order of application, device
        // application, device OS.
        ASSERT_NE(frame->VersionMenu(), nullptr);
        frame->VersionMenu()->actions().at(1)->trigger();
        QCoreApplication::processEvents();
    }

    QString tool;
};

TEST_F(MainFrameToolTest, TheDeviceItemRunsTheToolWithTheWindowDisabledButAlive)
{
    // The probe is polled every 50 ms and records whether the frame was ever disabled. It can only
    // fire while ChooseDeviceItem is still running the tool, so seenWaiting proves events were
    // handled meanwhile.
    CMainFrame *frame = StartWithOffers(tool);
    KvTest::MessageBoxRecorder boxes;
    bool seenWaiting = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { seenWaiting = seenWaiting || !frame->isEnabled(); });
    probe.start(50);
    ChooseDeviceItem(frame);

    EXPECT_TRUE(seenWaiting); // events ran while the tool did, the window taking no input
    EXPECT_TRUE(frame->isEnabled());
    QFile argv(QDir(QFileInfo(tool).absolutePath()).filePath(QStringLiteral("argv.txt")));
    ASSERT_TRUE(argv.open(QIODevice::ReadOnly));
    // The script records one line per argument: the option, then a single device type.
    EXPECT_EQ(argv.readAll(), "-DeviceTypeList\n0d-02010-0\n");
    const CRegistry settings(UpgradeToolSettingsKey());
    QString value;
    // Both keys must have been written for the tool. After the second read, value holds
    // LanguageFile, and its ending is checked.
    EXPECT_TRUE(settings.ReadString(QStringLiteral("Pfad"), value));
    EXPECT_TRUE(settings.ReadString(QStringLiteral("LanguageFile"), value));
    EXPECT_TRUE(value.endsWith(QStringLiteral("/ZvUpgrade.exe")));
    EXPECT_TRUE(boxes.Boxes().empty());
    // After a successful run, both device items (application and OS) are gone, and only the
    // application offer is left.
    EXPECT_EQ(VersionItems(frame), (std::vector{kAppItem}));
}

// Checks a close request made while the tool runs: the window stays up until the tool exits, then
// goes.
TEST_F(MainFrameToolTest, AWindowCloseWhileTheToolRunsEndsTheWindowAfterTheTool)
{
    // This tool runs until the test lets it go.
    const QString go = Path(QStringLiteral("tool/go"));
    // Truncate replaces the longer default script. This one loops until the go file exists, so the
    // test decides when the tool ends.
    QFile script(tool);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
    script.write(QStringLiteral("#!/bin/sh\nwhile [ ! -e '%1' ]; do sleep 0.05; done\n").arg(go).toUtf8());
    script.close();

    // QPointer turns null once the frame is deleted, which is how the end of the window is
    // detected.
    QPointer<CMainFrame> frame = StartWithOffers(tool);
    frame->show();
    KvTest::MessageBoxRecorder boxes;
    bool closeSent = false;
    bool openAfterClose = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        // Acts once, on the first tick that finds the frame disabled, meaning the tool is running.
        // It sends the close, notes whether the window is still visible, and only then creates the
        // go file that ends the tool.
        if (!closeSent && frame && !frame->isEnabled()) {
            // What a window manager's close button does.
            frame->windowHandle()->close();
            closeSent = true;
            openAfterClose = !frame.isNull() && frame->isVisible();
            QFile(go).open(QIODevice::WriteOnly);
        }
    });
    user.start(20);
    ChooseDeviceItem(frame);

    EXPECT_TRUE(closeSent);
    EXPECT_TRUE(openAfterClose);                            // not while the tool ran
    EXPECT_TRUE(WaitUntil([&] { return frame.isNull(); })); // but once it ended
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(MainFrameToolTest, AToolThatCannotStartIsReportedAndTheOffersStay)
{
    const QString missing = Path(QStringLiteral("tool/absent"));
    // The configured program does not exist.
    CMainFrame *frame = StartWithOffers(missing);
    KvTest::MessageBoxRecorder boxes;
    ChooseDeviceItem(frame);
    // Exactly one message box must appear, and it must name the missing path. The frame is
    // re-enabled and all three offers stay listed.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains(missing));
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_EQ(VersionItems(frame), (std::vector{kAppItem, kDeviceAppItem, kDeviceOsItem}));
}

// Closes the window as the user does and lets it go.
void CloseAndWait(QPointer<CMainFrame> frame)
{
    // The QPointer is taken by value and tracks the frame itself, so the wait ends when that frame
    // is deleted.
    ASSERT_TRUE(frame->close());
    EXPECT_TRUE(WaitUntil([&] { return frame.isNull(); }));
}

// Checks that the window's rectangle and maximised state come back on every restart.
TEST_F(MainFrameTest, TheWindowComesBackWithTheRectangleItHadAndItsMaximisedState)
{
    QPointer<CMainFrame> frame = Start();
    ASSERT_NE(frame, nullptr);
    // The platform puts a frame around the window, as a window manager does.
    ASSERT_NE(frame->frameGeometry(), frame->geometry());
    const QRect placed(100, 120, 700, 500);
    frame->setGeometry(placed);
    CloseAndWait(frame);
    // Five restarts in a row must each give back exactly the placed rectangle, so any offset
    // gained on each save and restore would show up as drift.
    for (int start = 0; start < 5; ++start) {
        SCOPED_TRACE(start);
        frame = new CMainFrame;
        frame->show();
        EXPECT_EQ(frame->geometry(), placed);
        EXPECT_FALSE(frame->isMaximized());
        CloseAndWait(frame);
    }

    frame = new CMainFrame;
    // The maximised state is stored on close. The next start shows maximised, and showNormal
    // returns to the earlier normal rectangle, which was stored apart from the maximised one.
    frame->showMaximized();
    ASSERT_TRUE(WaitUntil([&] { return frame->isMaximized(); }));
    CloseAndWait(frame);
    frame = new CMainFrame;
    frame->show();
    EXPECT_TRUE(frame->isMaximized());
    frame->showNormal();
    EXPECT_TRUE(WaitUntil([&] { return frame->geometry() == placed; })) << "the normal rectangle is kept apart";
    CloseAndWait(frame);

    // A rectangle of a screen that is gone comes back on this one.
    const CRegistry settings(CRezuApp::SettingsKey());
    // Left 5000 and right 5700 keep the stored width at 700, which matches placed. The window must
    // come back on the primary screen with its size unchanged.
    settings.WriteDword(QStringLiteral("MainFrmLeft"), 5000);
    settings.WriteDword(QStringLiteral("MainFrmRight"), 5700);
    frame = new CMainFrame;
    frame->show();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().intersects(frame->geometry()));
    EXPECT_EQ(frame->geometry().size(), placed.size());
    CloseAndWait(frame);
}

// Checks against two screens side by side, with the primary at the origin.
TEST(WindowPlacement, ARectangleNoScreenShowsIsMovedOntoThePrimary)
{
    const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    struct Case
    {
        QRect stored;
        QRect restored;
    };
    // A rectangle inside a screen, or partly on the second one, is kept. One left of every screen
    // moves to the primary's origin at its own size. One larger than the primary is cut to the
    // primary's 1920x1080.
    for (const Case &c : {Case{{100, 100, 800, 600}, {100, 100, 800, 600}},
                          Case{{3000, 900, 800, 600}, {3000, 900, 800, 600}},    // partly on the second
                          Case{{-900, 100, 800, 600}, {0, 0, 800, 600}},         // left of every screen
                          Case{{4000, 2000, 2500, 1500}, {0, 0, 1920, 1080}}}) { // and larger than it
        EXPECT_EQ(CWindowPlacement::OntoScreens(c.stored, screens), c.restored) << c.stored.x();
    }
}

// A first start, with nothing stored, and a start whose rectangle lies on
// no screen put the frame, title bar and all, on the available area.
TEST_F(MainFrameTest, AFirstStartAndALostScreenPutTheTitleBarOnTheScreen)
{
    // On a first start, the frame's top-left lands at the available area's top-left plus (2, 2).
    // The client size is half the screen's width and nine tenths of its height, each minus 2; for
    // a 1920x1080 screen that is 958x970.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QPointer<CMainFrame> frame = Start();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    ASSERT_GT(frame->geometry().top(), frame->frameGeometry().top()) << "a frame with a title bar";
    EXPECT_EQ(frame->frameGeometry().topLeft(), area.topLeft() + QPoint(2, 2));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    EXPECT_EQ(frame->size(), QSize(screen.width() / 2 - 2, screen.height() * 9 / 10 - 2));
    CloseAndWait(frame);

    const CRegistry settings(CRezuApp::SettingsKey());
    // Stored values that lie on no screen put the frame's top-left exactly at the available area's
    // corner, with no 2-pixel inset.
    settings.WriteDword(QStringLiteral("MainFrmLeft"), 5000);
    settings.WriteDword(QStringLiteral("MainFrmRight"), 5700);
    frame = new CMainFrame;
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    EXPECT_EQ(frame->frameGeometry().topLeft(), area.topLeft());
    CloseAndWait(frame);

    // What the user placed comes back as it was, frame and all.
    frame = new CMainFrame;
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    // The rectangle is set after the window is exposed, so the frame geometry read here includes
    // the real title bar. The next start must reproduce that frame geometry exactly.
    frame->setGeometry(QRect(150, 90, 600, 400));
    const QRect placedFrame = frame->frameGeometry();
    CloseAndWait(frame);
    frame = new CMainFrame;
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    EXPECT_EQ(frame->frameGeometry(), placedFrame);
    CloseAndWait(frame);
}

// Checks moving a frame into the available area, which here starts at y 30 below a top panel.
TEST(WindowPlacement, AFrameIsMovedIntoTheAvailableArea)
{
    const QRect area(0, 30, 1920, 1020); // a panel along the top
    struct Case
    {
        QRect frame;
        QRect placed;
    };
    // The default frame at (2, 2) moves down to y 30. A frame over the far edges is pushed back: x
    // = 1920 - 800 = 1120, and y = 30 + 1020 - 600 = 450. A frame larger than the area becomes the
    // area itself.
    for (const Case &c : {Case{{2, 2, 960, 972}, {2, 30, 960, 972}},          // the defaults under the panel
                          Case{{100, 100, 800, 600}, {100, 100, 800, 600}},   // inside: kept
                          Case{{1500, 800, 800, 600}, {1120, 450, 800, 600}}, // over the far edges
                          Case{{-50, -50, 2500, 1500}, {0, 30, 1920, 1020}}}) {
        EXPECT_EQ(CWindowPlacement::FrameInside(c.frame, area), c.placed) << c.frame.x();
    }
}

// Checks the logo's tips, its placement beside the toolbar, hiding in a narrow window, and the
// page opened by a click.
TEST_F(MainFrameTest, TheLogoStepsAsideForTheToolbarAndOpensTheHomePage)
{
    QList<QUrl> opened;
    // The override records each URL and reports success. recordUrls holds the override for the
    // whole test.
    const auto recordUrls = OpenUrlSlot().Override([&](const QUrl &url) {
        opened << url;
        return true;
    });
    CMainFrame *frame = Start();
    CLogo *logo = frame->Logo();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->toolTip(), QStringLiteral("Go to www.zevrak.example"));
    EXPECT_EQ(logo->statusTip(), QStringLiteral("Go to www.zevrak.example"));

    // Several event passes let layout and the logo's own placement catch up with the new size.
    auto resizeTo = [frame](int width) {
        frame->resize(width, 500);
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
        }
    };
    resizeTo(1200);
    EXPECT_TRUE(logo->isVisible());
    // The logo's right edge, plus one style frame width, must reach the window's width. It must
    // also be centred vertically on the toolbar.
    EXPECT_EQ(logo->geometry().right() + 1 + logo->style()->pixelMetric(QStyle::PM_DefaultFrameWidth), frame->width());
    const QWidget *toolBar = frame->findChild<QWidget *>(QStringLiteral("MainToolBar"));
    ASSERT_NE(toolBar, nullptr);
    EXPECT_EQ(logo->y(), toolBar->y() + (toolBar->height() - logo->height()) / 2);

    // At 420 pixels wide the logo is hidden, and widening again brings it back.
    resizeTo(420);
    EXPECT_FALSE(logo->isVisible());
    resizeTo(1200);
    EXPECT_TRUE(logo->isVisible());

    logo->click();
    EXPECT_EQ(opened, QList<QUrl>({QUrl(QStringLiteral("https://www.zevrak.example/"))}));
}

// The toolbar's button of command `id`.
QToolButton *ToolButton(CMainFrame *frame, int id)
{
    // Yields null when there is no toolbar or the command has no button on it. Tests that click
    // the result assert on it first, where needed.
    auto *bar = frame->findChild<QToolBar *>(QStringLiteral("MainToolBar"));
    return bar != nullptr ? qobject_cast<QToolButton *>(bar->widgetForAction(frame->Action(id))) : nullptr;
}

// Checks that cancelling the open dialog changes nothing and asks nothing first, whether or not
// the project was modified.
TEST_F(MainFrameTest, OpenCancelledInTheFileDialogKeepsTheProjectAsItWas)
{
    const QString site = Path(QStringLiteral("site.zvm"));
    WriteProject(site, {QStringLiteral("\\A\\")});
    CMainFrame *frame = Start(site);
    ASSERT_NE(frame, nullptr);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    QToolButton *open = ToolButton(frame, Cmd::OpenProject);
    ASSERT_NE(open, nullptr);

    // Unmodified: cancel opens nothing and closes nothing.
    QTest::mouseClick(open, Qt::LeftButton);
    // The scripted user has no open answer ready, so the dialog is cancelled. The project, its
    // folders, its clean state and the title all stay the same.
    EXPECT_EQ(frame->Document().GetProjectPath(), site);
    EXPECT_FALSE(frame->Document().IsModified());
    EXPECT_EQ(FolderKeys(frame->Document()), QStringList({QStringLiteral("\\A\\")}));
    EXPECT_EQ(ShownTitle(frame), QStringLiteral("Kardometer Vada - ") + site);

    // Modified: no save question before a file is chosen.
    frame->Document().SetModified();
    // Even with changes unsaved, no save question comes before the dialog. It would only be asked
    // once a file had been chosen.
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_TRUE(m_user.messages.empty());
    EXPECT_TRUE(frame->Document().IsModified());
    EXPECT_EQ(frame->Document().GetProjectPath(), site);
    // One dialog was opened per click. The second one started at *.zvm in the project's own
    // folder.
    ASSERT_EQ(m_user.openDialogNames.size(), 2u);
    EXPECT_EQ(m_user.openDialogNames.back(), Path(QStringLiteral("*.zvm")));
}

// Checks that a pipe chosen in the open dialog is refused with a message and leaves the project
// untouched.
TEST_F(MainFrameTest, APipeChosenInTheOpenDialogIsRefusedAtOnceAndTheProjectStays)
{
    const QString site = Path(QStringLiteral("site.zvm"));
    WriteProject(site, {QStringLiteral("\\A\\")});
    CMainFrame *frame = Start(site);
    ASSERT_NE(frame, nullptr);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    const QString pipe = Path(QStringLiteral("pipe.zvm"));
    // A FIFO with no writer. Opening it for reading would block, so the frame must reject it
    // before any such open.
    const KvTest::CUnfedFifo fifo(pipe);
    ASSERT_TRUE(fifo.Made());

    m_user.openAnswers = {pipe};
    QTest::mouseClick(ToolButton(frame, Cmd::OpenProject), Qt::LeftButton);
    // The only message is IdsNotFileNotProject. Its text names the pipe, and ReleasedAReader shows
    // whether any reader was left blocked on it.
    EXPECT_EQ(m_user.messages, std::vector<StringId>{IdsNotFileNotProject});
    ASSERT_FALSE(m_user.texts.empty());
    EXPECT_EQ(m_user.texts.back(), pipe + QStringLiteral(" is not a regular file, not a project file."));
    EXPECT_EQ(frame->Document().GetProjectPath(), site);
    EXPECT_EQ(FolderKeys(frame->Document()), QStringList({QStringLiteral("\\A\\")}));
    EXPECT_FALSE(fifo.ReleasedAReader()) << "the open waited for a writer";
}

// Checks that Ctrl+S pressed in a name editor commits the name, closes the editor and saves it to
// disk.
TEST_F(MainFrameTest, CtrlSWhileANameIsTypedSavesTheNewNameAndClosesTheEditor)
{
    const QString site = Path(QStringLiteral("site.zvm"));
    WriteProject(site, {QStringLiteral("\\")}, true);
    CMainFrame *frame = Start(site);
    ASSERT_NE(frame, nullptr);
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
    CDeviceDoc &doc = frame->Document();
    doc.SetCurrentFolder(doc.LookupFolder(QStringLiteral("\\")), QStringLiteral("\\"), true);
    GridCtrl *grid = static_cast<CRightView *>(frame->RightPane())->Page()->Grid();
    ASSERT_GE(grid->GetRowCount(), 2);

    // With other changes unsaved, and with the name the only change.
    for (const bool modified : {true, false}) {
        // The first pass saves along with other unsaved changes. That save clears the flag, so in
        // the second pass the new name is the only change.
        SCOPED_TRACE(modified ? "modified project" : "unmodified project");
        const QString name = modified ? QStringLiteral("North deck") : QStringLiteral("South deck");
        if (modified) {
            doc.SetModified();
        }
        grid->setFocus();
        // F2 on cell (1, 1) opens the editor. The name typed there ends up as series 0's name, as
        // the checks below show.
        grid->SetFocusCell(1, 1);
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit *editor = grid->Editor();
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, name);
        // Save is enabled only by a command update, which the event loop would normally run while
        // idle; it is called here so Ctrl+S finds the command enabled.
        frame->UpdateCommandUI(); // as the idle pass does
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);

        EXPECT_EQ(grid->Editor(), nullptr);
        EXPECT_EQ(doc.GetSeriesName(0), name);
        EXPECT_FALSE(doc.IsModified());
        // A fresh document reads the file back, proving the name reached disk and not just the
        // open document.
        CDeviceDoc reopened;
        ASSERT_TRUE(reopened.OpenProject(site, false));
        EXPECT_EQ(reopened.LookupFolder(QStringLiteral("\\"))->GetFileName(0), name);
    }
}

// Checks every toolbar button: each must have a tip and a drawn 24x24 picture unlike every other
// button's.
TEST_F(MainFrameTest, EveryToolbarButtonShowsAPictureAndATipNamingItsCommand)
{
    CMainFrame *frame = Start();
    ASSERT_NE(frame, nullptr);
    auto *bar = frame->findChild<QToolBar *>(QStringLiteral("MainToolBar"));
    ASSERT_NE(bar, nullptr);
    std::vector<QImage> pictures;
    for (QAction *action : bar->actions()) {
        if (action->isSeparator()) {
            continue;
        }
        SCOPED_TRACE(action->text().toStdString());
        EXPECT_FALSE(action->toolTip().isEmpty());
        const QImage picture = action->icon().pixmap(QSize(24, 24)).toImage();
        ASSERT_FALSE(picture.isNull());
        // Drawn, not blank: more than a couple of colours.
        std::set<QRgb> colours;
        // Every pixel's colour goes into a set. More than four distinct colours counts as a drawn
        // picture, not a blank or flat one.
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                colours.insert(picture.pixel(x, y));
            }
        }
        EXPECT_GT(colours.size(), 4u);
        // Each picture is compared with all earlier ones, so two buttons sharing a picture fail.
        // Exactly nine buttons, not counting separators, are expected.
        for (const QImage &other : pictures) {
            EXPECT_NE(other, picture);
        }
        pictures.push_back(picture);
    }
    EXPECT_EQ(pictures.size(), 9u);
}

// Checks the manual: a message when it is missing, and otherwise one viewer window, reached from
// F1, the toolbar and the menu.
TEST_F(MainFrameTest, HelpFromTheMenuTheToolbarAndF1ShowsTheManualInTheProgramsOwnViewer)
{
    // The application's own hooks, on a desktop without a browser: every
    // address handed to it fails.
    const KeptApplicationHooks kept;
    // opened records every URL handed to the desktop. Returning false makes each of those opens
    // fail.
    InstallApplicationHooks();
    std::vector<QUrl> opened;
    const auto noBrowser = OpenUrlSlot().Override([&opened](const QUrl &url) {
        opened.push_back(url);
        return false;
    });
    KvTest::MessageBoxRecorder boxes;
    CMainFrame *frame = Start();
    ASSERT_NE(frame, nullptr);
    frame->show();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const QString manual = Path(QStringLiteral("bin/help/manual.html"));

    // Not shipped: the message names the file the program looked for.
    QTest::keyClick(frame, Qt::Key_F1);
    // Without the manual, F1 opens no viewer and shows one box. That box must contain the full
    // path looked for.
    EXPECT_EQ(CHelpViewer::Current(), nullptr);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains(manual)) << boxes.Boxes()[0].text.toStdString();

    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("bin/help"))));
    // Two pages are written. The manual links to keys.html#list and to an outside address, and
    // each page's <title> becomes the viewer's window title.
    ASSERT_TRUE(KvTest::WriteFile(manual, "<html><head><title>The manual</title></head><body>"
                                          "<p><a href=\"keys.html#list\">Keys</a> "
                                          "<a href=\"https://www.zevrak.example/\">Maker</a></p></body></html>"));
    ASSERT_TRUE(KvTest::WriteFile(Path(QStringLiteral("bin/help/keys.html")),
                                  "<html><head><title>Keys</title></head><body><h2 id=\"list\">Keys of the list"
                                  "</h2></body></html>"));
    QAction *help = frame->Action(Cmd::HelpManual);
    // F1 is the platform's standard help-contents key, bound to the manual command.
    EXPECT_EQ(help->shortcut(), QKeySequence(QKeySequence::HelpContents));
    QTest::keyClick(frame, Qt::Key_F1);
    QPointer<CHelpViewer> viewer = CHelpViewer::Current();
    ASSERT_NE(viewer, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(viewer));
    EXPECT_EQ(viewer->Browser()->source(), QUrl::fromLocalFile(manual));
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("The manual"));
    EXPECT_TRUE(viewer->Browser()->toPlainText().contains(QStringLiteral("Keys")));

    // Links between the pages are followed in the viewer, by the keyboard;
    // an address outside them goes to the desktop.
    QTest::keyClick(viewer->Browser(), Qt::Key_Tab);
    // The first Tab selects the relative link, and Return follows it inside the viewer. Alt+Left
    // goes back, and nothing reaches the desktop.
    QTest::keyClick(viewer->Browser(), Qt::Key_Return);
    EXPECT_EQ(viewer->Browser()->source().toLocalFile(), Path(QStringLiteral("bin/help/keys.html")));
    EXPECT_EQ(viewer->windowTitle(), QStringLiteral("Keys"));
    QTest::keyClick(viewer->Browser(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(viewer->Browser()->source(), QUrl::fromLocalFile(manual));
    EXPECT_TRUE(opened.empty());
    QTest::keyClick(viewer->Browser(), Qt::Key_Tab);
    QTest::keyClick(viewer->Browser(), Qt::Key_Tab);
    // Two Tabs select the outside link. Return hands it to the desktop hook, which records it and
    // fails. Still only one box appears in this test, as checked below.
    QTest::keyClick(viewer->Browser(), Qt::Key_Return);
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl(QStringLiteral("https://www.zevrak.example/"))});

    // The toolbar's button and the menu's item bring up the same window.
    QTest::mouseClick(ToolButton(frame, Cmd::HelpManual), Qt::LeftButton);
    bool inMenu = false;
    for (QAction *menu : frame->menuBar()->actions()) {
        inMenu = inMenu || (menu->menu() != nullptr && menu->menu()->actions().contains(help));
    }
    EXPECT_TRUE(inMenu);
    help->trigger();
    EXPECT_EQ(CHelpViewer::Current(), viewer.data());
    // The toolbar button and the menu item reuse the open viewer. Only one text browser exists
    // under the frame, and no new message box has appeared.
    EXPECT_EQ(frame->findChildren<QTextBrowser *>().size(), 1);
    EXPECT_EQ(boxes.Boxes().size(), 1u);

    QTest::keyClick(viewer->Browser(), Qt::Key_Escape);
    // Escape closes the viewer, and the QPointer turns null once it is deleted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer.isNull(); }));
}

} // namespace

// Checks a corrosion merge started from the document: it ends in the merged data folder, with
// settings changes reaching the merge window on the way.
TEST_F(MainFrameTest, AMergeStartedFromTheDocumentEndsInTheMergedDataFolder)
{
    CMainFrame *frame = Start();
    const QString path = Path(QStringLiteral("corrosion.zvm"));
    WriteProject(path, {QStringLiteral("\\A\\")}, true);
    ASSERT_TRUE(frame->OpenProject(path));
    CDeviceDoc &doc = frame->Document();
    doc.SetCurrentFolder(doc.LookupFolder(QStringLiteral("\\A\\")), QStringLiteral("\\A\\"), true);
    doc.ClearModified();
    // The settings dialog is replaced by a function that applies one step with zero inputs. It
    // reports success only when the step's outcome is Built, so the merge proceeds without any
    // user input.
    frame->Merge()->SetSettingsDialog([](CDeviceDoc &merged, CDeviceDoc &source, bool first, const QImage &) {
        const CorrMerge::TStepInput input{QStringLiteral("0.0"), QStringLiteral("0.0"), 0, 0, first};
        return CorrMerge::ApplyStep(*merged.GetSeries(0)->Corrosion(), *source.GetSeries(0)->Corrosion(), input, [] {
                   return 1;
               }).outcome == CorrMerge::EStepOutcome::Built;
    });

    // Merging series 0 opens the merge window, which must be visible.
    doc.MergeCorrosion(0);
    CCorrMergeDlg *window = frame->Merge()->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());

    // Changed settings reach the open merge window's series.
    std::vector<QString> log;
    RecordingWindow view(QStringLiteral("merged"), &log);
    CDeviceDoc &merging = frame->Merge()->Session().Current();
    merging.AddView(&view);
    // The third flag alone reaches the merge session's current document, as one UM_DOC_CHANGED
    // with hint -1.
    frame->ApplySettingsChanges(false, false, true);
    EXPECT_EQ(log, std::vector<QString>{QStringLiteral("merged %1 -1").arg(UM_DOC_CHANGED)});
    merging.RemoveView(&view);

    // Saving hides the window. It also adds a merged series, named after the source with _merged,
    // to the merged data folder.
    window->OnSave();
    EXPECT_FALSE(window->isVisible());

    const CDeviceData *merged = doc.LookupFolder(CLocalTree::GetMergedDataPath());
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->GetSeriesCount(), 1);
    EXPECT_EQ(merged->GetFileName(0), QStringLiteral("Deck_merged"));
    EXPECT_TRUE(merged->GetSeries(0)->flag1);
    // The new series leaves the project modified, and the tree selects the merged data folder.
    EXPECT_TRUE(doc.IsModified());
    auto *left = static_cast<CLeftView *>(frame->LeftPane());
    ASSERT_NE(left->GetTree()->currentItem(), nullptr);
    EXPECT_EQ(left->GetTree()->GetFolderPath(left->GetTree()->currentItem()), CLocalTree::GetMergedDataPath());
}

namespace {

// A clipboard entry that counts every read of its bytes.
class CountingMime : public QMimeData
{
public:
    // m_reads points at a counter owned by the caller, which must outlive this object. The
    // clipboard owns the object after setMimeData, so the test clears the clipboard before its
    // counter goes out of scope.
    explicit CountingMime(int *reads) : m_reads(reads) {}

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        // Only reads of the program's own type are counted. The base class then returns the stored
        // bytes unchanged.
        if (mimeType == ClipboardFormat::MimeType) {
            ++*m_reads;
        }
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    int *m_reads;
};

} // namespace

// Checks that idle command updates only ask whether the clipboard offers series, and never read a
// large entry until the user pastes.
TEST_F(MainFrameTest, IdlePassesAskOnlyWhetherTheClipboardOffersSeries)
{
    CMainFrame *frame = Start();
    const QString path = Path(QStringLiteral("corrosion.zvm"));
    WriteProject(path, {QStringLiteral("\\A\\")}, true);
    ASSERT_TRUE(frame->OpenProject(path));
    CDeviceDoc &doc = frame->Document();
    doc.SetCurrentFolder(doc.LookupFolder(QStringLiteral("\\A\\")), QStringLiteral("\\A\\"), true);
    doc.UpdateAllViews(nullptr, -1);

    // The program's own clipboard, with every read and every question
    // through it counted.
    const KeptApplicationHooks kept;
    InstallApplicationHooks();
    DocumentHooks hooks = GetDocumentHooks();
    int hookReads = 0;
    int questions = 0;
    // Each wrapper copies the original hook into its capture, counts the call, then forwards to
    // the original, so behaviour is unchanged apart from the count.
    hooks.clipboardData = [&hookReads, read = hooks.clipboardData](const QString &type) {
        ++hookReads;
        return read(type);
    };
    hooks.clipboardOffers = [&questions, ask = hooks.clipboardOffers](const QString &type) {
        ++questions;
        return ask(type);
    };
    SetDocumentHooks(std::move(hooks));
    // Any message box gets OK at once, so a box shown during the paste cannot block the test.
    SetMessageBoxHook([](const MessageBoxRequest &) { return IDOK; });

    // One series of another instance, followed by 20 MiB.
    QByteArray entry;
    {
        // For this block only, setClipboardData is overridden to capture the bytes of series 1
        // instead of writing them out. The override ends with the block.
        DocumentHooks capture = GetDocumentHooks();
        capture.setClipboardData = [&entry](const QString &, const QByteArray &bytes) {
            entry = bytes;
            return true;
        };
        const auto captured = DocumentHooksSlot().Override(std::move(capture));
        ASSERT_TRUE(doc.CopyToClipboard({1}));
    }
    // 20 << 20 = 20,971,520 bytes are appended, so a read on each idle pass would be costly.
    entry.append(QByteArray(20 << 20, '\x5a'));
    int entryReads = 0;
    auto *mime = new CountingMime(&entryReads);
    mime->setData(ClipboardFormat::MimeType, entry);
    QGuiApplication::clipboard()->setMimeData(mime);

    // Twenty idle passes, five seconds of an idle program.
    ASSERT_TRUE(WaitUntil([&] { return questions >= 20; }));
    // After twenty or more questions, neither the hook nor the entry has been read once. Paste is
    // still enabled.
    EXPECT_EQ(hookReads, 0);
    EXPECT_EQ(entryReads, 0);
    EXPECT_TRUE(frame->Action(Cmd::Paste)->isEnabled());

    // The user pastes: read once.
    GridCtrl *grid = static_cast<CRightView *>(frame->RightPane())->Page()->Grid();
    // sendPostedEvents runs any work the paste deferred. After it there is exactly one read
    // through the hook and one of the entry, and the pasted series makes two.
    QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(hookReads, 1);
    EXPECT_EQ(entryReads, 1);
    EXPECT_EQ(doc.GetSeriesCount(), 2);

    // Clearing deletes the CountingMime, while entryReads still exists.
    QGuiApplication::clipboard()->clear();
}

namespace {

// Every action of the menus and their submenus.
QList<QAction *> MenuActions(CMainFrame *frame)
{
    // Depth first, with each item listed before its submenu's items. The menu bar's own top-level
    // actions are not included.
    QList<QAction *> found;
    const std::function<void(const QMenu *)> walk = [&](const QMenu *menu) {
        for (QAction *action : menu->actions()) {
            found << action;
            if (action->menu() != nullptr) {
                walk(action->menu());
            }
        }
    };
    for (const QAction *top : frame->menuBar()->actions()) {
        if (top->menu() != nullptr) {
            walk(top->menu());
        }
    }
    return found;
}

} // namespace

// Checks that the shipped manual names every shortcut the menus show, and describes what a
// download does.
TEST_F(MainFrameTest, TheShippedManualNamesEveryKeyTheMenusShow)
{
    CMainFrame *frame = Start();
    ASSERT_NE(frame, nullptr);
    // The manual is read from the help folder beside the built executable, not from the temporary
    // tree.
    QFile file(QFileInfo(QStringLiteral(KV_APP_EXE)).dir().filePath(QStringLiteral("help/manual.html")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString manual = QString::fromUtf8(file.readAll());
    QStringList shown;
    QStringList missing;
    for (const QAction *action : MenuActions(frame)) {
        for (const QKeySequence &key : action->shortcuts()) {
            // As the menu writes it beside the item.
            const QString text = key.toString(QKeySequence::NativeText);
            shown << text;
            // Each shortcut must appear as <kbd>text</kbd>, escaped the way it would be in HTML.
            // That way a key text containing < or & still matches the manual's markup.
            if (!manual.contains(QStringLiteral("<kbd>") + text.toHtmlEscaped() + QStringLiteral("</kbd>"))) {
                missing << text;
            }
        }
    }
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
    // What a download does, as the program does it.
    EXPECT_FALSE(manual.contains(QStringLiteral("named after the instrument and the day")));
    EXPECT_TRUE(manual.contains(QStringLiteral("\"Unnamed\"")));
}

// Checks that the title marks unsaved changes with an asterisk until Ctrl+S, and that Save As
// opens in the project's folder.
TEST_F(MainFrameTest, TheTitleMarksUnsavedChangesAndSaveAsStartsInTheProjectsFolder)
{
    const QString folder = Path(QStringLiteral("sites"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString site = folder + QStringLiteral("/site.zvm");
    WriteProject(site, {QStringLiteral("\\A\\")});
    const KeptApplicationHooks kept;
    InstallApplicationHooks();
    KvTest::MessageBoxRecorder boxes;
    CMainFrame *frame = Start(site);
    ASSERT_NE(frame, nullptr);
    frame->show();
    QApplication::setActiveWindow(frame);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame));
    const QString saved = QStringLiteral("Kardometer Vada - ") + site;
    EXPECT_EQ(ShownTitle(frame), saved);

    // A change, as every edit reports it, marks the title; Ctrl+S clears it.
    frame->Document().SetModified();
    // The asterisk appears only after the views are updated, so the test waits for it. It also
    // waits for Save to be enabled before pressing Ctrl+S.
    frame->Document().UpdateAllViews(nullptr, -1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownTitle(frame) == saved + QStringLiteral("*"); }, 3000))
        << ShownTitle(frame).toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->Action(Cmd::SaveProject)->isEnabled(); }, 3000));
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    EXPECT_FALSE(frame->Document().IsModified());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownTitle(frame) == saved; }, 3000)) << ShownTitle(frame).toStdString();

    // Save As shows the project's own folder, not the working directory.
    ASSERT_NE(QDir::currentPath(), folder);
    // The dialog is modal, so the zero-time timer runs inside its loop. It reads the shown folder
    // and rejects the dialog, and the ASSERT in it leaves only the lambda.
    QString shown;
    QTimer::singleShot(0, [&shown] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        shown = dialog->directory().absolutePath();
        dialog->reject();
    });
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown, folder);
    EXPECT_TRUE(boxes.Boxes().empty());
}

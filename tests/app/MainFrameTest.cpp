#include "tests/app/AppFixture.h"

#include "app/CommandIds.h"
#include "app/LeftView.h"
#include "app/LocalTree.h"
#include "app/MainFrame.h"
#include "data/MeasSeries.h"
#include "grid/CorrMerge.h"
#include "grid/CorrMergeController.h"
#include "grid/CorrMergeDlg.h"
#include "platform/Registry.h"
#include "tests/data/DocTestSupport.h"
#include "tests/data/ProjectTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QSplitter>

using namespace AppTest;

namespace {

class MainFrameTest : public AppTestBase
{
protected:
    void SetUp() override
    {
        AppTestBase::SetUp();
        CFileVersionInfo exe;
        exe.ReadModule();
        m_app.SetExecutable(ExePath(), exe);
    }

    CMainFrame *Start(const QString &project = {})
    {
        EXPECT_TRUE(m_app.InitInstance(project));
        return m_app.MainWindow();
    }

    ProjectTest::CScriptedUser m_user;
    CTestApp m_app;
};

TEST_F(MainFrameTest, ProjectOnTheCommandLineIsOpenedAndNamedInTheCaption)
{
    const QString site = Path(QStringLiteral("site.zvm"));
    WriteProject(site, {QStringLiteral("\\A\\B\\"), QStringLiteral("\\C\\")});
    CMainFrame *frame = Start(site);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(FolderKeys(frame->Document()), QStringList({QStringLiteral("\\A\\B\\"), QStringLiteral("\\C\\")}));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Kardometer Vada - ") + site);
    EXPECT_TRUE(frame->isVisible());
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

TEST_F(MainFrameTest, AMissingProjectOnTheCommandLineLeavesAnEmptyProject)
{
    CMainFrame *frame = Start(Path(QStringLiteral("gone.zvm")));
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(m_user.messages, std::vector<unsigned>({4117}));
    EXPECT_FALSE(frame->Document().HasFolders());
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Kardometer Vada"));
}

TEST_F(MainFrameTest, DroppedProjectFilesAreAddedAndOthersIgnored)
{
    const QString site = Path(QStringLiteral("site.zvm"));
    const QString x = Path(QStringLiteral("X.ZVM"));
    const QString text = Path(QStringLiteral("n.txt"));
    WriteProject(site, {QStringLiteral("\\A\\B\\"), QStringLiteral("\\C\\")});
    WriteProject(x, {QStringLiteral("\\X\\")});
    ASSERT_TRUE(KvTest::WriteFile(text, "text"));
    CMainFrame *frame = Start(site);

    frame->DropFiles({x, text});
    EXPECT_EQ(FolderKeys(frame->Document()),
              QStringList({QStringLiteral("\\A\\B\\"), QStringLiteral("\\C\\"), QStringLiteral("\\X\\")}));
    EXPECT_TRUE(m_user.messages.empty()); // no question to save
    EXPECT_EQ(frame->Document().GetProjectPath(), site);
}

TEST_F(MainFrameTest, ListCommandsFollowTheProject)
{
    CMainFrame *frame = Start();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Kardometer Vada"));
    const int disabled[] = {Cmd::SaveProject, Cmd::SaveProjectAs, Cmd::CloseProject, Cmd::ExportCsv,
                            Cmd::ExportGraphic, Cmd::Copy,        Cmd::Delete,       Cmd::SelectAll,
                            Cmd::Print,       Cmd::ExportDxf};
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

TEST_F(MainFrameTest, TheDownloadCommandClosesTheProjectFirst)
{
    const QString site = Path(QStringLiteral("site.zvm"));
    WriteProject(site, {QStringLiteral("\\A\\")});
    CMainFrame *frame = Start(site);
    frame->Document().SetModified();
    m_user.answer = IDCANCEL;
    frame->ExecuteCommand(Cmd::DeviceDownload);
    // Cancelling the question to save ends the command before the instrument is asked.
    EXPECT_EQ(m_user.messages, std::vector<unsigned>({59399}));
    EXPECT_EQ(frame->Document().GetProjectPath(), site);
}

TEST_F(MainFrameTest, ALanguageChangeUpdatesTheViewsOnceAFormatChangeOncePerSeries)
{
    const QString site = Path(QStringLiteral("site.zvm"));
    WriteProject(site, {QStringLiteral("\\A\\")});
    CMainFrame *frame = Start(site);
    CDeviceDoc &doc = frame->Document();
    auto folder = std::make_unique<CDeviceData>();
    for (const char *name : {"one", "two", "three"}) {
        ASSERT_TRUE(SeriesSupport::AddBlock(*folder, 1, SeriesSupport::CoverBlock(1, 20), QString::fromLatin1(name)));
    }
    CDeviceData *raw = folder.get();
    ASSERT_TRUE(doc.AddFolder(QStringLiteral("\\S\\"), folder));
    doc.SetCurrentFolder(raw, QStringLiteral("\\S\\"), true);
    ASSERT_EQ(doc.GetSeriesCount(), 3);

    std::vector<QString> log;
    RecordingWindow view(QStringLiteral("view"), &log);
    doc.AddView(&view);
    const QString changed = QString::number(UM_DOC_CHANGED);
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

TEST_F(MainFrameTest, CancellingTheSaveQuestionKeepsTheWindowOpen)
{
    const QString site = Path(QStringLiteral("site.zvm"));
    WriteProject(site, {QStringLiteral("\\A\\")});
    CMainFrame *frame = Start(site);
    frame->setGeometry(40, 50, 600, 400);
    frame->Document().SetModified();
    m_user.answer = IDCANCEL;

    QCloseEvent close;
    QApplication::sendEvent(frame, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(frame->Document().GetProjectPath(), site);
    EXPECT_EQ(m_user.messages, std::vector<unsigned>({59399}));
    // The window's place was stored before the question.
    std::uint32_t left = 0;
    EXPECT_TRUE(CRegistry(CRezuApp::SettingsKey()).ReadDword(QStringLiteral("MainFrmLeft"), left));

    m_user.answer = IDNO;
    QCloseEvent again;
    QApplication::sendEvent(frame, &again);
    EXPECT_TRUE(again.isAccepted());
}

} // namespace

TEST_F(MainFrameTest, AMergeStartedFromTheDocumentEndsInTheMergedDataFolder)
{
    CMainFrame *frame = Start();
    const QString path = Path(QStringLiteral("corrosion.zvm"));
    WriteProject(path, {QStringLiteral("\\A\\")}, true);
    ASSERT_TRUE(frame->OpenProject(path));
    CDeviceDoc &doc = frame->Document();
    doc.SetCurrentFolder(doc.LookupFolder(QStringLiteral("\\A\\")), QStringLiteral("\\A\\"), true);
    doc.ClearModified();
    frame->Merge()->SetSettingsDialog([](CDeviceDoc &merged, CDeviceDoc &source, bool first, const QImage &) {
        const CorrMerge::TStepInput input{QStringLiteral("0.0"), QStringLiteral("0.0"), 0, 0, first};
        return CorrMerge::ApplyStep(*merged.GetSeries(0)->Corrosion(), *source.GetSeries(0)->Corrosion(), input,
                                    [] { return 1; })
                   .outcome == CorrMerge::EStepOutcome::Built;
    });

    doc.MergeCorrosion(0);
    CCorrMergeDlg *window = frame->Merge()->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    window->OnSave();
    EXPECT_FALSE(window->isVisible());

    const CDeviceData *merged = doc.LookupFolder(CLocalTree::GetMergedDataPath());
    ASSERT_NE(merged, nullptr);
    ASSERT_EQ(merged->GetSeriesCount(), 1);
    EXPECT_EQ(merged->GetFileName(0), QStringLiteral("Deck_merged"));
    EXPECT_TRUE(merged->GetSeries(0)->flag1);
    EXPECT_TRUE(doc.IsModified());
    auto *left = static_cast<CLeftView *>(frame->LeftPane());
    ASSERT_NE(left->GetTree()->currentItem(), nullptr);
    EXPECT_EQ(left->GetTree()->GetFolderPath(left->GetTree()->currentItem()), CLocalTree::GetMergedDataPath());
}

// The menu commands' keys, pressed on the shown main window.

#include "tests/app/AppFixture.h"

#include "grid/CommandIds.h"
#include "app/MainFrame.h"
#include "grid/GridCtrl.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

using namespace AppTest;
using namespace Qt::StringLiterals;

namespace {

class MenuShortcutTest : public AppTestBase
{
protected:
    void SetUp() override
    {
        AppTestBase::SetUp();
        CFileVersionInfo exe;
        exe.ReadModule();
        m_app.SetExecutable(ExePath(), exe);
    }

    // The window shown and active with a project whose folder \A\ holds a
    // series, the list's grid holding the focus.
    CMainFrame *Start()
    {
        EXPECT_TRUE(m_app.InitInstance(QString()));
        CMainFrame *frame = m_app.MainWindow();
        const QString project = Path(QStringLiteral("shortcuts.zvm"));
        WriteProject(project, {QStringLiteral("\\A\\")}, true);
        EXPECT_TRUE(frame->OpenProject(project));
        CDeviceDoc &doc = frame->Document();
        doc.SetCurrentFolder(doc.LookupFolder(QStringLiteral("\\A\\")), QStringLiteral("\\A\\"), true);
        doc.UpdateAllViews(nullptr, -1);
        frame->show();
        frame->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame));
        m_grid = frame->findChild<GridCtrl *>();
        EXPECT_NE(m_grid, nullptr);
        m_grid->setFocus();
        frame->UpdateCommandUI();
        return frame;
    }

    KvTest::MessageBoxRecorder m_boxes{IDNO};
    CTestApp m_app;
    GridCtrl *m_grid = nullptr;
};

TEST_F(MenuShortcutTest, EachCommandHasTheDesktopsKeyAndTheKeyTriggersIt)
{
    CMainFrame *frame = Start();
    ASSERT_EQ(m_grid->GetRowCount(), 3);

    // Ctrl+A reaches the list through the Edit menu's command.
    QTest::keySequence(m_grid, QKeySequence(QKeySequence::SelectAll));
    EXPECT_TRUE(m_grid->IsRowSelected(1));
    EXPECT_TRUE(m_grid->IsRowSelected(2));

    // The desktop's own key where its scheme has one, else the common one.
    const auto standard = [](QKeySequence::StandardKey key, const char *common) {
        const QKeySequence own(key);
        return own.isEmpty() ? QKeySequence(QString::fromLatin1(common)) : own;
    };
    const std::vector<std::pair<int, QKeySequence>> keys{
        {Cmd::OpenProject, QKeySequence(u"Ctrl+O"_s)},
        {Cmd::SaveProject, QKeySequence(u"Ctrl+S"_s)},
        {Cmd::SaveProjectAs, standard(QKeySequence::SaveAs, "Ctrl+Shift+S")},
        {Cmd::CloseProject, standard(QKeySequence::Close, "Ctrl+W")},
        {Cmd::Print, QKeySequence(u"Ctrl+P"_s)},
        {Cmd::AppExit, standard(QKeySequence::Quit, "Ctrl+Q")},
        {Cmd::SelectAll, QKeySequence(u"Ctrl+A"_s)},
        {Cmd::Copy, QKeySequence(u"Ctrl+C"_s)},
        {Cmd::Paste, QKeySequence(u"Ctrl+V"_s)},
        {Cmd::Delete, QKeySequence(QKeySequence::Delete)},
    };
    for (const auto &[id, sequence] : keys) {
        SCOPED_TRACE(id);
        QAction *action = frame->Action(id);
        ASSERT_NE(action, nullptr);
        ASSERT_FALSE(sequence.isEmpty());
        EXPECT_EQ(action->shortcut(), sequence);
        // The command itself is someone else's test: here only whether the
        // key reaches it.
        QObject::disconnect(action, &QAction::triggered, frame, nullptr);
        QSignalSpy triggered(action, &QAction::triggered);
        frame->UpdateCommandUI();
        // Paste waits for something to paste; a disabled command's key does
        // nothing.
        const int expected = action->isEnabled() ? 1 : 0;
        EXPECT_TRUE(action->isEnabled() || id == Cmd::Paste);
        QTest::keySequence(m_grid, sequence);
        EXPECT_EQ(triggered.count(), expected) << sequence.toString().toStdString();
    }
}

TEST_F(MenuShortcutTest, TheEditMenuShowsKeysAsShortcutsNotInItsTexts)
{
    CMainFrame *frame = Start();
    for (const int id : {Cmd::SelectAll, Cmd::Copy, Cmd::Paste, Cmd::Delete}) {
        const QAction *action = frame->Action(id);
        EXPECT_FALSE(action->text().contains(u'\t')) << action->text().toStdString();
        EXPECT_FALSE(action->text().contains(QStringLiteral("Ctrl"))) << action->text().toStdString();
        EXPECT_FALSE(action->shortcut().isEmpty());
    }
    EXPECT_EQ(frame->Action(Cmd::SelectAll)->shortcut().toString(), QStringLiteral("Ctrl+A"));
}

} // namespace

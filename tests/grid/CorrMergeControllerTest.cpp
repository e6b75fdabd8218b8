/*
 * Runs the corrosion merge controller over a document of two corrosion series. The settings
 * dialog, folder creation, folder selection, series insertion and message boxes are all scripted.
 * The tests check merge steps, switching between merged states, saving, cancelling and the undo
 * keys. The fixture's settings callback applies a real merge step to series 0 of the merged and
 * source documents, using zero offsets for the first step and x, y after that, and records whether
 * a preview image came with it. The save hooks make the merged-data folder, count folder
 * selections and read the streamed series into the project unless failInsert is set.
 */
#include "grid/CorrMergeController.h"

#include "data/DocumentHooks.h"
#include "grid/CorrMerge.h"
#include "grid/CorrMergeDlg.h"
#include "grid/SeriesTransport.h"
#include "platform/UiHooks.h"

#include "ListFixture.h"
#include "MergeFixture.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString MergedPath = u"\\Merged_Data\\"_s;

// The main window's merge over a project of two corrosion series; the
// settings dialog is scripted with offsets, the folder tree makes the
// merged-data folder, and the insertion can be made to fail.
struct MergeController : ::testing::Test
{
    CDeviceDoc project;
    std::unique_ptr<CCorrMergeController> merge;
    // The offsets, as text, that every step after the first applies.
    QString x = u"0"_s, y = u"0.45"_s;
    bool failInsert = false;
    int selected = 0;
    std::vector<bool> previews;
    std::vector<StringId> messages;
    const HookSlot<DocumentHooks>::Scoped m_keptHooks = DocumentHooksSlot().Keep();
    const HookSlot<MessageBoxHook>::Scoped m_boxes =
        MessageBoxSlot().Override([this](const MessageBoxRequest &box) { return messages.push_back(box.stringId), 1; });

    void SetUp() override
    {
        std::vector<std::unique_ptr<TMeasSeries>> series;
        series.push_back(KvTest::MergeSeries(u"North"_s, 3, 4));
        series.push_back(KvTest::MergeSeries(u"South"_s, 2, 4));
        KvTest::FillDocument(project, std::move(series));
        // Cleared here so that IsModified later reflects only what the merge did.
        project.ClearModified();

        TMergeSaveHooks save;
        save.ensureFolder = [this] { return KvTest::EnsureFolder(project, MergedPath); };
        save.selectFolder = [this] { ++selected; };
        save.insert = [this](CDeviceDoc &, const QByteArray &stream, CDeviceData *folder) {
            // A forced failure returns false before anything is read, which leaves the project
            // unchanged.
            return !failInsert && SeriesTransport::Read(project, stream, folder);
        };
        merge = std::make_unique<CCorrMergeController>(project, nullptr, save);
        merge->SetSettingsDialog([this](CDeviceDoc &merged, CDeviceDoc &source, bool first, const QImage &preview) {
            previews.push_back(!preview.isNull());
            // Returns true only when the step's outcome is Built.
            return CorrMerge::ApplyStep(*merged.GetSeries(0)->Corrosion(), *source.GetSeries(0)->Corrosion(),
                                        {first ? u"0.0"_s : x, first ? u"0.0"_s : y, 0, 0, first}, [] { return 1; })
                       .outcome == CorrMerge::EStepOutcome::Built;
        });
    }
    void TearDown() override { merge.reset(); }
    // Counts the readings on all lines of series 0 in the merge session's current document.
    int ShownCount() const
    {
        return merge->Session().Current().GetSeries(0)->Corrosion()->GetReadingCount(CCorrosionData::AllLines);
    }
};

} // namespace

TEST_F(MergeController, StepsUndoAndAFailedThenGoodSave)
{
    merge->MergeCorrosion(0);
    CCorrMergeDlg *window = merge->Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->repaint();
    merge->MergeCorrosion(1);
    // The first step comes without a preview and the second with one.
    EXPECT_EQ(previews, (std::vector<bool>{false, true}));
    EXPECT_EQ(merge->Session().StepCount(), 2);
    EXPECT_EQ(ShownCount(), 20);

    merge->SwitchMergedDocument(0, 1);
    // Marker 1 shows 12 readings, North's 3 * 4. Marker 0 shows 20, which adds South's 2 * 4.
    EXPECT_EQ(ShownCount(), 12);
    merge->SwitchMergedDocument(0, 0);
    EXPECT_EQ(ShownCount(), 20);

    window->NameEdit()->setText(u"Deck"_s);
    // With insertion failing, the save keeps the window open, shows IdsMergedDataCouldNot, keeps
    // both steps and selects no folder.
    failInsert = true;
    window->OnSave();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(messages, std::vector<StringId>{IdsMergedDataCouldNot});
    EXPECT_EQ(merge->Session().StepCount(), 2);
    EXPECT_EQ(ShownCount(), 20);
    EXPECT_EQ(selected, 0);

    failInsert = false;
    window->OnSave();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(merge->Session().IsRunning());
    const CDeviceData *folder = project.LookupFolder(MergedPath);
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->GetSeriesCount(), 1);
    EXPECT_EQ(folder->GetFileName(0), u"Deck"_s);
    EXPECT_TRUE(folder->GetSeries(0)->flag1);
    EXPECT_EQ(selected, 1);
}

TEST_F(MergeController, CancelledMergeLeavesTheProjectAlone)
{
    merge->MergeCorrosion(0);
    merge->MergeCorrosion(1);
    // Answers IDYES to the confirmation that cancelling asks for.
    KvTest::MessageBoxRecorder yes(IDYES);
    merge->Window()->OnCancel();
    EXPECT_FALSE(merge->Window()->isVisible());
    EXPECT_FALSE(merge->Session().IsRunning());
    EXPECT_FALSE(merge->Session().BufferA().HasFolders());
    EXPECT_EQ(project.LookupFolder(MergedPath), nullptr);
    EXPECT_FALSE(project.IsModified());

    // A new merge starts again with a first step in the same window.
    merge->MergeCorrosion(1);
    EXPECT_EQ(merge->Session().StepCount(), 1);
    EXPECT_EQ(merge->Window()->NameEdit()->text(), u"South_merged"_s);
}

TEST_F(MergeController, CtrlZAndCtrlYUndoAndRedoAStep)
{
    DocumentHooks hooks = GetDocumentHooks();
    // Routes the document hook to the controller, so the undo keys reach SwitchMergedDocument.
    hooks.switchMergedDocument = [this](int index, int marker) { merge->SwitchMergedDocument(index, marker); };
    SetDocumentHooks(hooks);
    merge->MergeCorrosion(0);
    merge->MergeCorrosion(1);
    CCorrMergeDlg *window = merge->Window();
    ASSERT_NE(window, nullptr);
    window->resize(900, 600);
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->repaint();
    ASSERT_EQ(ShownCount(), 20);
    // Focus has to be in the name field, because the keys below are sent there.
    ASSERT_EQ(QApplication::focusWidget(), window->NameEdit());

    // The name has no change of its own: the keys step the merge.
    QTest::keyClick(window->NameEdit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(ShownCount(), 12);
    QTest::keyClick(window->NameEdit(), Qt::Key_Z, Qt::ControlModifier); // nothing more to undo
    EXPECT_EQ(ShownCount(), 12);
    QTest::keyClick(window->NameEdit(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(ShownCount(), 20);

    // A name being typed keeps Ctrl+Z for its text.
    const QString name = window->NameEdit()->text();
    // Typing gives the field its own undo history, so Ctrl+Z undoes the text and leaves the merge
    // at 20.
    QTest::keyClicks(window->NameEdit(), u"x"_s);
    QTest::keyClick(window->NameEdit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->NameEdit()->text(), name);
    EXPECT_EQ(ShownCount(), 20);
}

/*
 * Tests the merge session, which builds a merged corrosion series step by step in two buffer
 * documents apart from the project. RunStep hands a callback the merged document, a source
 * document and whether this is the first step; the callback's answer decides whether the step is
 * kept. Switch moves between the two buffers of the last step, and StepCount counts the kept
 * steps. Save moves the current result into a folder of the project through the given hooks and
 * then empties all three session documents.
 */
#include "grid/CorrMergeSession.h"

#include "data/DocumentHooks.h"
#include "grid/CorrMerge.h"
#include "grid/SeriesTransport.h"
#include "platform/UiHooks.h"

#include "ListFixture.h"
#include "MergeFixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The folder Save is told to use; it uses the same backslash form as the "\\Site\\" current folder
// path.
const QString MergedPath = QStringLiteral("\\Merged_Data\\");

// A project whose current folder holds u"North"_s (2 x 4 readings) and
// u"South"_s (1 x 4), with the message boxes recorded by string id and any use
// of the clipboard counted.
struct MergeProject : ::testing::Test
{
    CDeviceDoc project;
    CCorrMergeSession session;
    std::vector<StringId> messages;
    int clipboardCalls = 0;
    const HookSlot<DocumentHooks>::Scoped m_keptHooks = DocumentHooksSlot().Keep();
    // Each message box is answered with 1 and noted by its string id, so tests can compare exactly
    // which messages were shown.
    const HookSlot<MessageBoxHook>::Scoped m_boxes = MessageBoxSlot().Override([this](const MessageBoxRequest &box) {
        messages.push_back(box.stringId);
        return 1;
    });

    void SetUp() override
    {
        DocumentHooks hooks;
        // Both clipboard hooks only count their calls, so a count of zero shows that neither
        // merging nor saving touched the clipboard.
        hooks.setClipboardData = [this](const QString &, const QByteArray &) { return ++clipboardCalls, true; };
        hooks.clipboardData = [this](const QString &) { return ++clipboardCalls, std::optional<QByteArray>(); };
        SetDocumentHooks(hooks);
        std::vector<std::unique_ptr<TMeasSeries>> series;
        series.push_back(KvTest::MergeSeries(u"North"_s, 2, 4, 3));
        series.push_back(KvTest::MergeSeries(u"South"_s, 1, 4));
        KvTest::FillDocument(project, std::move(series));
        // Cleared so the IsModified checks can show that steps leave the project unchanged and
        // only a successful save marks it.
        project.ClearModified();
    }

    // A step placed at (x, y) metres; false when refused.
    bool Step(int index, const QString &x, const QString &y)
    {
        return session.RunStep(project, index, [&](CDeviceDoc &merged, CDeviceDoc &source, bool first) {
            // The first step always passes "0.0" offsets whatever x and y are, and any overlap
            // question is answered 1; only a Built outcome counts as success.
            return CorrMerge::ApplyStep(*merged.GetSeries(0)->Corrosion(), *source.GetSeries(0)->Corrosion(),
                                        {first ? u"0.0"_s : x, first ? u"0.0"_s : y, 0, 0, first}, [] { return 1; })
                       .outcome == CorrMerge::EStepOutcome::Built;
        });
    }
    int CurrentCount() const
    {
        // With 150 mm lines, North gives 8 readings (2 x 4). Placing South at 0.30 m puts it two
        // lines down, directly below North, so the result holds 8 + 4 = 12.
        return session.Current().GetSeries(0)->Corrosion()->GetReadingCount(CCorrosionData::AllLines);
    }
    TMergeSaveHooks FolderHooks()
    {
        TMergeSaveHooks hooks;
        hooks.ensureFolder = [this] { return KvTest::EnsureFolder(project, MergedPath); };
        return hooks;
    }
};

} // namespace

TEST_F(MergeProject, FirstStepNamesTheResultAndCannotBeUndone)
{
    ASSERT_TRUE(Step(0, {}, {}));
    EXPECT_EQ(session.StepCount(), 1);
    EXPECT_EQ(session.Current().GetSeriesName(0), u"North_merged"_s);
    // After the first step the marker is 1, yet Switch(1) is refused because there is no earlier
    // result to go back to.
    EXPECT_EQ(session.Current().GetSeries(0)->mergedDocument, 1);
    int first = 0;
    session.Current().GetSeries(0)->Corrosion()->GetLineRange(&first, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(first, 0);
    EXPECT_FALSE(session.Switch(1));
    EXPECT_EQ(session.Current().GetSeriesName(0), u"North_merged"_s);
    // The project itself is not touched.
    EXPECT_EQ(project.GetSeriesName(0), u"North"_s);
    EXPECT_FALSE(project.IsModified());
}

TEST_F(MergeProject, UndoShowsThePreviousResultAndRedoTheLatest)
{
    ASSERT_TRUE(Step(0, {}, {}));
    ASSERT_TRUE(Step(1, u"0"_s, u"0.30"_s));
    EXPECT_EQ(CurrentCount(), 12);
    EXPECT_TRUE(session.Switch(1));
    EXPECT_EQ(CurrentCount(), 8);
    // The older buffer carries marker 0, and Switch(0) returns to the latest result.
    EXPECT_EQ(session.Current().GetSeries(0)->mergedDocument, 0);
    EXPECT_TRUE(session.Switch(0));
    EXPECT_EQ(CurrentCount(), 12);
    // A step after an undo builds on the older result.
    ASSERT_TRUE(session.Switch(1));
    // Built on the 8-reading result, South at 0.45 m again adds 4, giving 12; the refused undo
    // target is not counted, so there are three steps.
    ASSERT_TRUE(Step(1, u"0"_s, u"0.45"_s));
    EXPECT_EQ(CurrentCount(), 12);
    EXPECT_EQ(session.StepCount(), 3);
    EXPECT_EQ(clipboardCalls, 0);
}

TEST_F(MergeProject, RefusedStepsKeepTheMerge)
{
    ASSERT_TRUE(Step(0, {}, {}));
    ASSERT_TRUE(Step(1, u"0"_s, u"0.30"_s));
    const auto before = SeriesTransport::Write(session.Current(), 0);
    // 1500 m is 10,000 lines below: the result would leave the grid.
    EXPECT_FALSE(Step(1, u"0"_s, u"1500"_s));
    EXPECT_EQ(SeriesTransport::Write(session.Current(), 0), before);
    EXPECT_EQ(session.StepCount(), 2);
    // A refused step leaves the source document empty again.
    EXPECT_EQ(session.Source().GetSeriesCount(), 0);

    // A cancelled first step leaves nothing behind.
    CCorrMergeSession fresh;
    EXPECT_FALSE(fresh.RunStep(project, 0, [](CDeviceDoc &, CDeviceDoc &, bool) { return false; }));
    EXPECT_FALSE(fresh.BufferA().HasFolders());
    EXPECT_FALSE(fresh.BufferB().HasFolders());
    EXPECT_FALSE(fresh.Source().HasFolders());
}

TEST_F(MergeProject, SaveMovesTheResultIntoTheMergedFolder)
{
    ASSERT_TRUE(Step(0, {}, {}));
    ASSERT_TRUE(Step(1, u"0"_s, u"0.30"_s));
    project.SetFolderCopyPending(true);
    int selected = 0;
    TMergeSaveHooks hooks = FolderHooks();
    hooks.selectFolder = [&] { ++selected; };
    ASSERT_TRUE(session.Save(project, hooks));

    CDeviceData *folder = project.LookupFolder(MergedPath);
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(folder->GetSeriesCount(), 1);
    EXPECT_EQ(folder->GetFileName(0), u"North_merged"_s);
    EXPECT_TRUE(folder->GetSeries(0)->flag1);
    EXPECT_EQ(folder->GetSeries(0)->Corrosion()->GetReadingCount(CCorrosionData::AllLines), 12);
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(project.IsModified());
    // The pending folder copy and the current folder path both survive the save; the result itself
    // goes only into the merged folder.
    EXPECT_TRUE(project.IsFolderCopyPending());
    EXPECT_EQ(project.GetCurrentFolderPath(), QStringLiteral("\\Site\\"));
    EXPECT_EQ(session.StepCount(), 0);
    for (CDeviceDoc *doc : {&session.BufferA(), &session.BufferB(), &session.Source()}) {
        EXPECT_FALSE(doc->HasFolders());
    }
    EXPECT_EQ(clipboardCalls, 0);
    EXPECT_TRUE(messages.empty());

    QTemporaryDir dir;
    const QString path = dir.filePath(u"merged.zpr"_s);
    ASSERT_TRUE(project.SaveToFile(path));
    CDeviceDoc reopened;
    // Reopening from disk checks that flag1 on the saved series survives the file format.
    ASSERT_TRUE(reopened.OpenProject(path, false));
    CDeviceData *again = reopened.LookupFolder(MergedPath);
    ASSERT_NE(again, nullptr);
    ASSERT_EQ(again->GetSeriesCount(), 1);
    EXPECT_TRUE(again->GetSeries(0)->flag1);
}

TEST_F(MergeProject, FailedSaveKeepsTheResultAndSaysSo)
{
    ASSERT_TRUE(Step(0, {}, {}));
    ASSERT_TRUE(Step(1, u"0"_s, u"0.30"_s));
    TMergeSaveHooks failing = FolderHooks();
    failing.insert = [](CDeviceDoc &, const QByteArray &, CDeviceData *) { return false; };
    TMergeSaveHooks noFolder;
    noFolder.ensureFolder = [] { return QString(); };
    // A failing insert and a folder hook that returns an empty path both end the same way: one
    // IdsMergedDataCouldNot message, and the steps and both buffers are kept.
    for (const TMergeSaveHooks &hooks : {failing, noFolder}) {
        messages.clear();
        EXPECT_FALSE(session.Save(project, hooks));
        EXPECT_EQ(messages, std::vector<StringId>{IdsMergedDataCouldNot});
        EXPECT_EQ(session.StepCount(), 2);
        EXPECT_EQ(CurrentCount(), 12);
        EXPECT_EQ(session.BufferB().GetSeriesCount(), 1);
    }
    const CDeviceData *folder = project.LookupFolder(MergedPath);
    EXPECT_TRUE(folder == nullptr || folder->GetSeriesCount() == 0);
    EXPECT_FALSE(project.IsModified());
}

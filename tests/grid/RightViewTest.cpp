/*
 * Drives a CRightView bound to its own document through OnCmdMsg and application messages. It
 * checks the window caption, which commands are enabled with and without data, how list commands
 * reach the active sheet page, how live corrosion values land in a series' settings, and where the
 * help commands look for their files. Pane pairs a document with the view; Enabled asks the view
 * for a command's state and fails the test when the view does not handle the command. OpenedUrls
 * and MessageBoxRecorder record the URLs handed to the desktop and the message boxes shown.
 */
#include "ListFixture.h"

#include "grid/RightView.h"

#include "grid/CommandIds.h"
#include "grid/TabGrid.h"
#include "grid/TabSheet.h"
#include "platform/SettingsGlobals.h"
#include "platform/ShellOpen.h"
#include "platform/StringTable.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>

using namespace KvTest;
using namespace Qt::StringLiterals;

namespace {

struct Pane
{
    // Declared before the view, so the view is destroyed first.
    CDeviceDoc doc;
    CRightView view;

    Pane()
    {
        view.SetDocument(&doc);
        // Delivers what SetDocument posted before any test reads the view.
        QCoreApplication::sendPostedEvents();
    }
    bool Enabled(int id)
    {
        bool enabled = false;
        // Query mode (second argument true); enabled stays false if the view does not set it.
        EXPECT_TRUE(view.OnCmdMsg(id, true, &enabled)) << id;
        return enabled;
    }
};

TEST(RightViewTest, CaptionFollowsTheProjectAndTheSheetNamesItsTab)
{
    Pane p;
    p.view.UpdateTitle();
    // With no data the caption is the bare name; " - Unnamed" follows once data exists, and the
    // project path once one is set.
    EXPECT_EQ(p.view.windowTitle(), u"Kardometer Vada"_s);
    ASSERT_NE(p.view.Sheet(), nullptr);
    EXPECT_EQ(p.view.Sheet()->count(), 1);
    EXPECT_EQ(p.view.Sheet()->tabText(0), u"Measurements"_s);
    EXPECT_TRUE(p.view.Sheet()->IsActivePage(p.view.Page()));

    // Data not yet saved to a file, then a project file.
    FillDocument(p.doc, {});
    // The caption is checked only after UpdateAllViews, so the views are told of the change first.
    p.doc.UpdateAllViews(nullptr, -1);
    EXPECT_EQ(p.view.windowTitle(), u"Kardometer Vada - Unnamed"_s);
    p.doc.SetProjectPath(u"/data/site.zvm"_s);
    p.doc.UpdateAllViews(nullptr, -1);
    EXPECT_EQ(p.view.windowTitle(), u"Kardometer Vada - /data/site.zvm"_s);

    // Closing rebuilds the caption at once.
    p.doc.ClearModified();
    // Closing an unmodified document must reset the caption with no UpdateAllViews in between.
    ASSERT_TRUE(p.view.OnCmdMsg(Cmd::CloseProject, false));
    EXPECT_EQ(p.view.windowTitle(), u"Kardometer Vada"_s);
}

TEST(RightViewTest, DataCommandsAreEnabledOnlyWithDataAndDxfOnlyWithCorrosion)
{
    Pane p;
    // Without data all of these are disabled, while the four in the next loop are enabled
    // regardless.
    for (int id : {2087, 2088, 2089, 2075, 2076, 106, 2023, 2027, 103, 2099, 2077}) {
        EXPECT_FALSE(p.Enabled(id)) << id;
    }
    for (int id : {2084, 2082, 57670, 105}) {
        EXPECT_TRUE(p.Enabled(id)) << id;
    }
    bool enabled = true;
    // A command the pane does not handle returns false and leaves the flag as it was, here true.
    EXPECT_FALSE(p.view.OnCmdMsg(2086, true, &enabled));
    EXPECT_TRUE(enabled); // untouched for a command that is not the pane's

    std::vector<std::unique_ptr<TMeasSeries>> list;
    list.push_back(CoverSeries(u"a"_s));
    FillDocument(p.doc, std::move(list));
    p.doc.ClearModified();
    for (int id : {2088, 2089, 2075, 2076, 106, 2023, 2027, 103}) {
        EXPECT_TRUE(p.Enabled(id)) << id;
    }
    // With only a cover series, 2087 and the DXF export 2099 stay disabled until a corrosion
    // series is added.
    EXPECT_FALSE(p.Enabled(2087));
    EXPECT_FALSE(p.Enabled(2099));

    p.doc.GetCurrentFolder()->AppendSeries(CorrosionSeries(u"b"_s));
    p.doc.SetModified();
    EXPECT_TRUE(p.Enabled(2099));
    EXPECT_TRUE(p.Enabled(2087));

    // Print needs the list to be the active page.
    MessageSpy other;
    // A foreign page made active turns print (103) off; removing it leaves the list as the only
    // tab.
    p.view.Sheet()->addTab(&other, QString());
    p.view.Sheet()->setCurrentWidget(&other);
    EXPECT_FALSE(p.Enabled(103));
    p.view.Sheet()->removeTab(1);
}

TEST(RightViewTest, ListCommandsReachTheActivePageWithNoArguments)
{
    Pane p;
    MessageSpy page;
    p.view.Sheet()->addTab(&page, QString());
    p.view.Sheet()->setCurrentWidget(&page);
    // Each command maps to exactly one message, delivered once to the active page with wParam 0.
    const std::pair<int, unsigned> cases[] = {
        {2076, UM_EXPORT_GRAPHIC}, {2075, UM_EXPORT_CSV}, {2099, UM_EXPORT_DXF}, {2077, UM_PASTE}, {106, UM_COPY},
        {2027, UM_SELECT_ALL},     {2023, UM_DELETE},     {103, UM_PRINT},
    };
    for (const auto &[id, message] : cases) {
        page.messages.clear();
        ASSERT_TRUE(p.view.OnCmdMsg(id, false));
        ASSERT_EQ(page.messages.size(), 1u) << id;
        EXPECT_EQ(page.messages[0].id, message) << id;
        EXPECT_EQ(page.messages[0].wParam, 0u);
    }
    // The sheet relays the same messages sent to it.
    page.messages.clear();
    // Sent to the sheet rather than the view, the message still reaches the active page.
    SendAppMessage(p.view.Sheet(), UM_COPY);
    ASSERT_EQ(page.messages.size(), 1u);
    EXPECT_EQ(page.messages[0].id, UM_COPY);
    p.view.Sheet()->removeTab(1);
}

TEST(RightViewTest, LiveValuesGoIntoTheCorrosionSettings)
{
    Pane p;
    std::vector<std::unique_ptr<TMeasSeries>> list;
    list.push_back(CoverSeries(u"cover"_s));
    list.push_back(CorrosionSeries(u"potential"_s));
    FillDocument(p.doc, std::move(list));
    MessageSpy views;
    p.doc.AddView(&views);
    p.doc.ClearModified();
    CCorrosionData *store = p.doc.GetSeries(1)->Corrosion();

    // Each case pairs a message and its value with a pointer to the TCorrosionParams field that
    // should then hold the value.
    const struct
    {
        unsigned message;
        LParam value;
        double TCorrosionParams::*field;
    } cases[] = {
        {UM_POTENTIAL_MIN, -350, &TCorrosionParams::lowestThreshold},
        {UM_POTENTIAL_MAX, 50, &TCorrosionParams::highestThreshold},
        {UM_MIN_PASSIVE_LIMIT, -120, &TCorrosionParams::minPassiveLimit},
        {UM_MAX_ACTIVE_LIMIT, -380, &TCorrosionParams::maxActiveLimit},
    };
    for (const auto &c : cases) {
        views.messages.clear();
        // wParam 1 names the series at index 1, the corrosion one; the one change note sent to the
        // views carries that same index.
        EXPECT_EQ(SendAppMessage(&p.view, c.message, 1, c.value), 0);
        TCorrosionParams params;
        store->GetSettings(&params);
        EXPECT_EQ(params.*c.field, static_cast<double>(c.value)) << c.message;
        ASSERT_EQ(views.messages.size(), 1u) << c.message;
        EXPECT_EQ(views.messages[0].id, UM_DOC_CHANGED);
        EXPECT_EQ(views.messages[0].wParam, 1u);
    }
    views.messages.clear();
    SendAppMessage(&p.view, UM_DIST_RESOLUTION, 1, 25);
    EXPECT_EQ(store->GetDistributionResolution(), 25);
    EXPECT_EQ(views.Count(UM_DOC_CHANGED), 1);

    // The coarse grid factor: the low byte, and no view update.
    views.messages.clear();
    // 0x105 keeps only its low byte, 0x05, so the factor is 5; the 0x100 is dropped.
    SendAppMessage(&p.view, UM_COARSE_GRID, 1, 0x105);
    TCorrosionParams params;
    store->GetSettings(&params);
    EXPECT_EQ(params.coarseGridFactor, 5);
    EXPECT_TRUE(views.messages.empty());

    // A series without corrosion settings, or none at all, is left alone.
    SendAppMessage(&p.view, UM_POTENTIAL_MIN, 0, -500);
    SendAppMessage(&p.view, UM_POTENTIAL_MIN, 7, -500);
    EXPECT_TRUE(views.messages.empty());
    EXPECT_FALSE(p.doc.IsModified());
}

// Records the documents handed to the desktop.
struct OpenedUrls
{
    std::vector<QUrl> urls;
    bool accept = true;
    // The override stays installed for the object's lifetime; accept decides what the hook reports
    // for each URL.
    const HookSlot<OpenUrlHook>::Scoped installed = OpenUrlSlot().Override([this](const QUrl &url) {
        urls.push_back(url);
        return accept;
    });
    OpenedUrls() = default;
    // Clears ExeFolder, which the help test points at its temporary bin folder.
    ~OpenedUrls() { ExeFolder.clear(); }
};

TEST(RightViewTest, HelpCommandsOpenTheFilesBesideTheProgramOrInstalled)
{
    OpenedUrls opened;
    MessageBoxRecorder boxes;
    const QString root = NewTempFolder(u"help"_s);
    const QString bin = root + u"/bin"_s;
    const QString share = root + u"/share/kardometer-vada"_s;
    ASSERT_TRUE(QDir().mkpath(bin) && QDir().mkpath(share));
    ExeFolder = bin;
    CRightView view;

    // Nothing there: both say so and name the file where it belongs.
    ASSERT_TRUE(view.OnCmdMsg(Cmd::HelpManual, false));
    ASSERT_TRUE(view.OnCmdMsg(Cmd::HelpUpdateDevice, false));
    EXPECT_TRUE(opened.urls.empty());
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_TRUE(boxes.Boxes()[0].text.contains(bin + u"/help/manual.html"_s)) << boxes.Boxes()[0].text.toStdString();
    EXPECT_TRUE(boxes.Boxes()[1].text.contains(bin + u"/help/update-device.html"_s));

    // The manual installed below share/, the upgrade help beside the
    // program (marked executable: still opened as a document, never run).
    ASSERT_TRUE(QDir().mkpath(share + u"/help"_s) && QDir().mkpath(bin + u"/help"_s));
    const QString manual = share + u"/help/manual.html"_s;
    const QString upgrade = bin + u"/help/update-device.html"_s;
    for (const QString &path : {manual, upgrade}) {
        QFile file(path);
        // Opening write-only creates each file, left empty.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QFile::setPermissions(upgrade, QFile::permissions(upgrade) | QFileDevice::ExeOwner);
    ASSERT_TRUE(view.OnCmdMsg(Cmd::HelpManual, false));
    ASSERT_TRUE(view.OnCmdMsg(Cmd::HelpUpdateDevice, false));
    ASSERT_EQ(opened.urls.size(), 2u);
    // The manual is taken from share, the upgrade help from beside the program in bin; no further
    // box is shown.
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(manual));
    EXPECT_EQ(opened.urls[1], QUrl::fromLocalFile(upgrade));
    EXPECT_EQ(boxes.Boxes().size(), 2u);

    // The desktop refusing: each reports the file it could not open.
    opened.accept = false;
    view.OnCmdMsg(Cmd::HelpManual, false);
    ASSERT_EQ(boxes.Boxes().size(), 3u);
    EXPECT_TRUE(boxes.Boxes()[2].text.contains(manual));
    view.OnCmdMsg(Cmd::HelpUpdateDevice, false);
    ASSERT_EQ(boxes.Boxes().size(), 4u);
    EXPECT_TRUE(boxes.Boxes()[3].text.contains(upgrade));
}

} // namespace

#include "ListFixture.h"

#include "data/DocumentHooks.h"
#include "grid/GridCellDetailGripper.h"
#include "grid/GridCellDetailLeft.h"
#include "grid/GridCellSeries.h"
#include "grid/GridCtrl.h"
#include "grid/TabGrid.h"
#include "platform/LocalTimeStamp.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QDateTime>
#include <QMainWindow>
#include <QStatusBar>

#include <gtest/gtest.h>

using namespace KvTest;
using namespace Qt::StringLiterals;

namespace {

std::vector<std::unique_ptr<TMeasSeries>> Series(std::initializer_list<QString> names)
{
    std::vector<std::unique_ptr<TMeasSeries>> list;
    for (const QString &name : names) {
        list.push_back(CoverSeries(name));
    }
    return list;
}

// The page registered with a document, the way the right pane makes it.
struct Page
{
    CDeviceDoc doc;
    std::unique_ptr<CTabGrid> page;
    GridCtrl *grid = nullptr;

    void Make()
    {
        page = std::make_unique<CTabGrid>(nullptr, &doc);
        page->resize(900, 500);
        grid = page->Grid();
        doc.UpdateAllViews(nullptr, -1);
    }
    void ClickHeader(int col)
    {
        grid->onClick(0, col);
        QCoreApplication::sendPostedEvents(page.get());
    }
    // A click on a cell of row `row` the way the grid reports it.
    void Select(int row, int col)
    {
        grid->SetFocusCell(row, col);
        grid->SelectRows(row, row, false);
    }
};

TEST(TabGridTest, EmptyFolderShowsTheHeaderAndNoMeasurementsOnTheStatusBar)
{
    Page p;
    FillDocument(p.doc, {});
    QMainWindow frame;
    auto *page = new CTabGrid(nullptr, &p.doc, &frame); // the frame owns it
    frame.setCentralWidget(page);
    p.grid = page->Grid();
    p.doc.UpdateAllViews(nullptr, -1);

    const QString expected = QStringLiteral("Selected measurements: 0      Total measurements: 0        ");
    EXPECT_EQ(page->StatusText(), expected);
    EXPECT_EQ(frame.statusBar()->currentMessage(), expected);
    ASSERT_EQ(p.grid->GetRowCount(), 1);
    ASSERT_EQ(p.grid->GetColumnCount(), 9);
    const QStringList headers{u""_s,      u"Name"_s,     u"Date & Time"_s, u"Mode"_s, u"Rebars"_s,
                              u"Lines"_s, u"Distance"_s, u"Snapshots"_s,   u"Unit"_s};
    const std::vector<int> widths{31, 180, 120, 120, 80, 80, 80, 80, 90};
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(p.grid->GetItemText(0, c), headers[c]);
        EXPECT_EQ(p.grid->GetCell(0, c)->GetTipText(), headers[c] + u'\t');
        if (c != 2) {
            EXPECT_EQ(p.grid->GetColumnWidth(c), widths[static_cast<std::size_t>(c)]);
        }
    }
    // The date column grows past its default when an afternoon stamp in the
    // user's formats would not fit.
    const QDateTime afternoon(QDate(2026, 12, 13), QTime(12, 13, 14));
    const QString stamp = CLocalTimeStampFormat().Format(std::uint64_t(afternoon.toSecsSinceEpoch()));
    EXPECT_GE(p.grid->GetColumnWidth(2), 120);
    EXPECT_LT(p.grid->fontMetrics().horizontalAdvance(stamp), p.grid->GetColumnWidth(2) - 8) << stamp.toStdString();
    EXPECT_EQ(p.grid->GetRowHeight(0), 26);
    // A header click on a folder without series sorts nothing.
    p.grid->onClick(0, 1);
    QCoreApplication::sendPostedEvents(page);
    EXPECT_EQ(p.doc.GetSortMode(), 0);
    EXPECT_EQ(p.grid->GetSortColumn(), -1);
}

TEST(TabGridTest, SummaryRowsShowEachSeriesAndDetailRowsHoldItsCell)
{
    Page p;
    std::vector<std::unique_ptr<TMeasSeries>> list;
    list.push_back(CoverSeries(QStringLiteral("Wall"), 3));
    list.push_back(CorrosionSeries(QStringLiteral("Deck")));
    list.push_back(CorrosionSeries(QStringLiteral("Pier")));
    list[0]->timeStamp = 1700000000;
    list[2]->SetUnit(2);
    FillDocument(p.doc, std::move(list));
    p.Make();

    ASSERT_EQ(p.grid->GetRowCount(), 7);
    TMeasSeries *wall = p.doc.GetSeries(0);
    int rebars = 0;
    int percentage = 0;
    wall->CountReadings(&rebars, &percentage, -2, true);
    ASSERT_GT(rebars, 0);
    EXPECT_EQ(p.grid->GetItemText(1, 1), u"Wall"_s);
    EXPECT_EQ(p.grid->GetItemText(1, 2), u"11/14/2023 10:13 PM"_s);
    EXPECT_EQ(p.grid->GetItemText(1, 4), QString::number(rebars));
    EXPECT_EQ(p.grid->GetItemText(1, 5), u"3"_s);
    EXPECT_EQ(p.grid->GetItemText(1, 8), u"Metric"_s);
    // Corrosion series: no rebars, no snapshots; the distance in the unit
    // system of the series.
    EXPECT_EQ(p.grid->GetItemText(3, 4), u"--"_s);
    EXPECT_EQ(p.grid->GetItemText(3, 7), u"--"_s);
    EXPECT_EQ(p.grid->GetItemText(3, 6), u"1.000 m"_s);
    EXPECT_EQ(p.grid->GetItemText(5, 6), u"3.281 '"_s);
    EXPECT_EQ(p.grid->GetItemText(5, 8), u"Imperial"_s);
    EXPECT_EQ(p.grid->GetCell(3, 6)->GetTipText(), u"1.000 m\t"_s);

    // Only the name can be edited.
    EXPECT_EQ(p.grid->GetItemState(1, 1) & GVIS_READONLY, 0u);
    for (int c : {0, 2, 3, 4, 5, 6, 7, 8}) {
        EXPECT_NE(p.grid->GetItemState(1, c) & GVIS_READONLY, 0u) << c;
    }
    for (int k = 0; k < 3; ++k) {
        const int detail = 2 * k + 2;
        EXPECT_NE(dynamic_cast<CGridCellDetailGripper *>(p.grid->GetCell(detail - 1, 0)), nullptr);
        EXPECT_NE(dynamic_cast<CGridCellDetailLeft *>(p.grid->GetCell(detail, 0)), nullptr);
        auto *cell = dynamic_cast<CGridCellSeries *>(p.grid->GetCell(detail, 1));
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->SeriesIndex(), k);
        EXPECT_EQ(cell->Document(), &p.doc);
        EXPECT_EQ(p.grid->GetMergedWidth(detail, 1), 180 + p.grid->GetColumnWidth(2) + 120 + 80 * 4 + 90);
        EXPECT_EQ(p.grid->GetRowHeight(detail), 0);
    }
    EXPECT_TRUE(p.grid->GetAlternateColors());
}

TEST(TabGridTest, HeaderClicksSortTheFolderAndShowTheArrowForNameTimeAndMode)
{
    Page p;
    FillDocument(p.doc, Series({u"b"_s, u"c"_s, u"a"_s}));
    p.Make();
    p.grid->SetColumnWidth(3, 150);

    p.ClickHeader(1);
    EXPECT_EQ(p.doc.GetSortMode(), 3);
    EXPECT_EQ(Names(*p.grid), QStringList({u"a"_s, u"b"_s, u"c"_s}));
    EXPECT_EQ(p.grid->GetSortColumn(), 1);
    EXPECT_TRUE(p.grid->GetSortAscending());
    // The widths the user gave survive the refills of a sorted folder.
    EXPECT_EQ(p.grid->GetColumnWidth(3), 150);
    EXPECT_EQ(p.page->SavedColumnWidths().size(), 9u);

    p.ClickHeader(1);
    EXPECT_EQ(p.doc.GetSortMode(), 4);
    EXPECT_EQ(Names(*p.grid), QStringList({u"c"_s, u"b"_s, u"a"_s}));
    EXPECT_EQ(p.grid->GetSortColumn(), 1);
    EXPECT_FALSE(p.grid->GetSortAscending());

    p.ClickHeader(4);
    EXPECT_EQ(p.doc.GetSortMode(), 7);
    EXPECT_EQ(p.grid->GetSortColumn(), -1);
    p.ClickHeader(4);
    EXPECT_EQ(p.doc.GetSortMode(), 8);

    const struct
    {
        int column;
        int first;
        int arrowColumn;
    } cases[] = {{2, 1, 2}, {3, 5, 3}, {5, 9, -1}, {6, 11, -1}, {7, 13, -1}, {8, 15, -1}};
    for (const auto &c : cases) {
        p.ClickHeader(c.column);
        EXPECT_EQ(p.doc.GetSortMode(), c.first) << c.column;
        EXPECT_EQ(p.grid->GetSortColumn(), c.arrowColumn) << c.column;
        p.ClickHeader(c.column);
        EXPECT_EQ(p.doc.GetSortMode(), c.first + 1) << c.column;
    }
    // Column 0 sorts nothing.
    p.ClickHeader(0);
    EXPECT_EQ(p.doc.GetSortMode(), 16);
}

TEST(TabGridTest, RenameRewritesOnlyThatSummaryRowAndKeepsTheSeriesCell)
{
    Page p;
    FillDocument(p.doc, Series({u"one"_s, u"two"_s}));
    p.Make();
    auto *cell = dynamic_cast<CGridCellSeries *>(p.grid->GetCell(4, 1));
    ASSERT_NE(cell, nullptr);
    cell->ExpandRow(true);
    p.doc.ClearModified();

    p.grid->SetItemText(3, 1, QStringLiteral("renamed"));
    p.grid->onEndEdit(3, 1);
    EXPECT_EQ(p.doc.GetSeriesName(1), u"renamed"_s);
    EXPECT_TRUE(p.doc.IsModified());
    EXPECT_EQ(p.grid->GetCell(4, 1), cell);
    EXPECT_TRUE(cell->IsExpanded());

    // A full refill makes new cells; one the folder records as expanded
    // opens at once.
    p.doc.GetCurrentFolder()->SetExpanded(1, true);
    p.doc.UpdateAllViews(nullptr, -1);
    auto *fresh = dynamic_cast<CGridCellSeries *>(p.grid->GetCell(4, 1));
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->IsExpanded());
    EXPECT_TRUE(dynamic_cast<CGridCellDetailGripper *>(p.grid->GetCell(3, 0))->IsExpanded());
    EXPECT_FALSE(dynamic_cast<CGridCellSeries *>(p.grid->GetCell(2, 1))->IsExpanded());
}

TEST(TabGridTest, SeriesRowsAreSelectedInPairsAndCounted)
{
    Page p;
    FillDocument(p.doc, Series({u"a"_s, u"b"_s, u"c"_s}));
    p.Make();

    p.Select(3, 2);
    EXPECT_TRUE(p.grid->IsCellSelected(4, 2));
    EXPECT_EQ(p.page->StatusText(), u"Selected measurements: 1      Total measurements: 3        "_s);

    // A click into a detail row selects its summary row and takes the focus
    // there.
    p.Select(6, 1);
    EXPECT_TRUE(p.grid->IsCellSelected(5, 1));
    EXPECT_EQ(p.grid->GetFocusCell(), QPoint(1, 5));
    EXPECT_EQ(p.page->StatusText(), u"Selected measurements: 1      Total measurements: 3        "_s);

    // A click into a summary row records the series' selected flag.
    p.grid->onClick(5, 3);
    EXPECT_TRUE(p.doc.GetSeries(2)->selected);
    EXPECT_FALSE(p.doc.GetSeries(0)->selected);
}

TEST(TabGridTest, GripperClickOpensTheDetailRowAndTheFolderRemembersIt)
{
    Page p;
    FillDocument(p.doc, Series({u"a"_s}));
    p.Make();
    auto *gripper = dynamic_cast<CGridCellDetailGripper *>(p.grid->GetCell(1, 0));
    auto *cell = dynamic_cast<CGridCellSeries *>(p.grid->GetCell(2, 1));
    ASSERT_TRUE(gripper && cell);

    gripper->SetCollapsed(false); // as the gripper's own click leaves it
    p.grid->onClick(1, 0);
    EXPECT_TRUE(p.doc.GetCurrentFolder()->IsExpanded(0));

    gripper->SetCollapsed(true);
    p.grid->onClick(1, 0);
    EXPECT_FALSE(p.doc.GetCurrentFolder()->IsExpanded(0));

    p.page->ExpandCollapseAll(true);
    EXPECT_TRUE(p.doc.GetCurrentFolder()->IsExpanded(0));
    EXPECT_TRUE(gripper->IsExpanded());
    p.page->ExpandCollapseAll(false);
    EXPECT_FALSE(p.doc.GetCurrentFolder()->IsExpanded(0));
    EXPECT_FALSE(cell->IsExpanded());
}

// The clipboard as bytes in memory, for the document's private format.
struct MemoryClipboard
{
    QByteArray data;
    const HookSlot<DocumentHooks>::Scoped installed = DocumentHooksSlot().Override(Script());

private:
    DocumentHooks Script()
    {
        DocumentHooks hooks;
        hooks.setClipboardData = [this](const QString &, const QByteArray &bytes) {
            data = bytes;
            return true;
        };
        hooks.clipboardData = [this](const QString &) -> std::optional<QByteArray> {
            if (data.isEmpty()) {
                return std::nullopt;
            }
            return data;
        };
        return hooks;
    }
};

// A page of one series that is also on the clipboard.
struct PastePage : Page
{
    MemoryClipboard clipboard;
    PastePage()
    {
        FillDocument(doc, Series({u"a"_s}));
        Make();
        EXPECT_TRUE(doc.CopyToClipboard(CDeviceData::TSelection{1}));
    }
};

TEST(TabGridTest, PasteHandsAFolderToTheOtherTargetsOnceAndNeverBouncesBack)
{
    PastePage p;

    // The folder tree's side: it takes the paste and, as a tree holding
    // series on the clipboard would, hands it straight back.
    MessageSpy tree;
    p.doc.AddTarget(&tree);
    tree.onMessage = [&](unsigned id) {
        if (id == UM_PASTE) {
            p.doc.SendToTargets(&tree, UM_PASTE);
        }
    };

    p.doc.SetFolderCopyPending(true);
    SendAppMessage(p.page.get(), UM_PASTE);
    EXPECT_EQ(tree.Count(UM_PASTE), 1);
    EXPECT_EQ(p.doc.GetSeriesCount(), 1); // the bounce is dropped: a folder is on the clipboard, not series

    // Series copied last: the page pastes them itself (the document keeps
    // one clipboard origin, so the folder copy is forgotten).
    tree.onMessage = nullptr;
    p.doc.SetSeriesCopyPending();
    EXPECT_FALSE(p.doc.IsFolderCopyPending());
    SendAppMessage(p.page.get(), UM_PASTE);
    EXPECT_EQ(tree.Count(UM_PASTE), 1);
    EXPECT_EQ(p.doc.GetSeriesCount(), 2);

    // A cut folder is handed on as well.
    p.doc.SetFolderCutPending(true);
    SendAppMessage(p.page.get(), UM_PASTE);
    EXPECT_EQ(tree.Count(UM_PASTE), 2);
    EXPECT_EQ(p.doc.GetSeriesCount(), 2);
}

TEST(TabGridTest, CtrlVOnTheGridPostsAPasteToThePage)
{
    PastePage p;

    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::sendEvent(p.grid, &press);
    EXPECT_TRUE(press.isAccepted());
    EXPECT_EQ(p.doc.GetSeriesCount(), 1); // posted, not yet handled
    QCoreApplication::sendPostedEvents(p.page.get());
    EXPECT_EQ(p.doc.GetSeriesCount(), 2);
}

} // namespace

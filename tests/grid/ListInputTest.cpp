// The list as a user drives it: real mouse, key and wheel events on the
// shown page.

#include "ListFixture.h"

#include "../data/DocTestSupport.h"
#include "data/DocumentHooks.h"
#include "grid/GridCellDetailGripper.h"
#include "grid/GridCellSeries.h"
#include "grid/GridCtrl.h"
#include "grid/TabGrid.h"
#include "platform/UiHooks.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace KvTest;
using namespace Qt::StringLiterals;

namespace {

// A shown page over series "s0".."s<n-1>" with questions answered Yes.
struct Page
{
    // Declared before the page, so it is destroyed after the page that shows it.
    CDeviceDoc doc;
    std::unique_ptr<CTabGrid> page;
    GridCtrl *grid = nullptr;
    std::vector<StringId> messages;
    // Stays in force for the whole life of the Page and records the string id of each message box
    // the list raises. It is built after `messages`, which its lambda appends to, because members
    // are initialised in declaration order.
    HookSlot<MessageBoxHook>::Scoped boxes = MessageBoxSlot().Override([this](const MessageBoxRequest &box) {
        messages.push_back(box.stringId);
        return IDYES;
    });

    // The views fill the grid from the document before the page is shown. The grid takes focus so
    // key clicks reach it. Waiting for exposure makes sure mouse events land on a mapped window.
    explicit Page(int count, QSize size = QSize(900, 500))
    {
        std::vector<std::unique_ptr<TMeasSeries>> series;
        for (int i = 0; i < count; ++i) {
            series.push_back(CoverSeries(u"s%1"_s.arg(i)));
        }
        FillDocument(doc, std::move(series));
        page = std::make_unique<CTabGrid>(nullptr, &doc);
        page->resize(size);
        // Owned by the page, so the pointer is valid only while `page` lives.
        grid = page->Grid();
        doc.UpdateAllViews(nullptr, -1);
        page->show();
        page->activateWindow();
        grid->setFocus();
        // A failed wait is recorded, but the constructor goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    // Returns the centre of the cell's rectangle in viewport coordinates. For example, left 100
    // and right 280 give x = 190.
    QPoint CellPoint(int row, int col) const
    {
        CRect r;
        grid->GetCellRect(row, col, &r);
        return QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // A click into the Mode column of series i's summary row.
    void Click(int series, Qt::KeyboardModifiers modifiers = {})
    {
        // Row 0 is the header, and series i owns rows 2i+1 (summary) and 2i+2 (detail). Series 2
        // is therefore clicked in row 5.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, modifiers, CellPoint(2 * series + 1, 3));
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = {})
    {
        // Keys go to whatever holds focus, such as an open name editor, and to the grid only when
        // nothing does. Posted events are then delivered to the page, so the key's effects can be
        // seen when Key returns.
        QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : grid,
                        static_cast<Qt::Key>(key), modifiers);
        QCoreApplication::sendPostedEvents(page.get());
    }
    // The series whose two rows are selected; a half-selected pair fails.
    std::vector<int> Selected() const
    {
        std::vector<int> chosen;
        // Only pairs whose detail row exists are read. With 13 rows (a header and six pairs), i
        // runs from 0 to 5, since 2·5+2 = 12 < 13. The result is in ascending series order.
        for (int i = 0; 2 * i + 2 < grid->GetRowCount(); ++i) {
            const bool summary = grid->IsRowSelected(2 * i + 1);
            EXPECT_EQ(summary, grid->IsRowSelected(2 * i + 2)) << "series " << i;
            if (summary) {
                chosen.push_back(i);
            }
        }
        return chosen;
    }
    // Maps either row of a pair back to its series with integer division: rows 5 and 6 both give
    // 2. The header row, 0, also gives 0 because -1/2 truncates to 0.
    int FocusSeries() const { return (grid->GetFocusCell().y() - 1) / 2; }
    // Null whenever no in-place editor is open; the rename tests rely on this.
    QLineEdit *Editor() const { return grid->Editor(); }
};

struct ClickStep
{
    int series;
    Qt::KeyboardModifiers modifiers;
};

// `selected` lists series indices in ascending order, because that is the order in which Selected
// returns them.
struct SelectionCase
{
    const char *name;
    std::vector<ClickStep> clicks;
    std::vector<int> selected;
};

TEST(ListInputTest, ClicksChooseExactlyTheRowsAndDeleteRemovesExactlyThem)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const std::vector<SelectionCase> cases{
        {"click", {{2, {}}}, {2}},
        {"click, click", {{2, {}}, {4, {}}}, {4}},
        {"Ctrl adds one row, not the rows between", {{0, {}}, {3, ctrl}}, {0, 3}},
        {"Ctrl takes a chosen row out", {{0, {}}, {3, ctrl}, {0, ctrl}}, {3}},
        {"Shift extends from the anchor", {{1, {}}, {4, shift}}, {1, 2, 3, 4}},
        {"Shift upwards", {{4, {}}, {2, shift}}, {2, 3, 4}},
        {"Shift again keeps the anchor", {{2, {}}, {5, shift}, {0, shift}}, {0, 1, 2}},
        {"Ctrl+Shift adds a range", {{0, {}}, {3, ctrl}, {5, ctrl | shift}}, {0, 3, 4, 5}},
        {"Shift after Ctrl starts at the row Ctrl chose", {{0, {}}, {2, ctrl}, {4, shift}}, {2, 3, 4}},
        {"Ctrl+click on the only row leaves none", {{1, {}}, {1, ctrl}}, {}},
    };
    for (const SelectionCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh page of six series, so neither selection nor deletion carries
        // over from an earlier case.
        Page p(6);
        for (const ClickStep &step : c.clicks) {
            p.Click(step.series, step.modifiers);
        }
        EXPECT_EQ(p.Selected(), c.selected);

        // Delete removes the chosen series; the hook answers any confirmation with Yes. For "Shift
        // upwards" ({2, 3, 4}), s0, s1 and s5 remain. An empty selection deletes nothing.
        p.Key(Qt::Key_Delete);
        QStringList left;
        for (int i = 0; i < 6; ++i) {
            if (std::find(c.selected.begin(), c.selected.end(), i) == c.selected.end()) {
                left << u"s%1"_s.arg(i);
            }
        }
        EXPECT_EQ(Names(*p.grid), left);
        // Checks the document as well as the rows, so the series are gone from the data and not
        // just hidden.
        EXPECT_EQ(p.doc.GetSeriesCount(), left.size());
    }
}

TEST(ListInputTest, CopyTakesExactlyTheChosenSeries)
{
    Page p(4);
    QByteArray clipboard;
    // Starts from the installed hooks and replaces only the two clipboard functions. The bytes
    // stay in memory, and a paste reads back the last copy.
    DocumentHooks h = GetDocumentHooks();
    h.setClipboardData = [&](const QString &, const QByteArray &bytes) {
        clipboard = bytes;
        return true;
    };
    h.clipboardData = [&](const QString &) -> std::optional<QByteArray> { return clipboard; };
    ScopedDocumentHooks scoped(std::move(h));
    p.Click(0);
    p.Click(3, Qt::ControlModifier);
    p.Key(Qt::Key_C, Qt::ControlModifier);
    p.Click(1);
    p.Key(Qt::Key_V, Qt::ControlModifier);
    // Although s1 is the selected row at paste time, the copies of s0 and s3 appear at the end of
    // the list, in their original order.
    EXPECT_EQ(Names(*p.grid), QStringList({u"s0"_s, u"s1"_s, u"s2"_s, u"s3"_s, u"s0"_s, u"s3"_s}));
}

struct KeyCase
{
    const char *name;
    std::vector<std::pair<int, Qt::KeyboardModifiers>> keys;
    int focus;
    std::vector<int> selected;
};

TEST(ListInputTest, KeysMoveTheFocusAndChooseRowsAsInAnItemView)
{
    const Qt::KeyboardModifiers none;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const std::vector<KeyCase> cases{
        {"Down", {{Qt::Key_Down, none}}, 3, {3}},
        {"Down twice, Up", {{Qt::Key_Down, none}, {Qt::Key_Down, none}, {Qt::Key_Up, none}}, 3, {3}},
        {"Up at the top stays", {{Qt::Key_Home, none}, {Qt::Key_Up, none}}, 0, {0}},
        {"End", {{Qt::Key_End, none}}, 39, {39}},
        {"Down at the end stays", {{Qt::Key_End, none}, {Qt::Key_Down, none}}, 39, {39}},
        {"Home", {{Qt::Key_Home, none}}, 0, {0}},
        {"Shift+Down extends", {{Qt::Key_Down, shift}, {Qt::Key_Down, shift}}, 4, {2, 3, 4}},
        {"Ctrl+Down moves the focus only", {{Qt::Key_Down, ctrl}, {Qt::Key_Down, ctrl}}, 4, {2}},
        {"Space toggles the focus row", {{Qt::Key_Down, ctrl}, {Qt::Key_Space, none}}, 3, {2, 3}},
        {"Space again takes it out", {{Qt::Key_Space, none}}, 2, {}},
        {"Shift+End", {{Qt::Key_End, shift}}, 39, {}},
    };
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        Page p(40);
        // Every case starts from a click on series 2, so focus and selection both begin at {2}.
        // For example, two Shift+Down presses take focus to 4 and select {2, 3, 4}, while a lone
        // Space on the selected focus row takes it out and leaves {}.
        p.Click(2);
        for (const auto &[key, modifiers] : c.keys) {
            p.Key(key, modifiers);
        }
        EXPECT_EQ(p.FocusSeries(), c.focus);
        // For Shift+End, the expected selection is built here instead of listed: the 38 series
        // from 2 to 39.
        if (std::string(c.name) == "Shift+End") {
            std::vector<int> all;
            for (int i = 2; i < 40; ++i) {
                all.push_back(i);
            }
            EXPECT_EQ(p.Selected(), all);
        } else {
            EXPECT_EQ(p.Selected(), c.selected);
        }
    }
}

TEST(ListInputTest, PageKeysMoveByAViewAndKeepTheFocusRowInView)
{
    Page p(60, QSize(900, 300));
    // A page is as many series on as summary rows fit below the header.
    const int page = (p.grid->viewport()->height() - 26) / 22;
    p.Click(0);
    p.Key(Qt::Key_PageDown);
    EXPECT_EQ(p.FocusSeries(), page);
    CRect r;
    // The focus row must lie between the header's bottom and the viewport's bottom, meaning it was
    // scrolled into view.
    p.grid->GetCellRect(p.grid->GetFocusCell().y(), 1, &r);
    EXPECT_GE(r.top, 26);
    EXPECT_LE(r.bottom, p.grid->viewport()->height());
    p.Key(Qt::Key_PageDown);
    EXPECT_EQ(p.FocusSeries(), 2 * page);
    p.Key(Qt::Key_PageUp);
    EXPECT_EQ(p.FocusSeries(), page);
    p.Key(Qt::Key_End);
    p.grid->GetCellRect(p.grid->GetFocusCell().y(), 1, &r);
    EXPECT_LE(r.bottom, p.grid->viewport()->height());
    // End without modifiers moves the selection as well as the focus, so only the last series
    // remains chosen.
    EXPECT_EQ(p.Selected(), std::vector<int>{59});
}

TEST(ListInputTest, EnterOpensAndClosesTheFocusSeries)
{
    Page p(3);
    p.Click(1);
    // Series 1 owns rows 3 and 4. The gripper sits in column 0 of the summary row, and the series
    // cell sits in column 1 of the detail row.
    auto *cell = dynamic_cast<CGridCellSeries *>(p.grid->GetCell(4, 1));
    auto *gripper = dynamic_cast<CGridCellDetailGripper *>(p.grid->GetCell(3, 0));
    ASSERT_TRUE(cell && gripper);
    p.Key(Qt::Key_Return);
    EXPECT_TRUE(gripper->IsExpanded());
    // Opening is recorded in the document's folder too, not only in the gripper.
    EXPECT_TRUE(p.doc.GetCurrentFolder()->IsExpanded(1));
    // The row opens over the following paints.
    EXPECT_TRUE(QTest::qWaitFor([&] { return cell->IsExpanded(); }, 5000));
    EXPECT_GT(p.grid->GetRowHeight(4), 100);
    // The keypad Enter closes what Return opened. The detail row then shrinks back to height 0
    // over the following paints.
    p.Key(Qt::Key_Enter);
    EXPECT_FALSE(gripper->IsExpanded());
    EXPECT_FALSE(p.doc.GetCurrentFolder()->IsExpanded(1));
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.grid->GetRowHeight(4) == 0; }, 5000));
}

TEST(ListInputTest, DoubleClickF2TypingAndASlowSecondClickRenameInPlace)
{
    Page p(3);
    const QPoint name = p.CellPoint(3, 1);

    // Double click, a new name, Enter.
    QTest::mouseClick(p.grid->viewport(), Qt::LeftButton, {}, name);
    // The first click selects the row; the double click on its name opens the editor with the
    // current name.
    QTest::mouseDClick(p.grid->viewport(), Qt::LeftButton, {}, name);
    ASSERT_NE(p.Editor(), nullptr);
    EXPECT_EQ(p.Editor()->text(), u"s1"_s);
    p.Editor()->selectAll();
    QTest::keyClicks(p.Editor(), u"North deck"_s);
    QTest::keyClick(p.Editor(), Qt::Key_Return);
    EXPECT_EQ(p.Editor(), nullptr);
    EXPECT_EQ(p.doc.GetSeriesName(1), u"North deck"_s);
    EXPECT_EQ(p.grid->GetItemText(3, 1), u"North deck"_s);
    EXPECT_TRUE(p.doc.IsModified());
    // Committing hands focus back to the grid, so the list keeps taking keys.
    EXPECT_TRUE(p.grid->hasFocus());

    // F2, then Escape keeps the name.
    p.doc.ClearModified();
    p.Key(Qt::Key_F2);
    ASSERT_NE(p.Editor(), nullptr);
    QTest::keyClicks(p.Editor(), u"dropped"_s);
    QTest::keyClick(p.Editor(), Qt::Key_Escape);
    EXPECT_EQ(p.Editor(), nullptr);
    EXPECT_EQ(p.doc.GetSeriesName(1), u"North deck"_s);
    EXPECT_EQ(p.grid->GetItemText(3, 1), u"North deck"_s);
    EXPECT_FALSE(p.doc.IsModified());

    // Typing over a row starts with what was typed; another click commits.
    p.Key(Qt::Key_Down);
    QTest::keyClicks(p.grid, u"Z"_s);
    ASSERT_NE(p.Editor(), nullptr);
    QTest::keyClicks(p.Editor(), u"9"_s);
    EXPECT_EQ(p.Editor()->text(), u"Z9"_s);
    // A click on another row commits "Z9" to series 2 before selecting series 0.
    p.Click(0);
    EXPECT_EQ(p.Editor(), nullptr);
    EXPECT_EQ(p.doc.GetSeriesName(2), u"Z9"_s);

    // A second click on the selected name, not a double click.
    QTest::mouseClick(p.grid->viewport(), Qt::LeftButton, {}, p.CellPoint(1, 1));
    EXPECT_EQ(p.Editor(), nullptr);
    QTest::mouseClick(p.grid->viewport(), Qt::LeftButton, {}, p.CellPoint(1, 1));
    ASSERT_NE(p.Editor(), nullptr);
    p.Editor()->setText(u"first"_s);
    // Leaving the editor keeps the text.
    p.grid->setFocus();
    EXPECT_EQ(p.Editor(), nullptr);
    EXPECT_EQ(p.doc.GetSeriesName(0), u"first"_s);

    // A second click on a selected row's other cells does not edit.
    p.Click(0);
    p.Click(0);
    EXPECT_EQ(p.Editor(), nullptr);
}

TEST(ListInputTest, ANameThatCannotBeAFileNameIsRefusedWithAMessage)
{
    for (const QString &bad : {u"a/b"_s, u"   "_s, u".."_s}) {
        SCOPED_TRACE(bad.toStdString());
        // A fresh page each time means `messages` holds only this name's refusal. A slash, blanks
        // only, and ".." all get the same message, leave the name unchanged, and leave the
        // document unmodified.
        Page p(2);
        p.Click(1);
        p.doc.ClearModified();
        p.Key(Qt::Key_F2);
        ASSERT_NE(p.Editor(), nullptr);
        p.Editor()->setText(bad);
        QTest::keyClick(p.Editor(), Qt::Key_Return);
        EXPECT_EQ(p.doc.GetSeriesName(1), u"s1"_s);
        EXPECT_EQ(p.grid->GetItemText(3, 1), u"s1"_s);
        EXPECT_FALSE(p.doc.IsModified());
        EXPECT_EQ(p.messages, std::vector<StringId>{IdsMeasurementsNameCannotEmpty});
    }
    // Blanks around a name go.
    Page p(1);
    p.Click(0);
    p.Key(Qt::Key_F2);
    ASSERT_NE(p.Editor(), nullptr);
    p.Editor()->setText(u"  Deck 3 "_s);
    QTest::keyClick(p.Editor(), Qt::Key_Return);
    // Leading and trailing blanks are trimmed, and the name is accepted without a message.
    EXPECT_EQ(p.doc.GetSeriesName(0), u"Deck 3"_s);
    EXPECT_TRUE(p.messages.empty());
}

void Wheel(QWidget *target, QPoint at, QPoint angle, QPoint pixels = QPoint())
{
    // `angle` is in eighths of a degree, where 120 is one notch, and negative y scrolls down. The
    // event is sent synchronously, so the scroll bar has already moved when Wheel returns.
    QWheelEvent event(at, target->mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(target, &event);
}

TEST(ListInputTest, AWheelNotchScrollsTheDesktopsLinesOfRows)
{
    Page p(60, QSize(900, 300));
    QScrollBar *bar = p.grid->verticalScrollBar();
    const int lines = QApplication::wheelScrollLines();
    const QPoint at(300, 150);
    Wheel(p.grid->viewport(), at, QPoint(0, -120));
    // One notch scrolls the desktop's wheel lines times the 22-pixel row height; 3 lines give 66
    // pixels.
    EXPECT_EQ(bar->value(), lines * 22);
    // A fine wheel's eighth of a notch moves its share, none lost.
    for (int i = 0; i < 8; ++i) {
        // Eight steps of 15 add up to one full notch, so partial steps must accumulate to exactly
        // one more notch.
        Wheel(p.grid->viewport(), at, QPoint(0, -15));
    }
    EXPECT_EQ(bar->value(), 2 * lines * 22);
    Wheel(p.grid->viewport(), at, QPoint(0, 120));
    EXPECT_EQ(bar->value(), lines * 22);
    // A touchpad's pixels as they come.
    Wheel(p.grid->viewport(), at, QPoint(0, -24), QPoint(0, -7));
    EXPECT_EQ(bar->value(), lines * 22 + 7);
}

TEST(ListInputTest, OpeningTheLastVisibleRowScrollsItIntoView)
{
    Page p(12, QSize(900, 300));
    const int height = p.grid->viewport()->height();
    // The last series whose summary row shows whole.
    int summary = 1;
    CRect r;
    // Walks from summary row to summary row while the next one still ends above the viewport's
    // bottom. This leaves `summary` on the last summary row that shows whole.
    while (p.grid->GetCellRect(summary + 2, 0, &r) && r.bottom < height) {
        summary += 2;
    }
    // Row 23 is the last series' summary (2·11+1). Staying below it means more rows lie under the
    // view.
    ASSERT_LT(summary, 23);
    // The click goes to column 0, the gripper, which opens the series.
    QTest::mouseClick(p.grid->viewport(), Qt::LeftButton, {}, p.CellPoint(summary, 0));
    auto *cell = dynamic_cast<CGridCellSeries *>(p.grid->GetCell(summary + 1, 1));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return cell->IsExpanded(); }, 5000));
    EXPECT_GT(p.grid->GetScrollPos(), 0);
    CRect top;
    p.grid->GetCellRect(summary, 1, &top);
    p.grid->GetCellRect(summary + 1, 1, &r);
    // An opened series that fits must end inside the view. One taller than the view (26 is the
    // header) is scrolled only until its summary row sits right under the header.
    if (r.bottom - top.top < height - 26) {
        EXPECT_LT(r.bottom, height);
    } else {
        // Taller than the view: the series' top row stays in sight.
        EXPECT_EQ(top.top, 26);
    }
}

TEST(ListInputTest, ACutOffNameShowsItsTip)
{
    Page p(2);
    const QString longName = u"A name far too long for the column it is shown in"_s;
    p.doc.SetSeriesName(1, longName);
    p.doc.UpdateAllViews(nullptr, 1);
    // The tip is application-wide, so it is hidden before and after to keep this test from
    // affecting others.
    QToolTip::hideText();
    // Over a name that shows whole, then over the header's Name.
    QTest::mouseMove(p.grid->viewport(), p.CellPoint(1, 1));
    // Hovering over a whole name and then the header first means the long name is entered fresh
    // when the mouse finally reaches it.
    QTest::mouseMove(p.grid->viewport(), p.CellPoint(0, 1));
    QTest::mouseMove(p.grid->viewport(), p.CellPoint(3, 1));
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
    // The name is looked for in its HTML-escaped form within the tip text.
    EXPECT_TRUE(QToolTip::text().contains(longName.toHtmlEscaped())) << QToolTip::text().toStdString();
    QToolTip::hideText();
}

// Whether row `row` shows the dotted focus frame: along its top and bottom
// edges, from the first column to the last, neighbouring pixels alternate,
// whatever the row's colours.
bool FocusFramed(GridCtrl *grid, int row)
{
    const QImage shot = grid->viewport()->grab().toImage();
    CRect r;
    if (!grid->GetCellRect(row, 0, &r)) {
        return false;
    }
    // Only pixels up to the columns' total width, limited to the image, are checked. `right` is
    // the last x that still has a right neighbour.
    const int right = static_cast<int>(std::min<long long>(grid->GetVirtualWidth(), shot.width())) - 1;
    for (const int y : {r.top, r.bottom}) {
        int changes = 0;
        for (int x = 0; x < right; ++x) {
            changes += shot.pixel(x, y) != shot.pixel(x + 1, y) ? 1 : 0;
        }
        // Needs at least three changes in four neighbouring pairs on both edges. For right = 899,
        // that is 674. A dotted line changes at nearly every pixel, while a solid edge or plain
        // fill barely changes at all.
        if (changes < right * 3 / 4) {
            return false;
        }
    }
    return true;
}

TEST(ListInputTest, TheFocusRowIsFramedWhileTheListHasTheKeys)
{
    CDeviceDoc doc;
    std::vector<std::unique_ptr<TMeasSeries>> series;
    for (int i = 0; i < 6; ++i) {
        series.push_back(CoverSeries(u"s%1"_s.arg(i)));
    }
    FillDocument(doc, std::move(series));
    QWidget window;
    // A line edit placed before the page gives Tab and Shift+Tab somewhere to move focus into and
    // out of the list. The window owns both widgets through their parents.
    auto *layout = new QVBoxLayout(&window);
    auto *before = new QLineEdit(&window);
    auto *page = new CTabGrid(nullptr, &doc, &window);
    layout->addWidget(before);
    layout->addWidget(page, 1);
    window.resize(900, 500);
    doc.UpdateAllViews(nullptr, -1);
    window.show();
    window.activateWindow();
    before->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    GridCtrl *grid = page->Grid();
    EXPECT_FALSE(FocusFramed(grid, 1));

    // Tab into the list: its first row takes the focus and shows it.
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->GetFocusCell().y(), 1);
    EXPECT_TRUE(FocusFramed(grid, 1));

    // Ctrl+Down moves the frame to series 1's row without choosing it.
    QTest::keyClick(grid, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_TRUE(FocusFramed(grid, 3));
    EXPECT_FALSE(FocusFramed(grid, 1));
    EXPECT_TRUE(grid->GetSelectedRows().empty());

    // Chosen, the row keeps its frame on the colours of a chosen row.
    QTest::keyClick(grid, Qt::Key_Space);
    ASSERT_TRUE(grid->IsRowSelected(3));
    EXPECT_TRUE(FocusFramed(grid, 3));

    // Away from the list the frame goes; the focus row stays for the return.
    QTest::keyClick(grid, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(before->hasFocus());
    EXPECT_FALSE(FocusFramed(grid, 3));
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_TRUE(FocusFramed(grid, 3));
}

// A tip armed by the hover must not open over what the click opens (a
// dialog): the click ends it before it shows.
TEST(ListInputTest, AClickEndsTheTipItsHoverArmed)
{
    Page p(2);
    p.doc.SetSeriesName(1, u"A name far too long for the column it is shown in"_s);
    p.doc.UpdateAllViews(nullptr, 1);
    QToolTip::hideText();
    QTest::mouseMove(p.grid->viewport(), p.CellPoint(1, 1));
    QTest::mouseMove(p.grid->viewport(), p.CellPoint(3, 1));
    QTest::mouseClick(p.grid->viewport(), Qt::LeftButton, {}, p.CellPoint(3, 1));
    // qWaitFor returns false if the tip never appears within 1.5 seconds, which is what the click
    // must achieve.
    EXPECT_FALSE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 1500));
    QToolTip::hideText();
}

// The drawn list grows with the user's font; at the default one it keeps
// the sizes its pixel tests know.
TEST(ListInputTest, RowsAndTheSeriesHeaderFollowTheApplicationFont)
{
    const QFont original = QApplication::font();
    struct Sizes
    {
        int row;
        int header;
        int seriesHeaderFont;
        int textFont;
        int nameColumn;
        QStringList cut; // header and summary texts that do not fit
    };
    // Opens series 0 through its gripper, then collects every header and summary text, from column
    // 1 on, that does not fit its cell.
    const auto measure = [] {
        Page p(2);
        QTest::mouseClick(p.grid->viewport(), Qt::LeftButton, {}, p.CellPoint(1, 0));
        auto *cell = dynamic_cast<CGridCellSeries *>(p.grid->GetCell(2, 1));
        EXPECT_TRUE(cell != nullptr && QTest::qWaitFor([&] { return cell->IsExpanded(); }, 5000));
        QStringList cut;
        for (int row : {0, 1}) {
            for (int col = 1; col < CTabGrid::ColumnCount; ++col) {
                CRect rect;
                p.grid->GetCellRect(row, col, &rect);
                if (p.grid->GetCell(row, col)->IsTextCutOff(&p.grid->MeasureDc(), rect)) {
                    cut << p.grid->GetItemText(row, col);
                }
            }
        }
        // The default cell's font height is negated, so its size is compared as a positive number.
        return Sizes{p.grid->GetRowHeight(1),          p.grid->GetRowHeight(0),
                     cell->SharedFonts().large.height, -p.grid->GetDefaultCell(false, false)->GetFont()->height,
                     p.grid->GetColumnWidth(1),        cut};
    };
    QFont font = original;
    // 9 points is the baseline whose sizes are pinned exactly below.
    font.setPointSizeF(9);
    QApplication::setFont(font);
    const Sizes normal = measure();
    EXPECT_EQ(normal.row, 22);
    EXPECT_EQ(normal.header, 26);
    EXPECT_EQ(normal.seriesHeaderFont, 18);
    EXPECT_EQ(normal.textFont, 12);
    EXPECT_EQ(normal.nameColumn, 180);
    EXPECT_EQ(normal.cut, QStringList());

    font.setPointSizeF(14);
    QApplication::setFont(font);
    const Sizes large = measure();
    // The original font is restored before the checks, so the following tests do not run at 14
    // points.
    QApplication::setFont(original);
    // At 14 points each size should scale by 14/9, within a pixel. For example, a row of 22 pixels
    // becomes about 34.2.
    EXPECT_NEAR(large.row, 22 * 14 / 9.0, 1.0);
    EXPECT_NEAR(large.header, 26 * 14 / 9.0, 1.0);
    EXPECT_NEAR(large.seriesHeaderFont, 18 * 14 / 9.0, 1.0);
    EXPECT_NEAR(large.textFont, 12 * 14 / 9.0, 1.0);
    EXPECT_NEAR(large.nameColumn, 180 * 14 / 9.0, 1.0);
    EXPECT_EQ(large.cut, QStringList());
}

} // namespace

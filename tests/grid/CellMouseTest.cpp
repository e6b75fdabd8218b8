/*
 * Drives a series grid cell through scripted pointer state, scripted popup answers and scripted
 * value dialogs. The tests check what clicks, drags, right clicks and menu choices do to reading
 * selections, stored values, flags, comments, zoom and view settings. The fixtures build a
 * document that holds one series, either a corrosion potential grid with three holes or scanned
 * cover lines. They bind a cell to it with a fixed-size settings panel and draw it, so that
 * reading hit tests and hot spots have geometry before any test queries them. ScriptedPointer and
 * ScriptedMenus install hook overrides that are tied to their lifetime, so each test sets their
 * fields before calling the cell. The later tests install the real Qt popup menu and answer it
 * with key events sent from a zero-delay timer.
 */
#include "ListFixture.h"
#include "../data/DocTestSupport.h"

#include "data/ChangeValueDlg.h"
#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/DocumentHooks.h"
#include "data/MeasSeries.h"
#include "grid/GridCellSeries.h"
#include "grid/PopupMenu.h"
#include "platform/UiHooks.h"
#include "platform/draw/QtDc.h"
#include "views/CorrosionAreaScan.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QTimer>

#include <cmath>
#include <map>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

using Items = std::vector<std::pair<int, QString>>;

// A document whose current folder holds one series.
struct Project
{
    // Hands the single series to the shared helper that fills the document. Folder and Series then
    // dereference the current folder and series 0 without checks, so both must exist.
    explicit Project(std::unique_ptr<TMeasSeries> series)
    {
        std::vector<std::unique_ptr<TMeasSeries>> list;
        list.push_back(std::move(series));
        KvTest::FillDocument(doc, std::move(list));
    }
    CDeviceData &Folder() { return *doc.GetCurrentFolder(); }
    TMeasSeries &Series() { return *doc.GetSeries(0); }
    CDeviceDoc doc;
};

// Positions 0..7 on lines 0..5, without (1, 3), (2, 4) and (0, 5).
bool IsHole(int line, int position)
{
    return (line == 1 && position == 3) || (line == 2 && position == 4) || (line == 0 && position == 5);
}

std::unique_ptr<TMeasSeries> PotentialGrid()
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
    CCorrosionData *store = series->Corrosion();
    store->SetMeasurementMode(5);
    for (int line = 0; line < 6; ++line) {
        for (int position = 0; position < 8; ++position) {
            if (IsHole(line, position)) {
                continue;
            }
            auto reading = std::make_unique<TCorrosionReading>();
            reading->potential = -100 - 10 * line - position;
            // AddReading takes the position before the line, the reverse of the (line, position)
            // pairs the tests compare.
            store->AddReading(std::move(reading), position, false, line, 0, true, true);
        }
    }
    return series;
}

// Builds a cover series with the given number of lines, each holding 200 readings at positions i *
// 10, from 0 to 1990. Every 25th reading starting at index 12 is BarStatePeak, which gives 8 peaks
// per line at indices 12, 37, ..., 187.
std::unique_ptr<TMeasSeries> ScannedLines(int lines)
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCover);
    CCovermeterData *cover = series->Cover();
    cover->SetMeasurementMode(2);
    for (int line = 0; line < lines; ++line) {
        for (int i = 0; i < 200; ++i) {
            TCoverReading reading;
            reading.barState = i % 25 == 12 ? BarStatePeak : 1;
            // Since sin stays within -1..1, the cover stays within 190..310, and the cast to
            // uint16_t never sees a negative value.
            reading.cover = static_cast<std::uint16_t>(250 + 60 * std::sin(i / 20.0 + line));
            reading.signal1 = static_cast<float>(40 + 30 * std::cos(i * 0.25));
            reading.signal2 = reading.signal1 * 0.8f;
            cover->InsertReading(line, i * 10, reading);
        }
    }
    return series;
}

// The pointer and keys the cell reads, scripted.
struct ScriptedPointer
{
    // Defaults to no modifiers, no button and the origin. The tests overwrite these fields before
    // each call, because the cell reads the pointer through the hook and not from event arguments.
    CGridCellSeries::PointerState state{Qt::NoModifier, Qt::NoButton, QPoint()};
    // Held as a Scoped member, the override is tied to this object's lifetime, and the lambda
    // reads the live state field on every call.
    const HookSlot<CGridCellSeries::PointerSource>::Scoped installed =
        CGridCellSeries::PointerSourceSlot().Override([this] { return state; });
};

// Popups answered from a script; every menu shown is kept.
struct ScriptedMenus
{
    // Every item list passed to the popup hook, in call order, so tests can check the last menu
    // with shown.back().
    std::vector<Items> shown;
    // Returned from every popup as the chosen id. The tests set it before the call that opens the
    // menu.
    int answer = 0;
    std::unique_ptr<ScopedDocumentHooks> hooks;
    std::function<std::unique_ptr<CChangeValueDlg>(int, QObject *)> valueDialog;
    std::optional<QString> comment;
    ScriptedMenus()
    {
        DocumentHooks h;
        // Ignores the owner and the position arguments: the hook only records the items and
        // returns answer.
        h.popupMenu = [this](QObject *, const Items &items, int, int, bool) {
            shown.push_back(items);
            return answer;
        };
        // With no valueDialog set, the hook returns nullptr.
        h.createChangeValueDlg = [this](int mode, QObject *owner) {
            return valueDialog ? valueDialog(mode, owner) : nullptr;
        };
        // Returns comment as it stands, so leaving it unset answers with std::nullopt.
        h.editComment = [this](QObject *, const QString &) { return comment; };
        // All three hooks are built into one DocumentHooks and installed together. They stay in
        // force as long as this ScriptedMenus lives.
        hooks = std::make_unique<ScopedDocumentHooks>(std::move(h));
    }
};

// Paints nothing and reports a fixed 300x300 size, which gives the cell a settings panel of known
// extent.
struct FixedPanel : ISeriesPanel
{
    QSize Paint(CGridCellSeries &, Dc *, int, int, int, bool) override { return QSize(300, 300); }
};

// Draws the cell into a width-by-900 RGB image. The tests call this again after changes that move
// geometry, so that positions and hot spots come from a fresh draw.
void Render(CGridCellSeries &cell, int width = 1000)
{
    QImage image(width, 900, QImage::Format_RGB32);
    QtDc dc(image);
    cell.Draw(&dc, 1, 1, CRect(0, 0, width, 900));
}

// A cell of the series with a settings panel, drawn once, and the
// pointer it reads.
template <class Cell = CGridCellSeries>
struct BoundCell
{
    // The folder's current view for series 0 is set before the cell is bound, so the first Render
    // already uses that view. The project is declared before the cell, so the document the cell
    // points to outlives it.
    explicit BoundCell(std::unique_ptr<TMeasSeries> series, int view = 0) : project(std::move(series))
    {
        project.Folder().SetCurrentView(0, static_cast<std::uint8_t>(view));
        cell.SetSeries(&project.doc, 0);
        cell.SetPanel(CGridCellSeries::Panel::Settings, &panel);
        Render(cell);
    }
    Project project;
    Cell cell;
    FixedPanel panel;
    ScriptedPointer pointer;
};

// A corrosion cell drawn with its potential map current.
struct MapCell : BoundCell<>
{
    MapCell() : BoundCell(PotentialGrid()) {}
    CCorrosionData &Store() { return *project.Series().Corrosion(); }
    // A point inside the reading's cell (the map gives a corner of it).
    QPoint At(int line, int position)
    {
        // PointOfReading only gives a reference point near the reading. The loop searches a 61x61
        // square around it for a pixel that ReadingAtPoint maps back to the same line and
        // position, which is a point the click handlers will resolve to this reading.
        TReadingHit hit;
        EXPECT_TRUE(cell.PointOfReading(line, position, &hit)) << line << "," << position;
        for (int dy = -30; dy <= 30; ++dy) {
            for (int dx = -30; dx <= 30; ++dx) {
                TReadingHit under;
                const QPoint p(hit.x + dx, hit.y + dy);
                if (cell.ReadingAtPoint(p, &under) && under.line == line && under.position == position) {
                    return p;
                }
            }
        }
        // Reports the miss but still returns the reference point, so the test goes on and fails on
        // its own checks.
        ADD_FAILURE() << "no point on " << line << "," << position;
        return QPoint(hit.x, hit.y);
    }
    // Sets the modifiers and the screen point before the calls, because the cell reads both
    // through the pointer hook. It then sends press and release at the same point.
    void Click(int line, int position, Qt::KeyboardModifiers keys)
    {
        pointer.state.modifiers = keys;
        const QPoint p = At(line, position);
        pointer.state.screen = p;
        cell.OnClickDown(p);
        cell.OnClick(p);
    }
    std::set<std::pair<int, int>> Selected() const
    {
        // The selection keys are (line, position) pairs, the same form that Block builds.
        const auto &keys = cell.ReadingSelection().Keys();
        return {keys.begin(), keys.end()};
    }
    // Takes a snapshot of the flags of every existing reading, keyed by (line, position).
    // Comparing two snapshots shows whether any reading was marked.
    std::map<std::pair<int, int>, std::uint16_t> Flags()
    {
        std::map<std::pair<int, int>, std::uint16_t> flags;
        for (int line = 0; line < 6; ++line) {
            for (int position = 0; position < 8; ++position) {
                // GetReading takes the position first. Holes return null and are left out of the
                // map.
                if (const TCorrosionReading *r = Store().GetReading(position, line)) {
                    flags[{line, position}] = r->flags;
                }
            }
        }
        return flags;
    }
};

// Builds an inclusive rectangle of keys with the holes removed. For example, Block(1, 3, 2, 5)
// covers 3 lines by 4 positions, 12 cells, and dropping (1, 3) and (2, 4) leaves 10.
std::set<std::pair<int, int>> Block(int firstLine, int lastLine, int firstPosition, int lastPosition)
{
    std::set<std::pair<int, int>> keys;
    for (int line = firstLine; line <= lastLine; ++line) {
        for (int position = firstPosition; position <= lastPosition; ++position) {
            if (!IsHole(line, position)) {
                keys.emplace(line, position);
            }
        }
    }
    return keys;
}

TEST(CellMouseTest, CtrlShiftDragSelectsTheExistingReadingsOfTheRectangle)
{
    MapCell m;
    const auto flags = m.Flags();
    const Qt::KeyboardModifiers both = Qt::ControlModifier | Qt::ShiftModifier;
    m.pointer.state.modifiers = both;
    m.pointer.state.screen = m.At(3, 5);
    // The press with both modifiers held anchors a range at (3, 5) and selects that reading alone.
    m.cell.OnClickDown(m.At(3, 5));
    EXPECT_EQ(m.Selected(), Block(3, 3, 5, 5));

    m.pointer.state.screen = m.At(1, 2);
    m.cell.OnMouseOver();
    const auto rectangle = Block(1, 3, 2, 5);
    EXPECT_EQ(m.Selected(), rectangle);
    EXPECT_EQ(rectangle.size(), 10u); // (1, 3) and (2, 4) are holes

    // Back onto the anchor: the selection stays.
    m.pointer.state.screen = m.At(3, 5);
    m.cell.OnMouseOver();
    EXPECT_EQ(m.Selected(), rectangle);
    m.cell.OnClick(m.At(3, 5));
    EXPECT_EQ(m.Selected(), rectangle);
    // Selecting marks no reading.
    EXPECT_EQ(m.Flags(), flags);
}

// A damaged file: a short line and a dense one two million positions on.
// The range between them holds the readings that exist, and only those are
// looked at (not every position of the two lines).
TEST(CellMouseTest, CtrlShiftRangeOverFarApartReadingsVisitsOnlyThoseThatExist)
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
    CCorrosionData *store = series->Corrosion();
    store->SetMeasurementMode(5);
    constexpr int far = 2000000;
    constexpr int dense = 8000; // a few pixels of the map
    for (const auto &[line, start, count] : {std::tuple{0, 0, 4}, std::tuple{1, far, dense}}) {
        for (int k = 0; k < count; ++k) {
            auto reading = std::make_unique<TCorrosionReading>();
            reading->potential = -100 - k;
            store->AddReading(std::move(reading), start + k, false, line, 0, true, true);
        }
    }
    BoundCell bound(std::move(series));
    CGridCellSeries &cell = bound.cell;
    // Any point over a reading of each line.
    auto pointOn = [&](int line, TReadingHit *hit) {
        // Scans every pixel row by row from the top left. The first pixel over a reading of the
        // wanted line fixes the range end, and hit records which reading that is.
        for (int y = 0; y < 900; ++y) {
            for (int x = 0; x < 1000; ++x) {
                if (cell.ReadingAtPoint(QPoint(x, y), hit) && hit->line == line) {
                    return QPoint(x, y);
                }
            }
        }
        ADD_FAILURE() << "no reading of line " << line << " on the map";
        return QPoint();
    };
    TReadingHit first;
    TReadingHit second;
    const QPoint from = pointOn(0, &first);
    const QPoint to = pointOn(1, &second);
    bound.pointer.state.modifiers = Qt::ControlModifier | Qt::ShiftModifier;
    bound.pointer.state.screen = from;
    cell.OnClickDown(from);
    bound.pointer.state.screen = to;
    cell.OnMouseOver();

    // The expected keys are the existing readings of either line whose position lies between the
    // two hit positions, inclusive. Positions that hold no reading cannot appear.
    std::set<std::pair<int, int>> expected;
    for (const auto &[line, start, count] : {std::tuple{0, 0, 4}, std::tuple{1, far, dense}}) {
        for (int k = 0; k < count; ++k) {
            if (start + k >= std::min(first.position, second.position) &&
                start + k <= std::max(first.position, second.position)) {
                expected.emplace(line, start + k);
            }
        }
    }
    const auto &keys = cell.ReadingSelection().Keys();
    EXPECT_EQ((std::set<std::pair<int, int>>(keys.begin(), keys.end())), expected);
    // More than the two endpoints, so the range has to have taken in readings between them.
    EXPECT_GT(expected.size(), 2u);
}

TEST(CellMouseTest, ClicksSelectToggleAndCloseGaps)
{
    MapCell m;
    m.Click(0, 2, Qt::NoModifier);
    EXPECT_EQ(m.Selected(), Block(0, 0, 2, 2));
    // Shift-click further on the line fills the gap, skipping the hole.
    m.Click(0, 7, Qt::ShiftModifier);
    EXPECT_EQ(m.Selected(), Block(0, 0, 2, 7));
    EXPECT_FALSE(m.cell.ReadingSelection().ContainsAt(0, 5));
    // Shift-click down the column of a selected reading.
    m.Click(4, 2, Qt::ShiftModifier);
    auto expected = Block(0, 0, 2, 7);
    for (int line = 1; line <= 4; ++line) {
        expected.emplace(line, 2);
    }
    EXPECT_EQ(m.Selected(), expected);

    // Ctrl-click toggles a single reading: the first click adds (5, 0) and the second removes it.
    m.Click(5, 0, Qt::ControlModifier);
    EXPECT_TRUE(m.cell.ReadingSelection().ContainsAt(5, 0));
    m.Click(5, 0, Qt::ControlModifier);
    EXPECT_FALSE(m.cell.ReadingSelection().ContainsAt(5, 0));

    // A plain click replaces the whole selection with the one reading.
    m.Click(3, 3, Qt::NoModifier);
    EXPECT_EQ(m.Selected(), Block(3, 3, 3, 3));

    // A zoomed series pans on a plain click: the selection stays.
    m.project.Folder().SetZoomX(0, 2);
    m.Click(1, 1, Qt::NoModifier);
    EXPECT_EQ(m.Selected(), Block(3, 3, 3, 3));
}

// A value dialog that answers with a value and notes how it was set up.
struct ScriptedValueDialog : CChangeValueDlg
{
    // Records what the cell passed when it set up the dialog, so the test can check the current
    // value, the range and whether typing was allowed.
    struct Setup
    {
        double current = 0;
        double minimum = 0;
        double maximum = 0;
        bool editable = false;
    };
    // Keeps a pointer to a Setup owned by the test, which must outlive the dialog.
    ScriptedValueDialog(Setup *setup, double answer, int result) : setup(setup), answer(answer), result(result) {}
    void SetNotify(unsigned, int) override {}
    // Records only current, minimum and maximum. The label and the remaining arguments are
    // ignored.
    void SetRangeValues(const QString &, double current, double minimum, double maximum, double, double, int) override
    {
        setup->current = current;
        setup->minimum = minimum;
        setup->maximum = maximum;
    }
    void SetValueEditable(bool on) override { setup->editable = on; }
    // Shows nothing: the scripted result (IDOK or IDCANCEL) is returned at once, and GetValue
    // returns the scripted answer.
    int DoModal() override { return result; }
    double GetValue() const override { return answer; }
    Setup *setup;
    double answer;
    int result;
};

TEST(CellMouseTest, ReadingMenuWritesValuesAndAnnotationsToTheSelectedReadingsOnly)
{
    MapCell m;
    ScriptedMenus menus;
    const auto flags = m.Flags();
    m.Click(2, 1, Qt::NoModifier);
    m.Click(2, 3, Qt::ShiftModifier);
    // The plain click and the shift-click give (2, 1), (2, 2) and (2, 3).
    ASSERT_EQ(m.Selected(), Block(2, 2, 1, 3));

    // "Delete value" on a selected reading acts on all three.
    menus.answer = 2;
    m.pointer.state.modifiers = Qt::NoModifier;
    m.cell.OnRClickDown(m.At(2, 2));
    m.cell.OnRClick(m.At(2, 2));
    ASSERT_EQ(menus.shown.size(), 1u);
    EXPECT_EQ(
        menus.shown[0],
        (Items{{1, u"Edit value"_s}, {2, u"Delete value"_s}, {3, u"Edit annotation"_s}, {4, u"Delete annotation"_s}}));
    // Running the action empties the selection.
    EXPECT_TRUE(m.cell.ReadingSelection().IsEmpty());
    auto after = m.Flags();
    for (int position : {1, 2, 3}) {
        const TCorrosionReading *r = m.Store().GetReading(position, 2);
        // The test expects each of the three readings to get 2550 as its alternate potential, with
        // AlternateFlag added to the flags it already had.
        EXPECT_EQ(r->alternatePotential, 2550);
        const std::pair<int, int> key(2, position);
        EXPECT_EQ(after[key], flags.at(key) | TCorrosionReading::AlternateFlag);
        // Putting the three changed entries back lets a single comparison prove that no other
        // reading changed.
        after[key] = flags.at(key);
    }
    EXPECT_EQ(after, flags);

    // A right click on an unselected reading takes it alone; "Edit value"
    // opens the dialog on its value with a range of -1000..1000 and
    // typing allowed.
    m.Click(4, 4, Qt::NoModifier);
    ScriptedValueDialog::Setup setup;
    menus.valueDialog = [&](int mode, QObject *) -> std::unique_ptr<CChangeValueDlg> {
        EXPECT_EQ(mode, CChangeValueDlg::ModeCorrosionValue);
        // Accepts with -350.7, as if the user had typed it.
        return std::make_unique<ScriptedValueDialog>(&setup, -350.7, IDOK);
    };
    menus.answer = 1;
    m.cell.OnRClickDown(m.At(5, 6));
    m.cell.OnRClick(m.At(5, 6));
    EXPECT_EQ(setup.current, -156);
    EXPECT_EQ(setup.minimum, -1000);
    EXPECT_EQ(setup.maximum, 1000);
    EXPECT_TRUE(setup.editable);
    // -350.7 is stored as -350, which is truncation toward zero, not rounding.
    EXPECT_EQ(m.Store().GetReading(6, 5)->alternatePotential, -350);
    // (4, 4) was the whole selection before the right click, and the action left it unmarked.
    EXPECT_EQ(m.Store().GetReading(4, 4)->flags & TCorrosionReading::AlternateFlag, 0);

    // An annotation is a new comment given to the reading.
    menus.answer = 3;
    menus.comment = u"crack"_s;
    // Only OnRClick is sent here, and the test expects it alone to run the chosen item on (0, 0).
    m.cell.OnRClick(m.At(0, 0));
    const std::uint16_t id = m.Store().GetReading(0, 0)->commentId;
    // A comment id of 0 stands for no comment, as the deletion below shows.
    ASSERT_NE(id, 0);
    EXPECT_EQ(m.Store().GetCommentText(id), u"crack"_s);
    menus.answer = 4;
    m.cell.OnRClick(m.At(0, 0));
    EXPECT_EQ(m.Store().GetReading(0, 0)->commentId, 0);
}

TEST(CellMouseTest, ReadingsOfAClearedLineAreSkipped)
{
    MapCell m;
    m.Click(1, 0, Qt::NoModifier);
    m.Click(1, 7, Qt::ShiftModifier);
    m.Click(3, 0, Qt::ControlModifier);
    m.Store().ClearLine(1);
    EXPECT_EQ(m.cell.ReadingSelection().FirstValue(m.Store()), -130);
    m.cell.ReadingSelection().SetValueAll(m.Store(), 7);
    EXPECT_EQ(m.Store().GetReading(0, 3)->alternatePotential, 7);
    m.Click(2, 2, Qt::ControlModifier);
    // Ctrl-click still adds to a selection that holds stale keys.
    EXPECT_TRUE(m.cell.ReadingSelection().ContainsAt(2, 2));
}

// Caption lists wider than their frame, so that the scroll band shows.
struct WideCaptions : CGridCellSeries
{
    using CGridCellSeries::CGridCellSeries;
    // 3000 is wider than the 1000-pixel area that Render draws.
    QSize PaintGraphCaptions(Dc *, int, int, int, bool) override { return QSize(3000, 200); }
};

// Samples every second pixel of the 1000x900 area and returns the rectangle of the first hot spot
// with the code. An empty rectangle means none was found, and the tests assert on that.
CRect SpotOf(const CGridCellSeries &cell, int code)
{
    for (int y = 0; y < 900; y += 2) {
        for (int x = 0; x < 1000; x += 2) {
            int found = 0;
            CRect rect;
            if (cell.HotSpots().HitTest(x, y, nullptr, &found, nullptr, &rect) && found == code) {
                return rect;
            }
        }
    }
    return CRect();
}

// Runs a local event loop for ms milliseconds, so timers the cell has started, such as the page
// repeat, can fire.
void RunTimers(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

TEST(CellMouseTest, HeldPageAreaStepsTheThumbUntilItCoversThePointerOrTheEnd)
{
    BoundCell<WideCaptions> bound(ScannedLines(2));
    WideCaptions &cell = bound.cell;
    ScriptedPointer &pointer = bound.pointer;
    // The test treats hot spot 28 as the scroll thumb.
    const CRect thumb = SpotOf(cell, 28);
    ASSERT_FALSE(thumb.IsRectEmpty());

    // Drag the thumb to the right end; the release over the page area
    // only ends the drag.
    pointer.state.buttons = Qt::LeftButton;
    QPoint grab(thumb.left + 3, thumb.top + 3);
    pointer.state.screen = grab;
    // Pressing inside the thumb and then moving to x 990 drags it toward the right end.
    cell.OnClickDown(grab);
    pointer.state.screen = QPoint(990, grab.y());
    cell.OnMouseOver();
    Render(cell);
    // The release lands on the view title: it ends the drag and opens no
    // menu.
    ScriptedMenus menus;
    const CRect title = SpotOf(cell, 2);
    ASSERT_FALSE(title.IsRectEmpty());
    pointer.state.buttons = Qt::NoButton;
    cell.OnClick(QPoint(title.left + 2, title.top + 2));
    EXPECT_FALSE(cell.IsDragging());
    EXPECT_TRUE(menus.shown.empty());
    // A second release on the title, with no drag under way, opens exactly one menu.
    cell.OnClick(QPoint(title.left + 2, title.top + 2));
    EXPECT_EQ(menus.shown.size(), 1u);
    Render(cell);
    const int end = cell.ThumbPosition();
    ASSERT_GT(end, 200);

    // Both targets lie left of the thumb at the right end. At 300, paging must stop once the thumb
    // covers the pointer; at 11, it must stop at position 0.
    for (const int target : {300, 11}) {
        Render(cell);
        const int start = cell.ThumbPosition();
        const QPoint press(target, grab.y());
        pointer.state.buttons = Qt::LeftButton;
        pointer.state.screen = press;
        cell.OnClickDown(press);
        // The press itself takes the first step, which the test expects to be 20 back from start.
        std::vector<int> steps{cell.ThumbPosition()};
        // At most 100 rounds. Each round draws and then waits one repeat interval plus 15 ms, so
        // at least one timer tick has passed.
        for (int i = 0; i < 100 && cell.IsPaging(); ++i) {
            Render(cell);
            RunTimers(CGridCellSeries::PageRepeatMs + 15);
            steps.push_back(cell.ThumbPosition());
        }
        Render(cell);
        EXPECT_FALSE(cell.IsPaging()) << target;
        EXPECT_FALSE(cell.IsDragging()) << target;
        EXPECT_EQ(steps.front(), start - 20);
        for (std::size_t i = 1; i < steps.size(); ++i) {
            // The timer may fire more than once between two paints.
            const int step = steps[i - 1] - steps[i];
            EXPECT_TRUE(step >= 0 && (step % 20 == 0 || steps[i] == 0)) << steps[i - 1] << " -> " << steps[i];
        }
        const CRect covering = SpotOf(cell, 28);
        if (target == 300) {
            EXPECT_TRUE(covering.left <= target && target <= covering.right) << covering.left;
        } else {
            EXPECT_EQ(cell.ThumbPosition(), 0);
        }
        pointer.state.buttons = Qt::NoButton;
        // The release after paging has stopped leaves neither paging nor dragging behind.
        cell.OnClick(press);
    }
}

TEST(CellMouseTest, CursorShowsWhatAPressWouldDo)
{
    BoundCell bound(ScannedLines(2));
    CGridCellSeries &cell = bound.cell;
    ScriptedPointer &pointer = bound.pointer;
    const CRect splitter = SpotOf(cell, 33);
    const CRect title = SpotOf(cell, 2);
    ASSERT_FALSE(splitter.IsRectEmpty());
    ASSERT_FALSE(title.IsRectEmpty());
    // Each case gives where the pointer rests, the cursor expected there and the hot spot code
    // expected to be hovered, where 0 means no spot.
    const struct
    {
        QPoint at;
        Qt::CursorShape shape;
        int hovered;
    } cases[] = {{QPoint(splitter.left + 300, splitter.top + 4), Qt::SizeVerCursor, 33},
                 {QPoint(title.left + 2, title.top + 2), Qt::PointingHandCursor, 2},
                 {QPoint(3, 3), Qt::ArrowCursor, 0}};
    for (const auto &c : cases) {
        pointer.state.screen = c.at;
        // OnSetCursor takes no argument: it reads the pointer hook's screen point.
        EXPECT_EQ(cell.OnSetCursor(), c.shape) << c.hovered;
        EXPECT_EQ(cell.HoveredCode(), c.hovered);
    }
}

TEST(CellMouseTest, CurveMenuResetsTheZoomOnlyToOrFromSignalStrength)
{
    BoundCell bound(ScannedLines(2), 1);
    CGridCellSeries &cell = bound.cell;
    Project &project = bound.project;
    ScriptedMenus menus;
    CBaseView *view = cell.CurrentEntry()->view;
    ASSERT_TRUE(view->IsZoomable());
    CSeriesViewFactory *factory = cell.Views().Factory();
    // Starts from curve mode 1, so the first step changes to mode 0.
    factory->SetCurveMode(*view, 1);

    const struct
    {
        int choice;
        int curve;
        bool reset;
    } steps[] = {{1, 0, false}, {2, 1, false}, {3, 2, true}, {2, 1, true}};
    for (const auto &s : steps) {
        // The zooms are set again each round, so each step's reset or lack of one is seen on its
        // own.
        project.Folder().SetZoomX(0, 4);
        project.Folder().SetZoomY(0, 2);
        menus.answer = s.choice;
        cell.ShowDisplayModeMenu(0, 0, 100, 0);
        EXPECT_EQ(factory->GetCurveMode(*view), s.curve);
        EXPECT_EQ(project.Folder().GetZoomX(0), s.reset ? 1 : 4) << s.choice;
        EXPECT_EQ(project.Folder().GetZoomY(0), s.reset ? 1 : 2) << s.choice;
    }
    // Every round offers the same three items, so checking the first menu is enough.
    EXPECT_EQ(menus.shown[0], (Items{{1, u"None"_s}, {2, u"Cover"_s}, {3, u"Signal strength"_s}}));
}

TEST(CellMouseTest, MaskedRebarOffersOnlyMaskingAndMaskingTogglesIt)
{
    BoundCell bound(ScannedLines(2));
    CGridCellSeries &cell = bound.cell;
    Project &project = bound.project;
    ScriptedMenus menus;
    CCovermeterData *cover = project.Series().Cover();
    const int line = cover->GetCurrentLine();
    // Position 120 is reading index 12 of ScannedLines, which is a BarStatePeak reading.
    const int position = 120;
    ASSERT_NE(cover->GetReading(line, position), nullptr);

    cell.ShowRebarMenu(0, 0, 100, 0, position, line, 16, false);
    // With the last argument false, both items are offered while the rebar is unmasked.
    EXPECT_EQ(menus.shown.back(), (Items{{1, u"Mask / unmask rebar"_s}, {2, u"Change diameter"_s}}));
    cell.ShowRebarMenu(0, 0, 100, 0, position, line, 16, true);
    EXPECT_EQ(menus.shown.back().size(), 1u); // signal strength shown

    menus.answer = 1;
    // Choosing id 1 sets MarkMasked on the reading.
    cell.ShowRebarMenu(0, 0, 100, 0, position, line, 16, false);
    EXPECT_NE(cover->GetReading(line, position)->marks & MarkMasked, 0);
    menus.answer = 0;
    cell.ShowRebarMenu(0, 0, 100, 0, position, line, 16, false);
    // Answer 0 picks nothing, and the menu for the now masked rebar offers only the masking
    // toggle.
    EXPECT_EQ(menus.shown.back(), (Items{{1, u"Mask / unmask rebar"_s}}));
}

TEST(CellMouseTest, AxisAndLineMenusOfferWhatTheSeriesHas)
{
    BoundCell bound(ScannedLines(3));
    CGridCellSeries &cell = bound.cell;
    Project &project = bound.project;
    ScriptedMenus menus;
    CCovermeterData *cover = project.Series().Cover();

    cell.ShowAxisMenu(0, 0, 100, 0);
    EXPECT_EQ(menus.shown.back(), (Items{{1, u"X"_s}}));

    menus.answer = 3;
    cell.ShowLineMenu(0, 0, 100, 0);
    EXPECT_EQ(menus.shown.back(), (Items{{1, u"1"_s}, {2, u"2"_s}, {3, u"3"_s}}));
    EXPECT_EQ(cover->GetCurrentLine(), 2);
    // The current line again keeps the zoom.
    project.Folder().SetZoomX(0, 4);
    cell.ShowLineMenu(0, 0, 100, 0);
    EXPECT_EQ(project.Folder().GetZoomX(0), 4);

    // The statistics mode is stored with the series.
    menus.answer = 2;
    cell.ShowStatisticsModeMenu(0, 0, 100, 0);
    EXPECT_EQ(project.Folder().GetStatMode(0), 0);
    EXPECT_EQ(menus.shown.back(), (Items{{1, u"Normal"_s}, {2, u"DBV"_s}}));

    // A view chosen from the view menu becomes current and is stored.
    menus.answer = 2;
    cell.ShowViewMenu(0, 0, 100, 0);
    EXPECT_EQ(cell.CurrentView(), 1);
    EXPECT_EQ(project.Folder().GetCurrentView(0), 1);
}

TEST(CellMouseTest, InstalledPopupOpensCentredAndAnswersTheChosenId)
{
    // Scoped to the test, the kept hooks hold what was installed before InstallPopupMenu changes
    // it.
    const auto keptHooks = DocumentHooksSlot().Keep();
    InstallPopupMenu();
    QPoint opened;
    int width = 0;
    QStringList texts;
    // The popup runs its own event loop, so this zero-delay timer fires while the menu is open. It
    // records the position, width and texts, makes the last action active and presses Return to
    // choose it.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        opened = menu->pos();
        width = menu->width();
        for (QAction *action : menu->actions()) {
            // A separator is written as "-" and a disabled item gets a "~" suffix. The expected
            // list shows that id 0 with no text becomes a separator and that the negative id -4
            // gives a disabled Paste.
            texts << (action->isSeparator() ? u"-"_s : action->text() + (action->isEnabled() ? u""_s : u"~"_s));
        }
        menu->setActiveAction(menu->actions().back());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(menu, &enter);
    });
    const int chosen = GetDocumentHooks().popupMenu(
        nullptr, {{2, u"Cut"_s}, {-4, u"Paste"_s}, {0, QString()}, {5, u"Delete"_s}}, 400, 300, true);
    EXPECT_EQ(chosen, 5);
    EXPECT_EQ(texts, QStringList({u"Cut"_s, u"Paste~"_s, u"-"_s, u"Delete"_s}));
    // The menu is centred horizontally on x 400, so its left edge is 400 minus half its width, and
    // its top is at y 300.
    EXPECT_EQ(opened, QPoint(400 - width / 2, 300));
}

// The installed menus of choices mark the one in force, radio-style.
TEST(CellMouseTest, ChoiceMenusMarkTheCurrentChoice)
{
    const auto keptHooks = DocumentHooksSlot().Keep();
    InstallPopupMenu();
    // Opens a menu and reads its marks: (id, checked) of each checkable item
    // and whether the marks are exclusive.
    struct Marks
    {
        std::vector<std::pair<int, bool>> items;
        bool exclusive = false;
    };
    // Uses the same timer method as above, but presses Escape, so the menu closes without a choice
    // once its marks are read.
    const auto open = [](const std::function<void()> &show) {
        Marks marks;
        QTimer::singleShot(0, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            for (QAction *action : menu->actions()) {
                if (action->isCheckable()) {
                    marks.items.emplace_back(action->data().toInt(), action->isChecked());
                    // exclusive takes the value of the last checkable action read.
                    marks.exclusive = action->actionGroup() != nullptr && action->actionGroup()->isExclusive();
                }
            }
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(menu, &escape);
        });
        show();
        return marks;
    };
    const auto checked = [](const Marks &marks) {
        std::vector<int> ids;
        for (const auto &[id, on] : marks.items) {
            if (on) {
                ids.push_back(id);
            }
        }
        return ids;
    };

    {
        BoundCell bound(ScannedLines(3));
        CGridCellSeries &cell = bound.cell;
        // Line index 1 is id 2 in the line menu.
        bound.project.Series().Cover()->SetCurrentLine(1, true, true, true);
        bound.project.Folder().SetStatMode(0, 0);
        Render(cell);
        const Marks views = open([&] { cell.ShowViewMenu(0, 0, 100, 0); });
        // The mark is on the current view's id, its index plus 1.
        EXPECT_EQ(checked(views), std::vector<int>{cell.CurrentView() + 1});
        EXPECT_TRUE(views.exclusive);
        EXPECT_EQ(checked(open([&] { cell.ShowLineMenu(0, 0, 100, 0); })), std::vector<int>{2});
        EXPECT_EQ(checked(open([&] { cell.ShowStatisticsModeMenu(0, 0, 100, 0); })), std::vector<int>{2});
    }
    {
        BoundCell bound(ScannedLines(2), 1);
        CGridCellSeries &cell = bound.cell;
        // Curve mode 2 is id 3 in the display mode menu.
        cell.Views().Factory()->SetCurveMode(*cell.CurrentEntry()->view, 2);
        EXPECT_EQ(checked(open([&] { cell.ShowDisplayModeMenu(0, 0, 100, 0); })), std::vector<int>{3});
    }
    {
        MapCell map;
        TCorrosionParams params;
        map.Store().GetSettings(&params);
        // Palette 2 is id 3 of the four palette items.
        params.palette = 2;
        map.Store().SetSettings(params);
        const Marks palettes = open([&] { map.cell.ShowPaletteMenu(0, 0, 100, 0); });
        EXPECT_EQ(palettes.items.size(), 4u);
        EXPECT_EQ(checked(palettes), std::vector<int>{3});
    }
    // A menu of commands has no marks.
    EXPECT_TRUE(open([] {
                    GetDocumentHooks().popupMenu(nullptr, {{2, u"Cut"_s}, {3, u"Copy"_s}}, 0, 0, false);
                }).items.empty());
}

} // namespace

namespace {

// What a hot spot's release runs, with the spot placed where nothing else
// is.
TEST(CellMouseTest, ReleasesOnDocumentLinksRunTheirEditors)
{
    MapCell m;
    ScriptedMenus menus;
    // One Setup per editor opened. opened counts the dialogs and picks each one's Setup, and every
    // dialog answers Cancel.
    std::vector<ScriptedValueDialog::Setup> setups(4);
    std::size_t opened = 0;
    menus.valueDialog = [&](int, QObject *) -> std::unique_ptr<CChangeValueDlg> {
        return std::make_unique<ScriptedValueDialog>(&setups[opened++], 0, IDCANCEL);
    };
    KvTest::MessageSpy view;
    m.project.doc.AddView(&view);
    const QPoint spot(4, 4);
    auto release = [&](int code) {
        // Adds a spot with the code over (0, 0)-(8, 8) and releases at (4, 4) inside it.
        m.cell.HotSpots().Add(CRect(0, 0, 8, 8), 0, 0, code, nullptr, true);
        m.cell.OnClick(spot);
        Render(m.cell); // the next draw registers the panels' own spots afresh
    };

    // The maximum active limit runs up to below the minimum passive one;
    // the minimum passive limit up to 1000.
    release(44);
    release(43);
    ASSERT_EQ(opened, 2u);
    EXPECT_EQ(setups[0].minimum, -1000);
    EXPECT_LT(setups[0].maximum, 1000);
    EXPECT_EQ(setups[1].maximum, 1000);
    EXPECT_GT(setups[1].minimum, -1000);
    // Each ended editor tells the views, which may show a live value that
    // Cancel has put back.
    EXPECT_EQ(view.Count(UM_DOC_CHANGED), 2);

    // The comment link stores an accepted text and tells the views.
    menus.comment = u"north face"_s;
    release(1);
    EXPECT_EQ(m.project.Folder().GetComment(0), u"north face"_s);
    EXPECT_EQ(view.Count(UM_DOC_CHANGED), 3);

    // The zoom reset button.
    m.project.Folder().SetZoomX(0, 4);
    release(47);
    // The reset brings the zoom from 4 back to 1 and sends a fourth change message.
    EXPECT_EQ(m.project.Folder().GetZoomX(0), 1);
    EXPECT_EQ(view.Count(UM_DOC_CHANGED), 4);
}

} // namespace

/*
 * Tests how CGridCellSeries lays out and draws one series in a grid cell, and how CSeriesCaptions
 * formats the texts beside its view. Cells are bound to series 0 of a Project along with three
 * FixedPanel panels and views from a SpyFactory. They are drawn onto a RecordingDc, or onto a
 * QImage through QtDc, and judged by recorded positions, draw calls, hot-spot ids and pixels.
 * Subclasses override single hooks (caption width, Draw, the kept caption picture) to steer one
 * behaviour. The caption tests call the Format methods directly on stores filled with chosen
 * readings.
 */
#include "SeriesProject.h"
#include "SpyViews.h"

#include "data/CorrosionData.h"
#include "data/CorrosionParams.h"
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/DisplayUnits.h"
#include "data/MeasSeries.h"
#include "grid/GridCellSeries.h"
#include "grid/GridCtrl.h"
#include "platform/SettingsGlobals.h"
#include "platform/draw/QtDc.h"
#include "platform/draw/RecordingDc.h"

#include <QElapsedTimer>

#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace {

// A panel of a fixed size that notes where it was painted.
struct FixedPanel : ISeriesPanel
{
    explicit FixedPanel(QSize size) : size(size) {}
    // Reports its size whether measuring or painting, but records a position and fills only on a
    // real paint. The fill stops 4 px short of the far edges.
    QSize Paint(CGridCellSeries &, Dc *dc, int x, int y, int, bool measureOnly) override
    {
        if (!measureOnly) {
            painted.emplace_back(x, y);
            dc->FillSolidRect(CRect(x, y, x + size.width() - 4, y + size.height() - 4), RGB(255, 240, 200));
        }
        return size;
    }
    QSize size;
    std::vector<QPoint> painted;
};

// Bind attaches series 0 and the three panels. Every cell here gets its views from factory, so
// CurrentEntry()->view can be cast to SpyView.
struct CellFixture : ::testing::Test
{
    void Bind(CGridCellSeries &cell, Project &project)
    {
        cell.SetSeries(&project.doc, 0);
        cell.SetPanel(CGridCellSeries::Panel::Statistics, &stats);
        cell.SetPanel(CGridCellSeries::Panel::Spacing, &spacing);
        cell.SetPanel(CGridCellSeries::Panel::Settings, &settings);
    }
    SpyFactory factory;
    FixedPanel stats{QSize(200, 150)};
    FixedPanel spacing{QSize(180, 150)};
    FixedPanel settings{QSize(300, 400)};
};

TEST_F(CellFixture, PanelsAndCaptionFrameAreLaidOutBesideTheView)
{
    Project project(Cover(2));
    CGridCellSeries cell(nullptr, &factory);
    Bind(cell, project);
    RecordingDc dc;
    cell.Draw(&dc, 1, 1, CRect(0, 0, 1000, 900));
    // The panels sit right-aligned against a 10 px margin, starting 10 px below the view's bottom
    // at 300. Statistics is at 1000 - 10 - 180 - 200 = 610 and spacing beside it at 810; settings
    // is under statistics at 310 + 150 = 460.
    EXPECT_EQ(stats.painted, (std::vector<QPoint>{{610, 310}}));
    EXPECT_EQ(spacing.painted, (std::vector<QPoint>{{810, 310}}));
    EXPECT_EQ(settings.painted, (std::vector<QPoint>{{610, 460}}));
    EXPECT_EQ(cell.CaptionFrame().left, 10);
    // The caption frame spans from the left margin to the panels' left edge, 600 px wide.
    EXPECT_EQ(cell.CaptionFrame().right, 610);
    EXPECT_EQ(cell.CaptionFrame().top, 310);
    EXPECT_EQ(cell.WantedHeight(), 890);
    auto *view = static_cast<SpyView *>(cell.CurrentEntry()->view);
    // One cell draw draws the view once, down to y 300.
    ASSERT_EQ(view->draws.size(), 1u);
    EXPECT_EQ(view->draws[0].bottom, 300);

    // A narrow cell is laid out 500 wide.
    stats.painted.clear();
    cell.Draw(&dc, 1, 1, CRect(0, 0, 400, 900));
    // Laid out 500 wide, the statistics panel moves to 500 - 10 - 380 = 110.
    EXPECT_EQ(stats.painted, (std::vector<QPoint>{{110, 310}}));
}

// Caption lists of a given measured width.
struct WideCaptions : CGridCellSeries
{
    using CGridCellSeries::CGridCellSeries;
    // Claims a caption list of the given width and 200 px height without drawing anything.
    QSize PaintGraphCaptions(Dc *, int, int, int, bool) override { return QSize(width, 200); }
    int width = 0;
};

TEST_F(CellFixture, ScrollBandOnlyForCaptionsWiderThanTheFrame)
{
    Project project(Cover(2));
    // The caption frame is 600 wide (10 to 610), so 600 fits and 601 needs the scroll band.
    for (auto [width, scrolls] : {std::pair{600, false}, std::pair{601, true}}) {
        WideCaptions cell(nullptr, &factory);
        Bind(cell, project);
        cell.width = width;
        RecordingDc dc;
        cell.Draw(&dc, 1, 1, CRect(0, 0, 1000, 900));
        EXPECT_EQ(cell.CaptionsScroll(), scrolls) << width;
        // The band's hot spot lies just under the captions, 5 px below the 200 px they take from y
        // 310.
        EXPECT_EQ(cell.HotSpots().HitTest(20, 310 + 200 + 5), scrolls) << width;
    }
}

TEST_F(CellFixture, ViewAreaBottomZoomSelectorsAndResetButton)
{
    Project project(Cover(2));
    CGridCellSeries cell(nullptr, &factory);
    Bind(cell, project);
    RecordingDc dc;
    cell.Draw(&dc, 1, 1, CRect(0, 0, 1000, 900));
    cell.SetViewBottom(700);
    // Measured only, the overview's height follows the width it is given: 600 at 1000 wide, 240 at
    // 300.
    EXPECT_EQ(cell.PaintOverview(&dc, 0, 0, 1000, true).height(), 600);
    EXPECT_EQ(cell.PaintOverview(&dc, 0, 0, 300, true).height(), 240);

    // The zoomable line view: selectors, and the reset button clickable
    // only while zoomed.
    auto resetHit = [&] {
        // Scans the right end of the top band at y 15 for hot-spot id 47, the reset button.
        int code = 0;
        for (int x = 900; x < 1000; ++x) {
            int second = 0;
            if (cell.HotSpots().HitTestId(0, x, 15, nullptr, &second) && second == 47) {
                code = 47;
            }
        }
        return code;
    };
    cell.SetViewBottom(300);
    cell.Draw(&dc, 1, 1, CRect(0, 0, 1000, 900));
    EXPECT_EQ(resetHit(), 0);
    auto *view = static_cast<SpyView *>(cell.CurrentEntry()->view);
    // The unzoomed view stops short of the right margin, leaving room for the zoom selectors.
    const int reserve = 1000 - 10 - view->draws.back().right;
    EXPECT_GT(reserve, 0);
    // Zooming x by 2 reaches the view and makes the reset button hittable.
    project.Folder().SetZoomX(0, 2);
    cell.Draw(&dc, 1, 1, CRect(0, 0, 1000, 900));
    EXPECT_EQ(resetHit(), 47);
    EXPECT_EQ(view->GetZoomX(), 2);
    int first = 0;
    int second = 0;
    EXPECT_TRUE(cell.HotSpots().HitTestId(0, 100, 100, &first, &second));
    EXPECT_EQ(second, 36); // the line view's plot

    // Snapshots are not zoomable: no selectors, the view reaches the margin.
    Project snapshots(Cover(0));
    CGridCellSeries plain(nullptr, &factory);
    Bind(plain, snapshots);
    plain.Draw(&dc, 1, 1, CRect(0, 0, 1000, 900));
    auto *snapshot = static_cast<SpyView *>(plain.CurrentEntry()->view);
    EXPECT_EQ(snapshot->draws.back().right, 990);

    // Mode 7 offers no views: the cell draws without one.
    Project unknown(Cover(7));
    CGridCellSeries none(nullptr, &factory);
    Bind(none, unknown);
    none.Draw(&dc, 1, 1, CRect(0, 0, 1000, 900));
    EXPECT_EQ(none.CurrentEntry(), nullptr);
    EXPECT_FALSE(none.HotSpots().HitTestId(0, 100, 100));
}

std::unique_ptr<TMeasSeries> Corrosion(int lines, int readings)
{
    // Builds a mode-5 corrosion series on a 150 mm grid, with each line holding positions 0 to
    // readings - 1 at potential -p.
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
    CCorrosionData *data = series->Corrosion();
    data->SetMeasurementMode(5);
    TCorrosionParams params;
    data->GetSettings(&params);
    params.gridSpacingX = 150;
    params.gridSpacingY = 150;
    data->SetSettings(params);
    for (int line = 0; line < lines; ++line) {
        data->CreateLine(line);
        for (int p = 0; p < readings; ++p) {
            TCorrosionReading reading;
            reading.potential = -p;
            data->InsertLoadedReading(line, p, reading);
        }
    }
    return series;
}

TEST(SeriesCaptionsTest, CorrosionLinesAndReadings)
{
    auto series = Corrosion(2, 0);
    TCorrosionReading a;
    a.potential = -350;
    series->Corrosion()->InsertLoadedReading(1, 3, a);
    TCorrosionReading none;
    none.potential = TCorrosionReading::NoValue;
    series->Corrosion()->InsertLoadedReading(1, 4, none);
    // A value the user deleted or typed shows as in the map, not the
    // measured one.
    TCorrosionReading deleted;
    deleted.potential = -201;
    deleted.alternatePotential = TCorrosionReading::NoValue;
    deleted.flags = TCorrosionReading::AlternateFlag;
    series->Corrosion()->InsertLoadedReading(1, 5, deleted);
    TCorrosionReading typed = deleted;
    typed.alternatePotential = -123;
    series->Corrosion()->InsertLoadedReading(1, 6, typed);
    CSeriesCaptions captions;
    captions.FormatLineLabel(*series);
    ASSERT_GE(captions.positions.size(), 6);
    // Positions show in metres at 0.15 m each, so position 3 reads 0.45.
    EXPECT_EQ(captions.positions[1], QStringLiteral("L:2  0.15"));
    EXPECT_EQ(QStringLiteral("[%1  %2]").arg(captions.positions[2], captions.values[2]),
              QStringLiteral("[0.45  -350]"));
    // Index 3 is position 4, which has no value. Index 4 is the deleted value at 5 and index 5 the
    // typed -123 at 6; both carry AlternateFlag.
    EXPECT_EQ(captions.values[3], QStringLiteral("**"));
    EXPECT_EQ(captions.values[4], QStringLiteral("**"));
    EXPECT_EQ(captions.values[5], QStringLiteral("-123"));

    // 99 lines of 100 readings give 9900 values plus 99 line labels, 9999 entries in full. With
    // 100 lines both lists end in a "..." entry instead.
    for (auto [lines, ends] : {std::pair{99, false}, std::pair{100, true}}) {
        CSeriesCaptions big;
        big.FormatLineLabel(*Corrosion(lines, 100));
        EXPECT_EQ(big.positions.last() == QStringLiteral("..."), ends) << lines;
        EXPECT_EQ(big.values.last() == QStringLiteral("..."), ends) << lines;
        if (!ends) {
            EXPECT_EQ(big.positions.size(), 9999);
        }
    }
}

TEST(SeriesCaptionsTest, FarApartCoverReadingsDoNotHang)
{
    Project project(Cover(2));
    CCovermeterData *cover = project.Folder().GetSeries(0)->Cover();
    TCoverReading reading;
    reading.cover = 300;
    cover->InsertReading(0, 0, reading);
    // The readings lie 2000000000 positions apart; the time bound shows the formatter does not
    // step through every position between them.
    cover->InsertReading(0, 2000000000, reading);
    QElapsedTimer timer;
    timer.start();
    CSeriesCaptions captions;
    captions.FormatAxisText(project.Folder(), 0);
    EXPECT_LT(timer.elapsed(), 1000);
    ASSERT_FALSE(captions.positions.isEmpty());
    EXPECT_EQ(captions.positions[0], QStringLiteral("L: 1"));
}

// Counts the draws, and which of them were trial draws.
struct CountingCell : CGridCellSeries
{
    using CGridCellSeries::CGridCellSeries;
    // Records each rectangle it is drawn in and counts the trial draws, those made on TrialDc().
    bool Draw(Dc *dc, int row, int col, CRect rect, bool erase, bool print) override
    {
        rects.push_back(rect);
        trials += dc == &TrialDc() ? 1 : 0;
        return CGridCellSeries::Draw(dc, row, col, rect, erase, print);
    }
    std::vector<CRect> rects;
    int trials = 0;
};

TEST_F(CellFixture, RowsOpenAndCloseInSteps)
{
    Project project(Cover(2));
    // Each paint grabs the viewport, which moves the row one 400 px step toward its wanted height.
    settings.size = QSize(300, 510); // wanted height 1000
    GridCtrl grid;
    grid.resize(1200, 1200);
    grid.SetColumnCount(2);
    grid.SetRowCount(2);
    grid.SetColumnWidth(0, 20);
    grid.SetColumnWidth(1, 1001);
    grid.SetRowHeight(1, 0);
    grid.SetCellType(1, 1, [&] { return std::make_unique<CountingCell>(nullptr, &factory); });
    auto *cell = static_cast<CountingCell *>(grid.GetCell(1, 1));
    Bind(*cell, project);

    auto paint = [&] {
        grid.viewport()->grab();
        return grid.GetRowHeight(1);
    };
    // false asks for the stepped opening. The first paint sets 2 px, then the row grows to 402 and
    // 802 and stops at 1000 rather than 1202.
    cell->ExpandRow(false);
    EXPECT_EQ(paint(), 2);
    EXPECT_EQ(paint(), 402);
    EXPECT_EQ(paint(), 802);
    EXPECT_EQ(paint(), 1000);
    EXPECT_TRUE(cell->IsExpanded());
    EXPECT_EQ(paint(), 1000);
    // Closing shrinks by the same 400 px steps and stops at 0.
    cell->CollapseRow(false);
    EXPECT_EQ(paint(), 600);
    EXPECT_EQ(paint(), 200);
    EXPECT_EQ(paint(), 0);
    EXPECT_FALSE(cell->IsExpanded());

    // At once: one trial draw 100 px high before any draw, none once the
    // height is known.
    grid.SetCellType(1, 1, [&] { return std::make_unique<CountingCell>(nullptr, &factory); });
    cell = static_cast<CountingCell *>(grid.GetCell(1, 1));
    Bind(*cell, project);
    cell->ExpandRow(true);
    ASSERT_EQ(cell->rects.size(), 1u);
    EXPECT_EQ(cell->trials, 1);
    EXPECT_EQ(cell->rects[0].Height(), 100);
    EXPECT_EQ(grid.GetRowHeight(1), 1000);
    cell->CollapseRow(true);
    EXPECT_EQ(grid.GetRowHeight(1), 0);
    // Opening again reuses the known height, so no further draw happens and the count stays at
    // one.
    cell->ExpandRow(true);
    EXPECT_EQ(cell->rects.size(), 1u);
    EXPECT_EQ(grid.GetRowHeight(1), 1000);
}

} // namespace

namespace {

// Flattens each recorded call into one string: operation, text, text and background colours, font
// weight and underline, then arguments and colours. Two draws can then be compared call by call.
QStringList Log(const RecordingDc &dc)
{
    QStringList log;
    for (const DcCall &call : dc.Calls()) {
        QString line = call.op + QLatin1Char(' ') + call.text +
                       QStringLiteral(" fg%1 bg%2 w%3 u%4")
                           .arg(call.state.textColor, 0, 16)
                           .arg(call.state.bkColor, 0, 16)
                           .arg(call.state.font.weight)
                           .arg(call.state.font.underline);
        for (int a : call.args) {
            line += QLatin1Char(' ') + QString::number(a);
        }
        for (COLORREF c : call.colors) {
            line += QStringLiteral(" #") + QString::number(c, 16);
        }
        log << line;
    }
    return log;
}

// Draws its caption texts straight onto every Dc.
class DirectCaptionsCell : public CGridCellSeries
{
public:
    using CGridCellSeries::CGridCellSeries;

protected:
    // Never keeps a caption picture, so its captions are drawn straight onto each Dc; it is the
    // pixel reference for the kept cell.
    bool KeepsCaptionPicture(Dc &) const override { return false; }
};

} // namespace

// A cell that keeps its caption texts and layout between draws must draw
// what a new cell draws, before and after each kind of change of the store.
// On screen its caption frame comes from a picture kept between draws: the
// pixels must be those of the texts drawn directly, wherever the cell lies.
TEST_F(CellFixture, KeptCaptionsDrawLikeFreshOnes)
{
    Project project(Cover(2));
    CCovermeterData *cover = project.Folder().GetSeries(0)->Cover();
    TCoverReading reading;
    reading.barState = BarStatePeak;
    // Ninety readings on each of three lines, 40 positions apart; enough that the captions later
    // overflow their frame.
    for (int line : {0, 1, 62}) {
        for (int p = 0; p < 90; ++p) {
            reading.cover = static_cast<std::uint16_t>(200 + p);
            cover->InsertReading(line, p * 40, reading);
        }
    }
    CGridCellSeries kept(nullptr, &factory);
    Bind(kept, project);
    auto draw = [](CGridCellSeries &cell) {
        RecordingDc dc;
        cell.Draw(&dc, 1, 1, CRect(0, 0, 1000, 900));
        return Log(dc);
    };
    auto pixels = [](CGridCellSeries &cell, int top) {
        QImage image(1000, 960, QImage::Format_RGB32);
        image.fill(Qt::black);
        QtDc dc(image);
        cell.Draw(&dc, 1, 1, CRect(0, top, 1000, top + 900));
        return image;
    };
    // A first draw gives the kept cell its captions and layout before any change.
    draw(kept);
    const std::vector<std::pair<const char *, std::function<void()>>> changes = {
        {"nothing", [] {}},
        {"reading added", [&] { cover->InsertReading(0, 2, reading); }},
        {"readings masked", [&] { cover->MarkLinkedReadings(0, 400, 0); }},
        {"unit system", [&] { cover->SetUnitSystem(2); }},
        {"position scale", [&] { cover->SetPositionScale(2.0); }},
    };
    QStringList previous = draw(kept);
    for (const auto &[what, change] : changes) {
        change();
        const QStringList cached = draw(kept);
        CGridCellSeries fresh(nullptr, &factory);
        Bind(fresh, project);
        EXPECT_EQ(cached, draw(fresh)) << what;
        // Only the empty change may draw the same as the previous round; every real change must
        // show in the drawing.
        EXPECT_EQ(cached == previous, std::string(what) == "nothing") << what;
        previous = cached;
        // Tops 60 and -20 place the cell partly off the 960 px image, so the kept picture must
        // land exactly where the direct texts do.
        for (const int top : {0, 60, -20}) {
            DirectCaptionsCell direct(nullptr, &factory);
            Bind(direct, project);
            // The first draw of each direct cell is discarded, so the compared image comes from a
            // second draw, as the kept cell's does.
            pixels(direct, top);
            EXPECT_EQ(pixels(kept, top), pixels(direct, top)) << what << " at " << top;
        }
    }
    // The 270 readings make the caption list overflow its frame.
    EXPECT_TRUE(kept.CaptionsScroll());
}

namespace {

// Cover is given in tenths of a millimetre; the fixed signals show only in debug labels.
TSnapshotReading Snapshot(std::uint16_t tenths, std::uint8_t diameter)
{
    TSnapshotReading s;
    s.cover = tenths;
    s.diameter = diameter;
    s.signal1 = 1.5f;
    s.signal2 = 2.25f;
    return s;
}

} // namespace

TEST(SeriesCaptionsTest, SnapshotLabelsByModeAndUnitSystem)
{
    // "@" stands for the diameter sign.
    auto texts = [](std::initializer_list<const char *> list) {
        QStringList out;
        for (const char *t : list) {
            out << QString::fromUtf8(t).replace(QLatin1Char('@'), QChar(0x00D8));
        }
        return out;
    };
    struct Case
    {
        int mode;
        int unit;
        const char *header;
        QStringList labels;
    };
    const std::vector<Case> cases = {
        {0, 0, "(mm  mm  mm)", texts({"1. C: 25 @: 16", "2. C: 31 @: 12", "3. C: 40 @: 20"})},
        {0, 2, "( \"  \"  #)", texts({"1. C: 0.98 @: 5", "2. C: 1.22 @: 4", "3. C: 1.57 @: 6"})},
        {2, 3, "   (mm  #)",
         texts({"L: 1", "D: 20 C: 25.0 @: 5", "D: 60 C: 31.0 @: 4", "L: 63", "D: 14 C: 40.0 @: 6"})},
        {4, 0, "   (mm  mm)", texts({"LX: 1", "D: 20 C: 25 @: 16", "D: 60 C: 31 @: 12", "LY: 1", "D: 14 C: 40 @: 20"})},
    };
    for (const Case &c : cases) {
        auto series = Cover(c.mode);
        CCovermeterData *cover = series->Cover();
        // Position scale 2 doubles each position in the D distances: 10 -> 20, 30 -> 60, 7 -> 14.
        cover->SetPositionScale(2.0);
        // Tenths are rounded to whole millimetres first: 25.4 -> 25, 30.5 -> 31.
        cover->InsertSnapshot(62, 7, Snapshot(400, 20));
        cover->InsertSnapshot(0, 30, Snapshot(305, 12));
        cover->InsertSnapshot(0, 10, Snapshot(254, 16));
        CSeriesCaptions captions;
        captions.FormatRebarLabel(*cover, c.unit);
        EXPECT_EQ(captions.rebarHeader, QString::fromUtf8(c.header)) << c.mode << " " << c.unit;
        EXPECT_EQ(captions.rebarLabels, c.labels) << c.mode << " " << c.unit;
    }
    auto series = Cover(0);
    series->Cover()->InsertSnapshot(0, 10, Snapshot(254, 16));
    CSeriesCaptions captions;
    // The third argument appends both signals in brackets.
    captions.FormatRebarLabel(*series->Cover(), 0, true);
    EXPECT_EQ(captions.rebarLabels, texts({"1. C: 25 @: 16 [ 1.50 2.25 ]"}));
}

TEST_F(CellFixture, SnapshotListIsDrawnUnderItsHeader)
{
    Project project(Cover(0));
    project.Folder().GetSeries(0)->Cover()->InsertSnapshot(0, 10, Snapshot(254, 16));
    CGridCellSeries cell(nullptr, &factory);
    Bind(cell, project);
    RecordingDc dc;
    cell.Draw(&dc, 1, 1, CRect(0, 0, 1000, 900));
    std::map<QString, int> tops;
    for (const DcCall &call : dc.Calls(QStringLiteral("TextOut"))) {
        // args[1] is the text's top, so tops maps each drawn text to its y.
        tops[call.text] = call.args[1];
    }
    const QString title = QStringLiteral("Snapshots");
    const QString header = QStringLiteral("(mm  mm  mm)");
    const QString label = QStringLiteral("1. C: 25 %1: 16").arg(QChar(0x00D8));
    ASSERT_TRUE(tops.count(title) && tops.count(header) && tops.count(label));
    EXPECT_LT(tops[title], tops[header]);
    EXPECT_LT(tops[header], tops[label]);

    // With "debug_info.txt" found at start the labels carry the signals.
    const std::uint8_t saved = DebugInfoFlag;
    // DebugInfoFlag is global, so it is restored right after the draw and later tests see the
    // saved value.
    DebugInfoFlag = 1;
    CGridCellSeries debug(nullptr, &factory);
    Bind(debug, project);
    RecordingDc debugDc;
    debug.Draw(&debugDc, 1, 1, CRect(0, 0, 1000, 900));
    DebugInfoFlag = saved;
    bool signals = false;
    for (const DcCall &call : debugDc.Calls(QStringLiteral("TextOut"))) {
        signals = signals || (call.text.startsWith(label) && call.text.endsWith(QStringLiteral(" ]")));
    }
    EXPECT_TRUE(signals);
}

TEST(SeriesCaptionsTest, AreaViewGroupsGridScanReadingsIntoBlocks)
{
    Project project(Cover(3));
    CCovermeterData *cover = project.Folder().GetSeries(0)->Cover();
    cover->SetPositionScale(2.0); // grid width 50 mm: blocks of 25 positions
    ASSERT_EQ(cover->Settings().gridWidth, 50);
    auto put = [&](int line, std::int32_t position, std::uint16_t tenths, bool masked = false, bool peak = true) {
        TCoverReading reading;
        reading.cover = tenths;
        reading.marks = masked ? MarkMasked : 0;
        reading.barState = peak ? BarStatePeak : 1;
        cover->InsertReading(line, position, reading);
    };
    put(0, 5, 300);
    put(0, 20, 250);               // smallest of the block starting at 5
    put(0, 31, 400);               // alone in the block at 30
    put(0, 60, 100, false, false); // no bar: no cover, no block
    put(0, 80, 200, true);         // block at 80, masked
    put(1, 2000000000, 260);       // far away: reached without walking there
    put(1, -20, 270);              // before the first block of line 0
    CSeriesCaptions captions;
    QElapsedTimer timer;
    timer.start();
    captions.FormatAxisText(project.Folder(), 0, true);
    EXPECT_LT(timer.elapsed(), 1000);
    QStringList rows;
    for (qsizetype i = 0; i < captions.positions.size(); ++i) {
        rows << captions.positions[i] + QLatin1Char('|') + captions.values[i] + QLatin1Char('|') +
                    QString::number(captions.flags[static_cast<std::size_t>(i)]);
    }
    // The reading at 2000000000 falls in the block starting at 5 + 79999999 x 25 = 1999999980,
    // which is shown in metres at scale 2.
    const QString far = DisplayUnits::Fixed((5 + 79999999 * 25.0) * 2 * 0.001, 3);
    // Each block shows its start in metres (5 x 2 x 0.001 = 0.010) and its smallest cover in
    // millimetres; the flag column is 1 only for the masked block.
    const QStringList expected = {QStringLiteral("L: 1||0"),      QStringLiteral("0.010|25.0|0"),
                                  QStringLiteral("0.060|40.0|0"), QStringLiteral("0.160|20.0|1"),
                                  QStringLiteral("L: 2||0"),      QStringLiteral("-0.040|27.0|0"),
                                  far + QStringLiteral("|26.0|0")};
    EXPECT_EQ(rows, expected);

    // Outside the area view every reading with a cover is its own entry.
    captions.FormatAxisText(project.Folder(), 0, false);
    EXPECT_EQ(captions.positions.size(), 2 + 4 + 2);
}

TEST_F(CellFixture, StatisticsViewRefreshesTheStoresResultsForTheStatisticsMode)
{
    Project project(Cover(2));
    CCovermeterData *cover = project.Folder().GetSeries(0)->Cover();
    TCoverReading reading;
    for (int p = 0; p < 40; ++p) {
        // Covers from 20.0 to 26.0 mm, repeating every 7 readings, give the statistics a spread.
        reading.cover = static_cast<std::uint16_t>(200 + 10 * (p % 7));
        cover->InsertReading(0, p * 40, reading);
    }
    project.Folder().SetCurrentView(0, 2); // Statistics
    CGridCellSeries cell(nullptr, &factory);
    Bind(cell, project);
    RecordingDc dc;
    // DBV statistics leave the store's DBV cut on, the Normal ones clear it.
    for (int mode : {0, 1, 0}) {
        project.Folder().SetStatMode(0, static_cast<std::uint8_t>(mode));
        cell.Draw(&dc, 1, 1, CRect(0, 0, 1000, 900));
        ASSERT_EQ(cell.CurrentEntry()->kind, SeriesViewKind::Statistics);
        EXPECT_EQ(cover->DbvCut(), mode == 0) << mode;
    }
    // Other views leave it alone.
    project.Folder().SetCurrentView(0, 0);
    project.Folder().SetStatMode(0, 1);
    cell.Draw(&dc, 1, 1, CRect(0, 0, 1000, 900));
    // DbvCut stays as the last statistics draw left it, even though the stat mode now says 1.
    EXPECT_TRUE(cover->DbvCut());
}

TEST_F(CellFixture, SignalStrengthShowsSharpenBoxAndSliders)
{
    Project project(Cover(2));
    project.Folder().GetSeries(0)->Cover()->SetSharpening(true);
    CGridCellSeries cell(nullptr, &factory);
    Bind(cell, project);
    RecordingDc dc;
    cell.Draw(&dc, 1, 1, CRect(0, 0, 1000, 900));
    auto *view = static_cast<SpyView *>(cell.CurrentEntry()->view);
    auto codeAt = [&](int x, int y) {
        int second = 0;
        return cell.HotSpots().HitTestId(0, x, y, nullptr, &second) ? second : 0;
    };
    // Cover display: no signal-strength controls.
    EXPECT_EQ(codeAt(438, 215), 0);
    EXPECT_FALSE(view->sharpening);

    // Legend 420..480 x 80..250: tracks at x 435 and 459 from y 95 to 235,
    // thumbs 16 x 19 travelling 140 px from y 105.
    view->displayMode = 2;
    view->offset = 0.25;
    view->gain = 1.0;
    cell.Draw(&dc, 1, 1, CRect(0, 0, 1000, 900));
    EXPECT_TRUE(view->sharpening);
    // Thumb and value relate as value = 1 - thumb / 140: offset 0.25 puts its thumb at 105, and
    // gain 1.0 puts its thumb at 0.
    EXPECT_EQ(cell.SliderThumb(CGridCellSeries::OffsetSlider), 105);
    EXPECT_EQ(cell.SliderThumb(CGridCellSeries::GainSlider), 0);
    // Thumbs sit at y 105 + thumb and are 19 px high, so the offset thumb covers 210 to 229 and
    // gives id 26. The gain thumb starts at y 105 and gives 27.
    EXPECT_EQ(codeAt(430, 210), 26);
    EXPECT_EQ(codeAt(445, 228), 26);
    EXPECT_EQ(codeAt(454, 105), 27);
    int first = 0;
    int second = 0;
    // Searches above the legend, at x 421, for hot-spot id 31.
    for (int y = 0; y < 80 && second != 31; ++y) {
        cell.HotSpots().HitTestId(0, 421, y, &first, &second);
    }
    EXPECT_EQ(second, 31);
    QStringList tracks;
    for (const DcCall &call : dc.Calls(QStringLiteral("Rectangle"))) {
        // args[1] is a rectangle's top; the tracks start at y 95, and args[0] and args[2] give
        // their x span.
        if (call.args[1] == 95) {
            tracks << QStringLiteral("%1-%2").arg(call.args[0]).arg(call.args[2]);
        }
    }
    EXPECT_TRUE(tracks.contains(QStringLiteral("435-441")) && tracks.contains(QStringLiteral("459-465")))
        << tracks.join(QLatin1Char(' ')).toStdString();

    // Drags stop at the ends of the travel; in between the value follows.
    struct Drag
    {
        int slider;
        int y;
        int grab;
        int thumb;
        double value;
    };
    // Dragging to -50 and to 500 clamps the offset thumb at 0 and 140. The gain drag to y 80 with
    // a grab of 10 ends at 70, so the value is 1 - 70 / 140 = 0.5.
    for (const Drag &d :
         {Drag{CGridCellSeries::OffsetSlider, -50, 0, 0, 1.0}, Drag{CGridCellSeries::OffsetSlider, 500, 0, 140, 0.0},
          Drag{CGridCellSeries::GainSlider, 80, 10, 70, 0.5}}) {
        cell.SetSliderDrag(d.slider, QPoint(440, d.y), d.grab);
        cell.Draw(&dc, 1, 1, CRect(0, 0, 1000, 900));
        EXPECT_EQ(cell.SliderThumb(d.slider), d.thumb) << d.y;
        EXPECT_DOUBLE_EQ(d.slider == CGridCellSeries::OffsetSlider ? view->offset : view->gain, d.value) << d.y;
        // Ends the drag so the next case starts without one.
        cell.SetSliderDrag(d.slider, QPoint(-1, -1), 0);
    }
}

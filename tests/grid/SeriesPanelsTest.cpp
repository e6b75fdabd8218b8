/*
 * Tests the panels a series cell lays out beside its view: settings rows for cover and corrosion
 * series, statistics tables fed by FakeSource, comment word wrapping and the device-info link.
 * Most tests bind a CGridCellSeries to a one-series Project through BoundCell. They paint a panel
 * into a RecordingDc whose font is 13 pixels high, then inspect the recorded TextOut calls and the
 * cell's hot spots. Several tests paint twice, once only measuring and once drawing, to check that
 * both passes return the same size and that only drawing registers hot spots.
 */
#include "SeriesProject.h"
#include "SpyViews.h"
#include "resources/StringIds.h"

#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "grid/CommentPanel.h"
#include "grid/GridCellSeries.h"
#include "grid/SettingsPanel.h"
#include "grid/StatTextSource.h"
#include "grid/StatisticsPanel.h"
#include "platform/StringTable.h"
#include "platform/draw/RecordingDc.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Corrosion series in measurement mode 5, the corrosion counterpart to Cover().
std::unique_ptr<TMeasSeries> Corrosion()
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
    series->Corrosion()->SetMeasurementMode(5);
    return series;
}

// A Dc whose characters are 7 x 13 pixels in the cell's fonts.
std::unique_ptr<RecordingDc> FixedDc()
{
    auto dc = std::make_unique<RecordingDc>();
    DcFont font;
    font.height = 13;
    dc->SelectFont(font);
    return dc;
}

// A cell bound to series 0 that has drawn once (so its fonts and view list
// exist).
struct BoundCell
{
    // Draws once on a 1000 x 900 area so the cell builds its fonts and view list. It then clears
    // the hot spots from that draw, so tests count only those added by the panel under test.
    explicit BoundCell(Project &project) : cell(nullptr, &factory)
    {
        cell.SetSeries(&project.doc, 0);
        auto dc = FixedDc();
        cell.Draw(dc.get(), 1, 1, CRect(0, 0, 1000, 900));
        cell.HotSpots().RemoveAll();
    }
    // Declared before cell: members are built in declaration order, so the factory exists when the
    // cell receives its address.
    SpyFactory factory;
    CGridCellSeries cell;
};

// Keeps the order in which texts were drawn, because the tests pick labels and values by their
// position in this list.
std::vector<QString> Texts(const RecordingDc &dc)
{
    std::vector<QString> texts;
    for (const DcCall &call : dc.Calls(QStringLiteral("TextOut"))) {
        texts.push_back(call.text);
    }
    return texts;
}

// Returns the first TextOut with exactly this text, copied into one static DcCall. Each call
// overwrites that copy, so a pointer from an earlier call then shows the later match.
const DcCall *TextCall(const RecordingDc &dc, const QString &text)
{
    for (const DcCall &call : dc.Calls()) {
        if (call.op == QStringLiteral("TextOut") && call.text == text) {
            static DcCall found;
            found = call;
            return &found;
        }
    }
    return nullptr;
}

// ---- settings ---------------------------------------------------------------------

// The number of each cover-meter row, by its label.
std::vector<int> RowNumbers(const std::vector<CColDataWRezu> &rows)
{
    const QString x = QStringLiteral(" Scan-X");
    const QString y = QStringLiteral(" Scan-Y");
    const std::vector<QString> labels = {QStringLiteral("Measuring Range"),
                                         QStringLiteral("Rebar Diameter Ø1") + x,
                                         QStringLiteral("Rebar Diameter Ø2") + y,
                                         QStringLiteral("Rebar Correction"),
                                         QStringLiteral("  Rebar Spacing a1") + x,
                                         QStringLiteral("  Rebar Spacing a2") + y,
                                         QStringLiteral("Cover Calibration"),
                                         QStringLiteral("  Measured Cover"),
                                         QStringLiteral("  Rebar Diameter Setting"),
                                         QStringLiteral("  Reference Cover"),
                                         QStringLiteral("Minimum Cover"),
                                         QStringLiteral("  Minimum Cover Value"),
                                         QStringLiteral("Maximum Cover"),
                                         QStringLiteral("  Maximum Cover Value"),
                                         QStringLiteral("Cover Offset"),
                                         QStringLiteral("  Cover Offset Value"),
                                         QStringLiteral("Cover Calculation"),
                                         QStringLiteral("Align Rebar Positions"),
                                         QStringLiteral("Line Height"),
                                         QStringLiteral("Grid Width"),
                                         QStringLiteral("Probe Position"),
                                         QStringLiteral("Scan Cart")};
    std::vector<int> numbers;
    for (const CColDataWRezu &row : rows) {
        QString label = row.label;
        if (label == LoadResString(IdsArtificialIntelligenceNeighboringRebar)) {
            label = QStringLiteral("Rebar Correction");
        }
        const auto it = std::find(labels.begin(), labels.end(), label);
        numbers.push_back(it == labels.end() ? -1 : static_cast<int>(it - labels.begin()) + 1);
    }
    return numbers;
}

// Appends first..last inclusive; e.g. Span({1, 2, 4}, 11, 22) gives 1, 2, 4 followed by 11 through
// 22, fifteen numbers in all.
std::vector<int> Span(std::vector<int> numbers, int first, int last)
{
    for (int i = first; i <= last; ++i) {
        numbers.push_back(i);
    }
    return numbers;
}

TEST(SettingsPanel, CoverRowsFollowCorrectionAndCalibration)
{
    struct Case
    {
        int mode;
        bool correctionOn;
        bool available;
        bool calibrationOn;
        std::vector<int> rows;
    };
    // Mode 2 with nothing on shows rows 1, 2, 4 and 11-22. Availability adds 3 and 7, and
    // calibration adds 8-10 but drops 17. Correction on in mode 2 adds only 5, while mode 4 adds
    // 3, 5 and 6.
    const Case cases[] = {
        {2, false, false, false, Span({1, 2, 4}, 11, 22)},
        {2, false, true, false, Span({1, 2, 3, 4, 7}, 11, 22)},
        {2, false, true, true, Span(Span({1, 2, 3, 4, 7, 8, 9, 10}, 11, 16), 18, 22)},
        {4, true, false, false, Span({1, 2, 3, 4, 5, 6}, 11, 22)},
        {2, true, false, false, Span({1, 2, 4, 5}, 11, 22)},
    };
    for (const Case &c : cases) {
        Project project(Cover(c.mode));
        TCoverEvalSettings &settings = project.Series().Cover()->Settings();
        settings.neighbourCorrection = c.correctionOn;
        settings.correctionAvailable = c.available;
        settings.calibrationOn = c.calibrationOn;
        const auto rows = CSettingsPanel::CoverMeterRows(project.Series());
        // The four case fields are streamed so a failing case can be told apart from the others.
        EXPECT_EQ(RowNumbers(rows), c.rows) << c.mode << c.correctionOn << c.available << c.calibrationOn;
    }
}

TEST(SettingsPanel, ValueLinksFollowTheChecks)
{
    Project project(Cover(3));
    // Returns the code of the first row with this exact label, or -1 if no row has it.
    auto codeOf = [&](const QString &label) {
        for (const CColDataWRezu &row : CSettingsPanel::CoverMeterRows(project.Series())) {
            if (row.label == label) {
                return row.code;
            }
        }
        return -1;
    };
    const QString minimum = QStringLiteral("  Minimum Cover Value");
    EXPECT_EQ(codeOf(minimum), 0);
    EXPECT_EQ(codeOf(QStringLiteral("Align Rebar Positions")), 0); // mode 3
    // A code of 0 marks a row without a link. Setting a lower limit turns the minimum-value row
    // into link code 20.
    project.Series().Cover()->SetLowerLimit(15, false);
    EXPECT_EQ(codeOf(minimum), 20);
}

TEST(SettingsPanel, CorrosionRowsAndLinks)
{
    Project project(Corrosion());
    const auto rows = CSettingsPanel::CorrosionRows(project.Series());
    std::vector<int> codes;
    for (const CColDataWRezu &row : rows) {
        codes.push_back(row.code);
    }
    // Sixteen rows, five with nonzero codes (rows 9, 10, 11, 13 and 14); this matches the five
    // corrosion links counted in the painting test.
    EXPECT_EQ(codes, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 41, 42, 50, 0, 43, 44, 0}));
    EXPECT_EQ(rows[13].label, QStringLiteral("Minimum Passive Limit"));
    EXPECT_EQ(rows[9].unit, QStringLiteral("mV"));
}

TEST(SettingsPanel, MeasureAndPaintAgreeAndOnlyPaintingRegistersLinks)
{
    for (bool corrosion : {false, true}) {
        Project project(corrosion ? Corrosion() : Cover(2));
        BoundCell bound(project);
        CSettingsPanel panel;
        auto measureDc = FixedDc();
        // Measuring first shows that the measuring pass neither draws text nor adds hot spots
        // before the painting pass does.
        const QSize measured = panel.Paint(bound.cell, measureDc.get(), 600, 300, 0, true);
        EXPECT_TRUE(measureDc->Calls(QStringLiteral("TextOut")).empty());
        EXPECT_EQ(bound.cell.HotSpots().Count(), 0);
        auto dc = FixedDc();
        const QSize painted = panel.Paint(bound.cell, dc.get(), 600, 300, 0, false);
        EXPECT_EQ(measured, painted) << corrosion;
        // Title, then one pitch of 13 per row below 1.2 x 13.
        const int rows = corrosion ? 16 : 15;
        // Cover has 15 rows: 15 + 15 x 13 + 10 = 220. Corrosion has 16: 15 + 208 + 10 = 233.
        EXPECT_EQ(painted.height(), 15 + rows * 13 + 10);
        const int links = corrosion ? 5 : 7; // cover: 10, 12, 19, 21, 23, 25, 32
        EXPECT_EQ(bound.cell.HotSpots().Count(), links) << corrosion;
        const QString label = corrosion ? QStringLiteral("Probe Type ") : QStringLiteral("Measuring Range ");
        ASSERT_NE(TextCall(*dc, label), nullptr);
        // The first row label sits at y 300 + 15, directly below the title; both labels end in a
        // space.
        EXPECT_EQ(TextCall(*dc, label)->args[1], 315);
    }
}

// ---- statistics -------------------------------------------------------------------

// Statistics texts made up per line selector.
struct FakeSource : IStatTextSource
{
    // Fixed texts per call. Cover values read "x" for selector -3 and "y" for any other, so a test
    // can tell which column a value came from.
    bool GetCorrosionStats(int, CCorrosionStatText &t) override
    {
        t.count = QStringLiteral("12");
        t.unit = QStringLiteral("mV");
        return true;
    }
    bool GetSnapshotStats(int, CCorrosionStatText &) override { return true; }
    bool GetCoverNormalStats(int, int selector, CCorrosionStatText &t) override
    {
        const QString s = selector == -3 ? QStringLiteral("x") : QStringLiteral("y");
        t.count = t.mean = t.median = t.smallest = t.largest = t.deviation = s;
        t.unit = QStringLiteral("mm");
        return true;
    }
    // Selector -3 gives quantile "18.0" in red, any other selector gives "22.0" in green; the
    // second colour pointer is left untouched.
    bool GetCoverDbvStats(int, int selector, CCoverStatText &t, COLORREF *c5, COLORREF *c10) override
    {
        t.unit = QStringLiteral("mm");
        t.percentBelow = QStringLiteral("3.5%");
        if (selector == -3) {
            t.quantile5 = QStringLiteral("18.0");
            *c5 = RGB(255, 0, 0);
        } else {
            t.quantile5 = QStringLiteral("22.0");
            *c5 = RGB(45, 160, 36);
        }
        (void)c10;
        return true;
    }
    bool GetSpacingStats(int, int, CSpacingStatText &t) override
    {
        t.unit = QStringLiteral("mm");
        return true;
    }
};

// Replaces the panel's per-series text source with FakeSource for every series it is asked about.
void UseFake(CStatisticsPanel &panel)
{
    panel.SetSourceFactory([](const TMeasSeries &) { return std::make_unique<FakeSource>(); });
}

TEST(StatisticsPanel, CrossLineViewShowsBothScanDirections)
{
    Project project(Cover(4)); // its first view is the cross-line view
    project.Folder().SetStatMode(0, 1);
    BoundCell bound(project);
    ASSERT_TRUE(bound.cell.IsCrossLineView());
    CStatisticsPanel panel(CStatisticsPanel::Kind::Statistics);
    UseFake(panel);
    auto dc = FixedDc();
    panel.Paint(bound.cell, dc.get(), 0, 0, 0, false);
    // The pieces of each value row, after the title, link and labels.
    std::vector<QString> texts = Texts(*dc);
    // Texts 0 and 1 are the title and the mode link, so the seven row labels are texts 2..8 and
    // the values start at 9.
    const std::vector<QString> labels(texts.begin() + 2, texts.begin() + 9);
    EXPECT_EQ(labels, (std::vector<QString>{u"Scan Direction"_s, u"No. of Readings"_s, u"Median (mm)"_s, u"Mean (mm)"_s,
                                            u"Standard Deviation (mm)"_s, u"Lowest (mm)"_s, u"Highest (mm)"_s}));
    const std::vector<QString> values(texts.begin() + 9, texts.end());
    // Seven rows of five pieces each, "[", first value, ", ", second value, "]": 35 texts. The
    // header row shows X and Y in capitals.
    ASSERT_EQ(values.size(), 7u * 5u);
    for (std::size_t r = 0; r < 7; ++r) {
        const QString x = r == 0 ? QStringLiteral("X") : QStringLiteral("x");
        const QString y = r == 0 ? QStringLiteral("Y") : QStringLiteral("y");
        EXPECT_EQ(std::vector<QString>(values.begin() + r * 5, values.begin() + r * 5 + 5),
                  (std::vector<QString>{u"["_s, x, u", "_s, y, u"]"_s}))
            << r;
    }
    EXPECT_EQ(bound.cell.HotSpots().Count(), 1); // the mode link
}

TEST(StatisticsPanel, DbvFormColoursItsVerdictsPerColumn)
{
    Project project(Cover(4));
    project.Folder().SetStatMode(0, 0);
    BoundCell bound(project);
    CStatisticsPanel panel(CStatisticsPanel::Kind::Statistics);
    UseFake(panel);
    auto dc = FixedDc();
    // A distinct starting colour lets the test tell the DC's own colour from the verdict colours,
    // and check that it is restored afterwards.
    dc->SetTextColor(RGB(1, 2, 3));
    const QSize painted = panel.Paint(bound.cell, dc.get(), 0, 0, 0, false);
    EXPECT_EQ(TextCall(*dc, QStringLiteral("[DBV]"))->state.textColor, bound.cell.LinkColour());
    EXPECT_NE(TextCall(*dc, QStringLiteral("F(Cmin) (%)")), nullptr);
    EXPECT_NE(TextCall(*dc, QStringLiteral("C(5%) (mm)")), nullptr);
    // The percentage is drawn without its percent sign.
    EXPECT_NE(TextCall(*dc, QStringLiteral("3.5")), nullptr); // no u"%"_s
    // The C(5%) row: "[", "18.0", ", ", "22.0", "]".
    const auto calls = dc->Calls(QStringLiteral("TextOut"));
    auto at = std::find_if(calls.begin(), calls.end(), [](const DcCall &c) { return c.text == u"18.0"_s; });
    ASSERT_NE(at, calls.end());
    ASSERT_LT(at + 3, calls.end());
    const std::vector<std::pair<QString, COLORREF>> pieces = {{(at - 1)->text, (at - 1)->state.textColor},
                                                              {at->text, at->state.textColor},
                                                              {(at + 1)->text, (at + 1)->state.textColor},
                                                              {(at + 2)->text, (at + 2)->state.textColor},
                                                              {(at + 3)->text, (at + 3)->state.textColor}};
    // Brackets keep the DC's colour, while "18.0" and the separator after it take the first
    // column's colour and "22.0" the second's.
    EXPECT_EQ(pieces, (std::vector<std::pair<QString, COLORREF>>{{u"["_s, RGB(1, 2, 3)},
                                                                 {u"18.0"_s, RGB(255, 0, 0)},
                                                                 {u", "_s, RGB(255, 0, 0)},
                                                                 {u"22.0"_s, RGB(45, 160, 36)},
                                                                 {u"]"_s, RGB(1, 2, 3)}}));
    // Each piece starts where the previous ended.
    EXPECT_EQ(at->args[0], (at - 1)->args[0] + 7);
    // ", " is two characters, 2 x 7 = 14 pixels.
    EXPECT_EQ((at + 2)->args[0], (at + 1)->args[0] + 14);
    EXPECT_EQ(dc->GetTextColor(), RGB(1, 2, 3));
    auto measureDc = FixedDc();
    measureDc->SetTextColor(RGB(1, 2, 3));
    // Hot spots from the drawing pass are cleared, so a count of 0 afterwards shows that measuring
    // registers none.
    bound.cell.HotSpots().RemoveAll();
    EXPECT_EQ(panel.Paint(bound.cell, measureDc.get(), 0, 0, 0, true), painted);
    EXPECT_EQ(bound.cell.HotSpots().Count(), 0);
    EXPECT_TRUE(measureDc->Calls(QStringLiteral("TextOut")).empty());
}

TEST(StatisticsPanel, CorrosionSeriesHasNoLinkAndNoSpacingBox)
{
    Project project(Corrosion());
    BoundCell bound(project);
    CStatisticsPanel statistics(CStatisticsPanel::Kind::Statistics);
    CStatisticsPanel spacing(CStatisticsPanel::Kind::Spacing);
    UseFake(statistics);
    auto dc = FixedDc();
    statistics.Paint(bound.cell, dc.get(), 0, 0, 0, false);
    // A corrosion series gets the plain title with a trailing space and no mode link, hence no hot
    // spot at all.
    EXPECT_EQ(Texts(*dc).front(), QStringLiteral("Statistics "));
    EXPECT_EQ(bound.cell.HotSpots().Count(), 0);
    EXPECT_NE(TextCall(*dc, QStringLiteral("Median (mV)")), nullptr);
    // The spacing panel has no box for a corrosion series and reports a zero size.
    EXPECT_EQ(spacing.Paint(bound.cell, dc.get(), 0, 0, 0, false), QSize(0, 0));
}

TEST(StatisticsPanel, CellWithoutViewsShowsOneColumn)
{
    Project project(Cover(4));
    SpyFactory factory;
    CGridCellSeries cell(nullptr, &factory);
    cell.SetSeries(&project.doc, 0); // never drawn: no view list, no current entry
    CStatisticsPanel panel(CStatisticsPanel::Kind::Statistics);
    UseFake(panel);
    auto dc = FixedDc();
    panel.Paint(cell, dc.get(), 0, 0, 0, false);
    EXPECT_EQ(TextCall(*dc, u"Scan Direction"_s), nullptr);
    // With no current entry only the selector -3 column is asked for, so "x" appears and "y" never
    // does.
    EXPECT_NE(TextCall(*dc, u"x"_s), nullptr);
    EXPECT_EQ(TextCall(*dc, u"y"_s), nullptr);
}

// No fake here, so the panel builds its own source. Measuring and then painting the same state
// counts one computation, and each later change to a limit or to the stat mode counts one more.
TEST(StatisticsPanel, TextsAreComputedOncePerChangeOfTheStore)
{
    Project project(Cover(2));
    BoundCell bound(project);
    CStatisticsPanel panel(CStatisticsPanel::Kind::Statistics);
    auto dc = FixedDc();
    panel.Paint(bound.cell, dc.get(), 0, 0, 0, true);
    panel.Paint(bound.cell, dc.get(), 0, 0, 0, false);
    EXPECT_EQ(panel.Computations(), 1);
    project.Series().Cover()->SetLowerLimit(20, true);
    panel.Paint(bound.cell, dc.get(), 0, 0, 0, true);
    EXPECT_EQ(panel.Computations(), 2);
    project.Folder().SetStatMode(0, 0);
    panel.Paint(bound.cell, dc.get(), 0, 0, 0, true);
    EXPECT_EQ(panel.Computations(), 3);
}

// ---- comment and device information ------------------------------------------------

struct CommentCase
{
    QString comment;
    // Offsets are relative to the text's left edge and to the first line's top, so cases can be
    // written without the panel's position.
    std::vector<std::pair<QString, QPoint>> words; // text, offset from (left, first line)
    int height;
};

TEST(CommentPanel, WordsWrapAndLongWordsBreak)
{
    // Width 90 leaves 70 for the text; the first line is at 10 + 15.
    const CommentCase cases[] = {
        {QStringLiteral("aaaaa bbbb."),
         {{u"aaaaa"_s, {0, 0}}, {u" "_s, {35, 0}}, {u"bbbb"_s, {0, 13}}, {u"."_s, {28, 13}}},
         61},
        {QStringLiteral("abcdefghijkl."), {{u"abcdefghij"_s, {0, 0}}, {u"kl"_s, {0, 13}}, {u"."_s, {14, 13}}}, 61},
        {QStringLiteral("a\r\nb"), {{u"a"_s, {0, 0}}, {u"b"_s, {0, 13}}}, 61},
        {QStringLiteral("   "), {{u"[Add]"_s, {0, 0}}}, 48},
    };
    for (const CommentCase &c : cases) {
        Project project(Cover(2));
        project.Folder().SetComment(0, c.comment);
        BoundCell bound(project);
        CCommentPanel panel;
        auto dc = FixedDc();
        // Painted at y 100 in a 90-pixel width, so the first line's top is 100 + 25 = 125, which
        // is subtracted below with the left margin of 10.
        const QSize size = panel.Paint(bound.cell, dc.get(), 0, 100, 90, false);
        EXPECT_EQ(size, QSize(90, c.height)) << c.comment.toStdString();
        std::vector<std::pair<QString, QPoint>> words;
        for (const DcCall &call : dc->Calls(QStringLiteral("TextOut"))) {
            if (call.text != QStringLiteral("Comment")) {
                words.emplace_back(call.text, QPoint(call.args[0] - 10, call.args[1] - 125));
            }
        }
        EXPECT_EQ(words, c.words) << c.comment.toStdString();
        // Each drawn piece, spaces and punctuation included, registers its own hot spot.
        EXPECT_EQ(bound.cell.HotSpots().Count(), static_cast<int>(c.words.size()));
        int first = 0;
        int second = 0;
        // (12, 127) lies inside the first word, just past the left margin and first-line top.
        ASSERT_TRUE(bound.cell.HotSpots().HitTest(12, 127, &first, &second));
        EXPECT_EQ(second, 1);
        bound.cell.HotSpots().RemoveAll();
        auto measureDc = FixedDc();
        EXPECT_EQ(panel.Paint(bound.cell, measureDc.get(), 0, 100, 90, true), size);
        EXPECT_EQ(bound.cell.HotSpots().Count(), 0);
    }
}

TEST(DeviceInfoPanel, LinkEndsAtXAndCarriesTheInstrumentTooltip)
{
    Project project(Cover(2));
    BoundCell bound(project);
    CDeviceInfoPanel panel;
    auto dc = FixedDc();
    panel.Paint(bound.cell, dc.get(), 500, 40, 0, false);
    int first = 0;
    int second = 0;
    CRect area;
    // The hot spot's right edge is the x given to Paint, 500, so its left edge is 500 - 99 = 401;
    // its top is 10 below the y of 40.
    ASSERT_TRUE(bound.cell.HotSpots().HitTest(499, 55, &first, &second, nullptr, &area));
    EXPECT_EQ(second, 7);
    EXPECT_EQ(area.right, 500);
    EXPECT_EQ(area.top, 50);
    EXPECT_EQ(area.Width(), 11 * 9); // u"Device Info"_s in the large font, 18 px high
    // After painting, the DC is back to left and top alignment.
    EXPECT_EQ(dc->GetTextAlign(), TA_LEFT | TA_TOP);
}

TEST(CommentPanel, NextWordReturnsDelimitersAlone)
{
    const QString text = QStringLiteral("ab. c\r\nd");
    int position = 0;
    std::vector<QString> words;
    // NextWord advances position by reference and returns an empty string at the end, which ends
    // the loop.
    for (QString w = CCommentPanel::NextWord(text, position); !w.isEmpty();
         w = CCommentPanel::NextWord(text, position)) {
        words.push_back(w);
    }
    // Each delimiter comes back as its own word, and CR LF yields just "\n".
    EXPECT_EQ(words, (std::vector<QString>{u"ab"_s, u"."_s, u" "_s, u"c"_s, u"\n"_s, u"d"_s}));
}

} // namespace

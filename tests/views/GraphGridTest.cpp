/*
 * Tests the graph grid pieces: tick step and format choice, first ticks and tick lists, fitting
 * the Y step, and the value-to-pixel mapping. It also covers zero lines, margins and label
 * placement, clipping of the first label, dropping of overlapping labels, a delegate rewriting
 * labels, locale-free number text and the CAxisTextBoxes overlap search. Most tests fill a
 * CGraphGridParams and call Update on a CGraphGrid to lay it out on a RecordingDc. They then call
 * Draw and inspect the recorded LineTo and TextOut calls, with their arguments and their pen, font
 * and clip state.
 */
#include "TextBoxes.h"

#include "platform/draw/RecordingDc.h"
#include "views/GraphGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(GraphGridTest, TickStepFollowsTheRange)
{
    struct Case
    {
        double range;
        double step;
        const char *format;
    };
    // Steps come out as 1, 2 or 5 times a power of ten, with enough decimals in the format to show
    // them: 7 gives 1, 12 gives 2, and 3 gives 0.5 with one decimal. Zero, negative, NaN, infinite
    // and very large ranges give a step of 0 and no decimals.
    const Case cases[] = {
        {7, 1, "%0.0lf"},
        {3, 0.5, "%0.1lf"},
        {12, 2, "%0.0lf"},
        {100, 10, "%0.0lf"},
        {0.03, 0.005, "%0.3lf"},
        {0, 0, "%0.0lf"},
        {-4, 0, "%0.0lf"},
        {std::numeric_limits<double>::quiet_NaN(), 0, "%0.0lf"},
        {std::numeric_limits<double>::infinity(), 0, "%0.0lf"},
        {1e13, 0, "%0.0lf"},
        {2e-10, 2e-11, "%0.11lf"},
    };
    for (const Case &c : cases) {
        // The outputs are preset to junk so the test sees both overwritten; the minor step is half
        // the step in every case, 0 included.
        double minor = -1;
        QString format = QStringLiteral("junk");
        EXPECT_DOUBLE_EQ(CalcTickStep(c.range, &minor, &format), c.step) << c.range;
        EXPECT_DOUBLE_EQ(minor, c.step / 2) << c.range;
        EXPECT_EQ(format, QString::fromLatin1(c.format)) << c.range;
    }
    QString format;
    double minor = 0;
    // The Y variant picks the same step but pads the format to width 5.
    EXPECT_DOUBLE_EQ(CalcTickStepY(3, &minor, &format), 0.5);
    EXPECT_EQ(format, QStringLiteral("%5.1lf"));
    EXPECT_DOUBLE_EQ(CalcTickStepY(0, &minor, &format), 0);
    EXPECT_EQ(format, QStringLiteral("%5.0lf"));
}

TEST(GraphGridTest, FirstTickAndNiceSteps)
{
    // The result is the first multiple of the step at or above the value: -2.5 goes up to -2, and
    // 2 stays.
    EXPECT_DOUBLE_EQ(FirstTickAtOrAbove(-2.5, 1), -2);
    EXPECT_DOUBLE_EQ(FirstTickAtOrAbove(2, 1), 2);
    EXPECT_DOUBLE_EQ(FirstTickAtOrAbove(2.2, 1), 3);
    QString format;
    EXPECT_DOUBLE_EQ(NiceStepX(10, 6, &format), 2);
    EXPECT_EQ(format, QStringLiteral("%0.0lf"));
    EXPECT_DOUBLE_EQ(NiceStepX(1, 11, &format), 0.1);
    EXPECT_EQ(format, QStringLiteral("%0.1lf"));
    EXPECT_DOUBLE_EQ(NiceStepY(7, 1, &format), 10);
}

TEST(GraphGridTest, TickValuesEndForEveryStep)
{
    // Both ends are included when they fall on a tick.
    EXPECT_EQ(TickValues(-1, 1, 0.5), (std::vector<double>{-1, -0.5, 0, 0.5, 1}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(TickValues(0, 10, 0).empty());
    EXPECT_TRUE(TickValues(0, 10, -1).empty());
    EXPECT_TRUE(TickValues(0, 10, nan).empty());
    EXPECT_TRUE(TickValues(0, nan, 1).empty());
    // A million ticks is over the limit, so the list is empty.
    EXPECT_TRUE(TickValues(0, 1e6, 1).empty()); // over 100,000 ticks
    EXPECT_EQ(TickValues(1e20, 1e20 + 4e5, 1e5).size(), 5u);
    EXPECT_EQ(TickValues(1e20, 1e20 + 4e4, 1e4).size(), 3u); // steps below the spacing of doubles there
    EXPECT_EQ(TickValues(1e250, 1e250, 1e-300).size(), 1u);  // the step cannot move the value
    // -0.6 + 6 x 0.1 is 1.1e-16, not 0: the tick near zero must read "0".
    const std::vector<double> ticks = TickValues(-0.7, 0.3, 0.1);
    ASSERT_EQ(ticks.size(), 10u);
    EXPECT_EQ(ticks[6], 0.0);
    EXPECT_FALSE(std::signbit(ticks[6]));
}

TEST(GraphGridTest, FitYAxisStepHalvesUntilTheStepFits)
{
    CGraphGridParams p;
    p.yMin = 0;
    p.yMax = 3;
    p.yStep = 10;
    FitYAxisStep(p);
    // 10 halves to 5, still above the range of 3, then to 2.5 and stops.
    EXPECT_DOUBLE_EQ(p.yStep, 2.5);
    p.yMax = 0;
    p.yStep = 10;
    FitYAxisStep(p);
    // With a range of 0 the step is left as it was.
    EXPECT_DOUBLE_EQ(p.yStep, 10);
}

CGraphGridParams PlotOnly()
{
    CGraphGridParams p;
    p.outer = CRect(100, 50, 500, 250);
    // rectIsPlot makes outer the plot rectangle itself, with no margins, as PlotRect below
    // confirms.
    p.rectIsPlot = true;
    p.xMin = 0;
    p.xMax = 100;
    p.yMin = 0;
    p.yMax = 10;
    return p;
}

TEST(GraphGridTest, ValuesMapToPixelsOfThePlot)
{
    RecordingDc dc;
    CGraphGrid grid;
    grid.Update(&dc, PlotOnly());
    EXPECT_EQ(grid.PlotRect(), CRect(100, 50, 500, 250));
    // x maps linearly from 0..100 onto 100..500, and y from 0..10 onto 250..50, so larger values
    // sit higher.
    EXPECT_EQ(grid.ValueToX(0), 100);
    EXPECT_EQ(grid.ValueToX(50), 300);
    EXPECT_EQ(grid.ValueToX(100), 500);
    EXPECT_EQ(grid.ValueToY(0), 250);
    EXPECT_EQ(grid.ValueToY(10), 50);
    EXPECT_NEAR(grid.XToValue(300), 50, 0.05);
    EXPECT_NEAR(grid.YToValue(150), 5, 0.05);
    // Inverting puts 0 at the top, while the value at the middle row is still 5.
    grid.SetYAxisInverted(true);
    EXPECT_EQ(grid.ValueToY(0), 50);
    EXPECT_EQ(grid.ValueToY(10), 250);
    EXPECT_NEAR(grid.YToValue(150), 5, 0.05);

    grid.BeginZoom();
    CGraphGridParams wider = PlotOnly();
    wider.xMax = 200;
    grid.Update(&dc, wider);
    // After BeginZoom, ValueToX follows the new range of 0 to 200, while ZoomValueToX keeps the
    // earlier mapping with 100 still at 500.
    EXPECT_EQ(grid.ValueToX(100), 300);
    EXPECT_EQ(grid.ZoomValueToX(100), 500);
}

// Every line the grid draws with only zero lines switched on.
std::vector<DcCall> ZeroLines(CGraphGridParams p)
{
    // Axes, ticks and grid lines are off and the steps fixed, so any LineTo left is a zero line.
    p.topFlags = p.bottomFlags = p.leftFlags = p.rightFlags = 0;
    p.hGridLines = p.vGridLines = false;
    p.xStep = 10;
    p.yStep = 1;
    RecordingDc dc;
    CGraphGrid grid;
    grid.Update(&dc, p);
    grid.Draw(&dc);
    return dc.Calls(QStringLiteral("LineTo"));
}

TEST(GraphGridTest, ZeroLinesAppearOnlyInsideTheRange)
{
    CGraphGridParams p = PlotOnly();
    p.vZeroFlags = 0;
    p.hZeroFlags = 0x401;
    p.yMin = -5;
    p.yMax = 5;
    std::vector<DcCall> lines = ZeroLines(p);
    ASSERT_EQ(lines.size(), 1u);
    // y = 0 lies half way down the plot, so the line runs across it at row 150.
    EXPECT_EQ(lines[0].args, (std::vector<int>{100, 150, 500, 150}));
    EXPECT_EQ(lines[0].state.pen.color, 0x0000C8u);

    p.hZeroFlags = 0xC01;
    lines = ZeroLines(p);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].state.pen.color, 0x0000C8u);

    p.hZeroFlags = 0x801;
    // With 0x801 the expected pen colour is 0x00C800 instead.
    EXPECT_EQ(ZeroLines(p).at(0).state.pen.color, 0x00C800u);

    p.yMin = 0; // strict test: no line on the edge
    p.yMax = 10;
    EXPECT_TRUE(ZeroLines(p).empty());

    p.hZeroFlags = 0;
    p.vZeroFlags = 0x401;
    p.xMin = 0; // inclusive test
    p.xMax = 10;
    lines = ZeroLines(p);
    ASSERT_EQ(lines.size(), 1u);
    // The vertical zero line sits on the left edge at x 100 and runs from the bottom, 250, up to
    // the top, 50.
    EXPECT_EQ(lines[0].args, (std::vector<int>{100, 250, 100, 50}));
    EXPECT_EQ(lines[0].state.pen.color, 0x0000C8u);
}

TEST(GraphGridTest, NoTicksLabelsOrGridForAStepOfZeroOrANanRange)
{
    // Two passes: with a finite range the step is forced to 0 after layout, and with a NaN maximum
    // the layout must give 0 itself.
    for (const double xMax : {100.0, std::numeric_limits<double>::quiet_NaN()}) {
        CGraphGridParams p = PlotOnly();
        p.xMax = xMax;
        p.bottomFlags = 0x3F; // line, all ticks, labels
        p.topFlags = p.leftFlags = p.rightFlags = 0;
        p.hGridLines = false;
        p.vZeroFlags = 0;
        RecordingDc dc;
        CalcGraphLayout(p, &dc);
        if (std::isfinite(xMax)) {
            p.xStep = 0;
            p.xMinorStep = 0;
        }
        EXPECT_EQ(p.xStep, 0);
        CGraphGrid grid;
        grid.Update(&dc, p);
        grid.Draw(&dc);
        EXPECT_TRUE(dc.Calls(QStringLiteral("TextOut")).empty());
        // Even with ticks and labels asked for, the single LineTo is the axis line.
        EXPECT_EQ(dc.Calls(QStringLiteral("LineTo")).size(), 1u); // the axis line alone
    }
}

TEST(GraphGridTest, LabelsSitBesideTheirTicksAndWidenTheMargins)
{
    // Fixed metric, 12-pixel font: characters 6 x 12; pen width 1.
    CGraphGridParams p;
    p.outer = CRect(0, 0, 400, 300);
    p.xMin = 0;
    p.xMax = 10;
    p.xStep = 5;
    p.xMinorStep = 2.5;
    p.yMin = 0;
    p.yMax = 100;
    p.yStep = 50;
    p.yMinorStep = 25;
    p.topFlags = 0;
    p.rightFlags = 0;
    p.bottomFlags = GG_AXIS_LINE | GG_MAJOR_OUT | GG_LABELS; // labels 5 below the axis
    p.leftFlags = GG_AXIS_LINE | GG_MAJOR_OUT | GG_LABELS | GG_TITLE_ROTATED;
    p.yTitle = QStringLiteral("mm");
    p.yFormat = QStringLiteral("%0.0lf");
    p.hGridLines = p.vGridLines = false;
    p.hZeroFlags = p.vZeroFlags = 0;
    RecordingDc dc;
    CGraphGrid grid;
    grid.Update(&dc, p);
    // Left: title 12 + labels "100" 18 + ticks 5; bottom: labels 12 + ticks 5;
    // top: half the height of the last Y label; right: half the last X label.
    EXPECT_EQ(grid.PlotRect(), CRect(35, 6, 394, 283));
    grid.Draw(&dc);
    const auto texts = dc.Calls(QStringLiteral("TextOut"));
    ASSERT_EQ(texts.size(), 7u);
    // "5" under x = ValueToX(5), its cell centred and starting 5 pixels below.
    const int x5 = grid.ValueToX(5);
    EXPECT_EQ(texts[1].text, QStringLiteral("5"));
    // A one-character label is 6 wide, so centring it on x5 starts it 3 to the left.
    EXPECT_EQ(texts[1].args[2], x5 - 3);
    EXPECT_EQ(texts[1].args[3], 283 + 5);
    // "100" ends 5 pixels left of the left axis, centred on the top edge.
    EXPECT_EQ(texts[5].text, QStringLiteral("100"));
    EXPECT_EQ(texts[5].args[4], 35 - 5);
    // A 12-high label centred on the top edge at 6 starts at 0.
    EXPECT_EQ(texts[5].args[3], 6 - 6);
    // The turned title lies left of the labels, centred on the axis.
    EXPECT_EQ(texts[6].text, QStringLiteral("mm"));
    EXPECT_EQ(texts[6].state.font.escapement, 900);
    EXPECT_EQ(texts[6].args[2], 35 - 5 - 18 - 12);
    EXPECT_EQ(texts[6].args[4], 35 - 5 - 18);
    EXPECT_EQ((texts[6].args[3] + texts[6].args[5]) / 2, (6 + 283) / 2);
    EXPECT_EQ(dc.GetTextAlign(), 0u); // restored
}

TEST(GraphGridTest, ClippedFirstLabelStartsOneStepEarlierUnderAClip)
{
    CGraphGridParams p = PlotOnly();
    p.xStep = 25;
    p.topFlags = p.leftFlags = p.rightFlags = 0;
    p.bottomFlags = GG_LABELS;
    // With clipFirstXLabel and a clip in place, labels start one step below xMin, giving six
    // labels from -25 to 100.
    p.clipFirstXLabel = true;
    p.hGridLines = p.vGridLines = false;
    RecordingDc dc;
    dc.SelectClipRect(CRect(0, 0, 1000, 1000));
    CGraphGrid grid;
    grid.Update(&dc, p);
    grid.Draw(&dc);
    const auto texts = dc.Calls(QStringLiteral("TextOut"));
    ASSERT_EQ(texts.size(), 6u);
    EXPECT_EQ(texts[0].text, QStringLiteral("-25"));
    // The -25 label is clipped to start at the plot's left edge, and the caller's clip is back
    // after drawing.
    EXPECT_EQ(texts[0].state.clip, CRect(100, 0, 1000, 1000));
    EXPECT_EQ(dc.GetClipRect(), CRect(0, 0, 1000, 1000));
}

TEST(GraphGridTest, LabelOverlappingAnotherAxisOrAKeptOutAreaIsLeftOut)
{
    // Downward Y labels right against the plot, X labels right below it:
    // the last Y label and the first X label share the corner.
    CGraphGridParams p;
    p.outer = CRect(0, 0, 400, 300);
    p.xMin = 0;
    p.xMax = 10;
    p.xStep = 5;
    p.xUnit = QStringLiteral(" m");
    p.xFormat = QStringLiteral("%0.2lf");
    p.yMin = 0;
    p.yMax = 100;
    p.yStep = 50;
    p.yFormat = QStringLiteral("%0.0lf");
    p.topFlags = p.rightFlags = 0;
    p.bottomFlags = GG_LABELS | GG_TITLE;
    p.leftFlags = GG_LABELS;
    p.xTitle = QStringLiteral("x");
    p.hGridLines = p.vGridLines = false;
    p.hZeroFlags = p.vZeroFlags = 0;
    RecordingDc dc;
    CGraphGrid grid;
    grid.SetYAxisInverted(true);
    grid.Update(&dc, p);
    grid.Draw(&dc);
    const std::vector<TextBox> all = TextBoxes(dc);
    QStringList texts;
    for (const TextBox &t : all) {
        texts << t.text;
    }
    // The Y label 100, which the inverted axis puts in the bottom corner, is the one left out; the
    // X labels and title remain.
    EXPECT_EQ(texts.join(QLatin1Char('|')).toStdString(), "0.00 m|5.00 m|10.00 m|x|0|50");
    // No two of the drawn boxes overlap.
    EXPECT_EQ(FirstOverlap(all).toStdString(), "");

    // A kept-out area takes the place of one label; the others stay put.
    dc.Clear();
    // The box of the second text, 5.00 m, becomes a kept-out area.
    grid.SetLabelKeepOut({all[1].box});
    grid.Draw(&dc);
    const std::vector<TextBox> kept = TextBoxes(dc);
    ASSERT_EQ(kept.size(), all.size() - 1);
    for (std::size_t i = 0, j = 0; i < all.size(); ++i) {
        if (i == 1) {
            continue;
        }
        EXPECT_EQ(kept[j].text, all[i].text);
        EXPECT_EQ(kept[j].box, all[i].box) << all[i].text.toStdString();
        ++j;
    }
}

class Degrees : public CGraphGridDelegate
{
public:
    void FormatXLabel(CGraphGrid *, double value, QString &text) override
    {
        // Appends a degree sign and twice the value to the text the grid formatted.
        text = text + QStringLiteral("\u00B0") + QString::number(value * 2);
    }
};

TEST(GraphGridTest, DelegateRewritesItsSideOnly)
{
    CGraphGridParams p = PlotOnly();
    p.xStep = 50;
    p.xUnit = QStringLiteral("m");
    p.topFlags = GG_LABELS;
    p.bottomFlags = GG_LABELS;
    p.leftFlags = p.rightFlags = 0;
    Degrees delegate;
    RecordingDc dc;
    CGraphGrid grid;
    grid.SetDelegate(&delegate);
    grid.Update(&dc, p);
    grid.Draw(&dc);
    const auto texts = dc.Calls(QStringLiteral("TextOut"));
    ASSERT_EQ(texts.size(), 6u);
    // Top and bottom each give three labels, 0, 50 and 100. The top one stays as formatted, while
    // the bottom one carries the delegate's addition.
    EXPECT_EQ(texts[1].text, QStringLiteral("50m"));                               // top
    EXPECT_EQ(texts[4].text, QStringLiteral("50m\u00B0") + QStringLiteral("100")); // bottom
}

TEST(AxisLabelTest, LabelsUseADecimalPointInEveryLocale)
{
    CGraphGridParams p = PlotOnly();
    p.xMax = 3;
    // CalcTickStep for a range of 3 gives a step of 0.5 and a one-decimal format, so a label 0.5
    // must appear whatever the locale's decimal mark.
    p.xStep = CalcTickStep(3, &p.xMinorStep, &p.xFormat);
    RecordingDc dc;
    p.topFlags = p.leftFlags = p.rightFlags = 0;
    p.bottomFlags = GG_LABELS;
    CGraphGrid grid;
    grid.Update(&dc, p);
    grid.Draw(&dc);
    QStringList texts;
    for (const DcCall &call : dc.Calls(QStringLiteral("TextOut"))) {
        texts << call.text;
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("0.5"))) << texts.join(QLatin1Char(' ')).toStdString();
}

} // namespace

// The boxes an axis keeps answer as a walk past every text would, whatever
// the order the texts come in; texts that overlap along the axis answer as
// one box around them.
TEST(GraphGridTest, AxisTextBoxesFindEveryOverlap)
{
    std::vector<CRect> apart;
    for (int i = 0; i < 40; ++i) {
        // 17 and 40 share no factor, so i * 17 % 40 visits each of 0 to 39 once. That puts one box
        // at every multiple of 30 up to 1170, with widths 20 to 26 and tops 10 to 12.
        const int x = (i * 17) % 40 * 30; // out of order, 30 apart
        apart.push_back(CRect(x, 10 + i % 3, x + 20 + i % 7, 30));
    }
    CAxisTextBoxes boxes(true);
    for (const CRect &box : apart) {
        boxes.Add(box);
    }
    for (int x = -40; x < 1250; x += 3) {
        // A thin full-height probe, a wide one reaching only to y 11 that meets just the boxes
        // whose top is 10, and one starting at 31 below every box; the expected answer is a
        // brute-force walk over all boxes.
        for (const CRect &query : {CRect(x, 0, x + 5, 40), CRect(x, 0, x + 80, 11), CRect(x, 31, x + 9, 50)}) {
            const bool expected = std::any_of(apart.begin(), apart.end(),
                                              [&](const CRect &b) { return !query.Intersect(b).IsRectEmpty(); });
            ASSERT_EQ(boxes.Overlaps(query), expected) << query.left << ' ' << query.top << ' ' << query.right;
        }
    }

    // A pile of labels on one spot, and a row whose neighbours overlap: one
    // box each. Touching is not overlapping.
    CAxisTextBoxes vertical(false);
    // A thousand boxes on one spot with right edges 10 to 14, and a column of 5-high boxes each
    // starting one below the last, so the column covers 200 to 1204.
    for (int i = 0; i < 1000; ++i) {
        vertical.Add(CRect(0, 100, 10 + i % 5, 110));
        vertical.Add(CRect(50, 200 + i, 60, 205 + i));
    }
    vertical.Add(CRect(0, 90, 10, 100));
    EXPECT_TRUE(vertical.Overlaps(CRect(12, 109, 13, 120)));
    // x 15 is past the widest pile box, whose right edge is 14.
    EXPECT_FALSE(vertical.Overlaps(CRect(15, 100, 20, 110)));
    // This probe meets the box from 90 to 100 added last.
    EXPECT_TRUE(vertical.Overlaps(CRect(0, 99, 1, 100)));
    // The wide probe at 1000 reaches x 55 and so meets the column.
    EXPECT_TRUE(vertical.Overlaps(CRect(0, 1000, 55, 1001)));
    EXPECT_TRUE(vertical.Overlaps(CRect(55, 1203, 56, 1300)));
    // The column ends at 1204, so a probe from 1205 down misses it.
    EXPECT_FALSE(vertical.Overlaps(CRect(0, 1205, 100, 1300)));
    EXPECT_FALSE(vertical.Overlaps(CRect(5, 5, 5, 500))) << "empty";
}

/*
 * Draws CLineScanView into a RecordingDc and checks the rectangles, pens and brushes it records.
 * Mode 0 colours bars by cover, mode 1 by diameter, and mode 2 draws signal columns. The fixture
 * fills 360 positions with plain samples and overwrites six of them with bars, some of which carry
 * a snapshot record. The colour scheme is global, so TearDown puts back the dark look and rebuilds
 * the brush tables after each test.
 */
#include "views/LineScanView.h"

#include "platform/draw/QtDc.h"
#include "tests/views/CoverViewSupport.h"
#include "views/CoverScanBrushes.h"
#include "views/CovermeterStore.h"
#include "views/Kardo6Scheme.h"

#include <gtest/gtest.h>

namespace {

using namespace CoverViewTest;

class LineScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetLimits(data, 20, 31, 100, 100);
        for (int p = 0; p < 360; ++p) {
            data.InsertReading(0, p, Sample());
        }
        // Positions 50 to 300 hold, in order: a masked bar, an own diameter of 20 over a record of
        // 16, no cover value, a record of 16, a record of 40, and no record.
        Put(50, CoverTest::Bar(250, MarkMasked));
        TCoverReading own = CoverTest::Bar(250, MarkOwnDiameter);
        own.ownDiameter = 20;
        Put(100, own, 16);
        Put(150, CoverTest::Bar(CoverNoValue));
        Put(200, CoverTest::Bar(250), 16);
        Put(250, CoverTest::Bar(250), 40);
        Put(300, CoverTest::Bar(250));
    }
    void TearDown() override
    {
        GetColorScheme()->SetDark(true);
        BuildColorSchemeBrushes();
    }
    // Replaces the reading at p. A nonzero barRecord also inserts a snapshot there with that
    // diameter and the reading's cover; zero inserts none.
    void Put(int p, const TCoverReading &r, int barRecord = 0)
    {
        *data.GetReading(0, p) = r;
        if (barRecord != 0) {
            TSnapshotReading s;
            s.diameter = static_cast<std::uint8_t>(barRecord);
            s.cover = r.cover;
            data.InsertSnapshot(0, p, s);
        }
    }
    // Invalidate makes the view draw afresh, and clearing the recording first leaves only this
    // draw's calls in dc.
    RecordingDc &DrawIn(CLineScanView &view, int mode)
    {
        view.SetDisplayMode(mode);
        view.Invalidate();
        dc.Clear();
        view.Draw(&dc, 0, 0, 800, 400);
        return dc;
    }
    // The bar rectangle over position p.
    DcCall BarAt(const CLineScanView &view, int p)
    {
        const int x = view.Grid().ValueToX(p * data.GetPositionScale());
        // A bar is a rectangle that spans x, is narrower than 50 pixels and starts left of the
        // plot's right edge, so wider rectangles and those past the plot are left out.
        const auto bars = Where(dc, QStringLiteral("Rectangle"), [&](const DcCall &c) {
            return c.args[0] <= x && x < c.args[2] && c.args[2] - c.args[0] < 50 &&
                   c.args[0] < view.Grid().PlotRect().right;
        });
        EXPECT_EQ(bars.size(), 1u) << p;
        // Returning an empty DcCall lets the caller carry on after the failed count.
        return bars.empty() ? DcCall{} : bars.back();
    }

    CCovermeterData data;
    CCovermeterStore store{&data};
    RecordingDc dc;
};

TEST_F(LineScanTest, BarsByCoverAndByDiameter)
{
    const CKardo6Scheme *scheme = GetColorScheme();
    CLineScanView view(&store);
    DrawIn(view, 0);

    const DcCall masked = BarAt(view, 50);
    EXPECT_EQ(masked.state.pen, (DcPen{PS_DOT, 1, 0x808080}));
    EXPECT_EQ(masked.state.brush.color, 0x1E1E1Eu);

    const DcCall changed = BarAt(view, 100);
    // Exactly one LineTo uses this solid 2-pixel pen: the changed-diameter marker, which reaches 3
    // pixels past each side of the bar.
    const auto lines = Where(dc, QStringLiteral("LineTo"), [](const DcCall &c) {
        return c.state.pen == DcPen{PS_SOLID, 2, 0x0080FF};
    });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].args[0], changed.args[0] - 3);
    EXPECT_EQ(lines[0].args[2], changed.args[2] - 1 + 3);
    // The own diameter of 20 mm sets the width, not the record's 16.
    const double scale = data.GetPositionScale();
    // The bar is centred on position 100, so its left edge sits at 100 * scale - 10, half of 20
    // before the centre.
    EXPECT_EQ(changed.args[0], view.Grid().ValueToX(100 * scale - 10));

    EXPECT_EQ(BarAt(view, 150).state.brush.color, scheme->naColor);
    EXPECT_EQ(BarAt(view, 200).state.brush.color, scheme->GetPalette7Color(3));
    EXPECT_EQ(view.Legend().Labels().back(), QStringLiteral("n.a."));

    DrawIn(view, 1);
    // In mode 1 the records of 16 and 40 get their own colours, and the bar at 300, which has no
    // record, gets naColor.
    EXPECT_EQ(BarAt(view, 200).state.brush.color, 0x5AFAA0u);
    EXPECT_EQ(BarAt(view, 250).state.brush.color, 0x6E6E6Eu);
    EXPECT_EQ(BarAt(view, 300).state.brush.color, scheme->naColor);
    EXPECT_EQ(view.Legend().Labels().back(), QStringLiteral("n.a."));
}

TEST_F(LineScanTest, SignalsWithoutSpreadTakeTheFirstColour)
{
    // Every sample is the same, so the signal has no spread. In both looks, each column other than
    // the grey bars must take the first entry of the signal table.
    for (const bool dark : {true, false}) {
        GetColorScheme()->SetDark(dark);
        BuildColorSchemeBrushes();
        CLineScanView view(&store);
        // Mode 2 is drawn with limit-to-data on; turning it off falls back to mode 0, as
        // ModesAndZoom checks.
        view.SetLimitToData(true);
        DrawIn(view, 2);
        const CRect plot = view.Grid().PlotRect();
        const auto columns = Where(dc, QStringLiteral("Rectangle"), [&](const DcCall &c) {
            return c.args[0] < plot.right && c.args[2] - c.args[0] < 50 &&
                   c.state.brush.color != GetColorScheme()->greyBarColor;
        });
        ASSERT_GT(columns.size(), 100u);
        for (const DcCall &c : columns) {
            ASSERT_EQ(c.state.brush.color, dark ? 0x0F0000u : 0xFFFFFFu) << c.args[0];
        }
    }
}

TEST(LineScanSignal, LevelsAndIndicesStayInTheTable)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double v, lo, hi;
        float level;
    };
    // A level is v placed within lo..hi and clamped to 0..1. A non-finite v gives 0, and an empty
    // range gives 1 only for a v above lo.
    for (const Case c : {Case{0, 0, 0, 0},
                         {1, 0, 0, 1},
                         {inf, 0, 10, 0},
                         {-inf, 0, 10, 0},
                         {std::nan(""), 0, 10, 0},
                         {5, 0, 10, 0.5f},
                         {20, 0, 10, 1},
                         {-1, 0, 10, 0}}) {
        EXPECT_EQ(SignalLevel(c.v, c.lo, c.hi), c.level) << c.v << " " << c.lo << " " << c.hi;
    }
    // SignalIndex spreads a level over 0..511 with clamping, and NaN gives index 0.
    EXPECT_EQ(SignalIndex(1.0), 511);
    EXPECT_EQ(SignalIndex(3.0), 511);
    EXPECT_EQ(SignalIndex(-1.0), 0);
    EXPECT_EQ(SignalIndex(std::nan("")), 0);
}

TEST_F(LineScanTest, ModesAndZoom)
{
    CLineScanView view(&store);
    view.SetDisplayMode(2);
    EXPECT_EQ(view.GetDisplayMode(), 2);
    view.SetLimitToData(false);
    EXPECT_EQ(view.GetDisplayMode(), 0);
    int mx = 0, my = 0;
    view.GetMaxZoom(&mx, &my);
    // The view zooms only along x, up to a factor of 1000000.
    EXPECT_EQ(my, 1);
    EXPECT_EQ(mx, 1000000);
    view.SetSignalGain(3);
    EXPECT_EQ(data.GetSettings().signalGain, 1.0);
}

TEST_F(LineScanTest, DrawsOnAnImage)
{
    QImage image(800, 440, QImage::Format_RGB32);
    QtDc qdc(image);
    CLineScanView view(&store);
    view.SetLimitToData(true);
    view.Invalidate();
    // Drawing from y = 40 leaves a band at the top of the image outside the view.
    view.Draw(&qdc, 0, 40, 800, 440);
    SaveForViewing(image, "linescan.png");
    const int x = view.Grid().ValueToX(200 * data.GetPositionScale());
    const int y = view.Grid().ValueToY(5.0);
    const COLORREF c = GetColorScheme()->GetPalette7Color(3);
    // COLORREF keeps red in the low byte while a QImage pixel keeps blue there, so the expected
    // value swaps red and blue. The point at value 5.0 lies inside the bar at position 200.
    EXPECT_EQ(image.pixel(x, y) & 0xFFFFFFu, RGB(GetBValue(c), GetGValue(c), GetRValue(c)));
    view.SetDisplayMode(2);
    view.Draw(&qdc, 0, 40, 800, 440);
    SaveForViewing(image, "linescan-signal.png");
}

} // namespace

#include "views/AreaScanView.h"

#include "platform/draw/QtDc.h"
#include "tests/views/CoverViewSupport.h"
#include "views/CovermeterStore.h"
#include "views/Kardo6Scheme.h"

#include <gtest/gtest.h>

namespace {

using namespace CoverViewTest;

class AreaScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // V 20, U 31, lines 100 mm apart, fields of 55 mm (20 positions).
        SetLimits(data, 20, 31, 100, 55);
        for (int p = 0; p < 60; ++p) {
            data.InsertReading(0, p, Sample(p == 10 ? MarkListed : 0));
        }
        // Field 21..40: bars of 25.0 and 30.0 mm, and a sample with a small
        // cover and the mask bit that must change nothing.
        *data.GetReading(0, 25) = CoverTest::Bar(250);
        *data.GetReading(0, 35) = CoverTest::Bar(300);
        *data.GetReading(0, 30) = Sample(MarkMasked, 50);
        // Field 41..59: masked bars only.
        *data.GetReading(0, 45) = CoverTest::Bar(150, MarkMasked);
        *data.GetReading(0, 50) = CoverTest::Bar(160, MarkMasked);
    }
    void TearDown() override
    {
        GetColorScheme()->SetDark(true);
        BuildColorSchemeBrushes();
    }

    CCovermeterData data;
    CCovermeterStore store{&data};
};

TEST_F(AreaScanTest, FieldsTakeTheClassOfTheirSmallestCover)
{
    for (const bool dark : {true, false}) {
        GetColorScheme()->SetDark(dark);
        BuildColorSchemeBrushes();
        CAreaScanView view(&store);
        view.Invalidate();
        RecordingDc dc;
        view.Draw(&dc, 0, 0, 800, 400);
        const double scale = data.GetPositionScale();
        const CGraphGrid &grid = view.Grid();
        const auto x = [&](int p) { return grid.ValueToX(p * scale); };

        const COLORREF class3 = dark ? 0x46641E : 0xFFD629;
        const auto filled = Where(dc, QStringLiteral("Rectangle"), [&](const DcCall &c) {
            return c.state.brush.color == class3 && c.state.pen.IsNull() && c.args[0] < grid.PlotRect().right;
        });
        ASSERT_EQ(filled.size(), 1u) << dark;
        EXPECT_EQ(filled[0].args[0], x(20) + 1);
        EXPECT_EQ(filled[0].args[2], x(40) - 1);

        const COLORREF na = GetColorScheme()->naColor;
        const auto grey = Where(dc, QStringLiteral("Rectangle"), [&](const DcCall &c) {
            return c.state.brush.color == na && c.state.pen.IsNull() && c.args[0] < grid.PlotRect().right;
        });
        // The reading on position 0 closes a field of its own; then 1..20
        // without bars and 41..59 with masked bars only.
        ASSERT_EQ(grey.size(), 3u);
        EXPECT_EQ(grey[1].args[0], x(0) + 1);
        EXPECT_EQ(grey[1].args[2], x(20) - 1);
        EXPECT_EQ(grey[2].args[0], x(40) + 1);
        EXPECT_EQ(grey[2].args[2], x(59) - 1);

        const auto cross = Where(dc, QStringLiteral("LineTo"), [&](const DcCall &c) {
            return c.state.pen.color == GetColorScheme()->maskedOutlineColor && c.state.pen.style == PS_SOLID &&
                   c.state.pen.width == 1;
        });
        ASSERT_EQ(cross.size(), 2u);
        for (const DcCall &c : cross) {
            EXPECT_GE(std::min(c.args[0], c.args[2]), x(40) + 1);
            EXPECT_LE(std::max(c.args[0], c.args[2]), x(59));
        }

        const auto markers = Where(dc, QStringLiteral("LineTo"), [&](const DcCall &c) {
            return c.state.pen.style == PS_DOT && c.state.pen.color == GetColorScheme()->markerColor;
        });
        ASSERT_EQ(markers.size(), 1u);
        EXPECT_EQ(markers[0].args[0], x(10));
        EXPECT_EQ(markers[0].args[2], x(10));
        if (dark) {
            EXPECT_EQ(GetColorScheme()->markerColor, 0xFFFF00u);
            EXPECT_EQ(na, 0xC8C8C8u);
            EXPECT_EQ(GetColorScheme()->maskedOutlineColor, 0x808080u);
        }

        // The legend: classes of the rule, then n.a.
        ASSERT_FALSE(view.Legend().Labels().isEmpty());
        EXPECT_EQ(view.Legend().Labels().front(), QStringLiteral("<20"));
        EXPECT_EQ(view.Legend().Labels().back(), QStringLiteral("n.a."));
    }
}

TEST_F(AreaScanTest, DrawsOnAnImage)
{
    // Below a header band, as in the series cell: the cells are never
    // drawn above device row 27.
    QImage image(800, 440, QImage::Format_RGB32);
    QtDc dc(image);
    CAreaScanView view(&store);
    view.SetLimitToData(true);
    view.Invalidate();
    view.Draw(&dc, 0, 40, 800, 440);
    SaveForViewing(image, "areascan.png");
    const double scale = data.GetPositionScale();
    const CGraphGrid &grid = view.Grid();
    const int cx = grid.ValueToX(30 * scale);
    const int cy = grid.ValueToY(5.0);                     // middle of line 0 (cm)
    EXPECT_EQ(image.pixel(cx, cy) & 0xFFFFFFu, 0x1E6446u); // 0x46641E as RGB
}

TEST_F(AreaScanTest, FieldMaskToggleStaysOnXLines)
{
    CAreaScanView view(&store);
    SetLimits(data, 20, 31, 100, 55);
    view.SetLimitToData(true);
    view.Invalidate();
    RecordingDc dc;
    view.Draw(&dc, 0, 0, 800, 400);
    // A point in line 0's field 21..40 toggles the mask of the bars there.
    const double scale = data.GetPositionScale();
    view.ToggleFieldMask(view.Grid().ValueToX(30 * scale), view.Grid().ValueToY(5.0));
    EXPECT_TRUE(data.GetReading(0, 25)->marks & MarkMasked);
    EXPECT_TRUE(data.GetReading(0, 45)->marks & MarkMasked); // another field keeps its state
    int mx = 0, my = 0;
    view.GetMaxZoom(&mx, &my);
    EXPECT_EQ(mx, 1); // 59 positions are less than two fields
    EXPECT_EQ(my, 1);
}

} // namespace

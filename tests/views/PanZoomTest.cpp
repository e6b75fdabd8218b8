/*
 * Drives CPanZoom through presses, moves and releases under a clock moved by hand, and checks the
 * visible x range. It covers the fling after a fast drag, its stop on a press, its end, limits
 * with and without bounce, elasticity, the drag rectangle, and the span rules behind SetZoom and
 * SetViewX. Advance moves a running glide to the clock's current time and returns false once the
 * glide is over. The fixture maps 1000 pixels to 1000 units, so each pixel dragged moves the view
 * one unit.
 */
#include "views/PanZoom.h"

#include <gtest/gtest.h>

namespace {

// A clock the test moves by hand: milliseconds, and the performance
// counter in nanoseconds of the same time.
struct FakeClock
{
    std::uint32_t ms = 1000;

    // Both callbacks capture this, so the FakeClock must outlive every CPanZoom built from it. The
    // fixture declares clock before pz, so clock is built first and destroyed last.
    CPanZoomClock Clock()
    {
        CPanZoomClock clock;
        clock.tickCount = [this] { return ms; };
        clock.perfCounter = [this] { return static_cast<std::int64_t>(ms) * 1'000'000; };
        return clock;
    }
};

class PanZoomTest : public ::testing::Test
{
protected:
    FakeClock clock;
    CPanZoom pz{clock.Clock()};

    void SetUp() override
    {
        pz.SetPlotRect(0, 0, 1000, 500);
        pz.SetMaxSpanX(1000);
        pz.SetLimitsX(-1e6, 1e6);
        pz.SetViewX(0, 1000);
        pz.SetMaxSpanY(1e6);
        pz.SetLimitsY(-1e6, 1e6);
        pz.SetViewY(0, 500);
        // SetZoom can recentre the view, so the view is set again after it.
        pz.SetZoom(1, 1, false);
        pz.SetViewX(0, 1000);
        pz.SetViewY(0, 500);
    }

    // Five moves of 70 pixels to the left, 10 ms apart, then a release
    // `releaseAfter` ms after the last move.
    void FastDragLeft(std::uint32_t releaseAfter)
    {
        // Each move covers 70 pixels in 10 ms, or 7 px/ms. The whole drag moves the view 350 units
        // to the right.
        int x = 800;
        pz.OnMouseDown(x, 250);
        for (int i = 0; i < 5; ++i) {
            clock.ms += 10;
            x -= 70;
            pz.OnMouseMove(x, 250);
        }
        clock.ms += releaseAfter;
        pz.OnMouseUp(x, 250);
    }

    std::pair<double, double> ViewX() const
    {
        double a = 0, b = 0;
        pz.GetViewX(&a, &b);
        return {a, b};
    }
};

TEST_F(PanZoomTest, AFlingMovesTheViewAsTimeGoesBy)
{
    FastDragLeft(5);
    EXPECT_DOUBLE_EQ(ViewX().first, 350);
    EXPECT_DOUBLE_EQ(ViewX().second, 1350);
    EXPECT_TRUE(pz.IsFlinging());
    // 7 px/ms is clamped to 6, which starts the glide curve at 48 ms.
    const double expected = 350 + CPanZoom::GlideDistance(148) - CPanZoom::GlideDistance(48);
    // The fling follows the curve from 48 ms on, so 100 ms later the view has gone
    // GlideDistance(148) - GlideDistance(48) past 350.
    EXPECT_NEAR(expected, 894.7466, 0.001);
    clock.ms += 50;
    pz.Advance();
    EXPECT_GT(ViewX().first, 350);
    EXPECT_LT(ViewX().first, expected);
    clock.ms += 50;
    pz.Advance();
    EXPECT_NEAR(ViewX().first, expected, 0.001);
    EXPECT_NEAR(ViewX().second, expected + 1000, 0.001);
}

TEST_F(PanZoomTest, APressStopsTheFlingWhereItIs)
{
    FastDragLeft(5);
    clock.ms += 100;
    // The press freezes the view where the glide had got to after 100 ms.
    pz.OnMouseDown(500, 250);
    const double stopped = ViewX().first;
    EXPECT_NEAR(stopped, 894.7466, 0.001);
    EXPECT_FALSE(pz.IsFlinging());
    clock.ms += 1000;
    pz.Advance();
    EXPECT_DOUBLE_EQ(ViewX().first, stopped);
}

TEST_F(PanZoomTest, AGlideEndsAfterItsCurve)
{
    FastDragLeft(5);
    clock.ms += 5000;
    EXPECT_FALSE(pz.Advance());
    // The curve ends at 4000 ms of its own time, so the view rests at the distance reached there.
    EXPECT_NEAR(ViewX().first, 350 + CPanZoom::GlideDistance(4000) - CPanZoom::GlideDistance(48), 0.001);
}

TEST_F(PanZoomTest, ALateReleaseStartsNoGlide)
{
    // A release 31 ms after the last move comes too late to carry the drag's speed.
    FastDragLeft(31);
    clock.ms += 100;
    pz.Advance();
    EXPECT_DOUBLE_EQ(ViewX().first, 350);
}

TEST_F(PanZoomTest, AGlideStopsAtTheLimitWithoutBounce)
{
    pz.SetLimitsX(-1e6, 1500);
    pz.SetBounceX(false);
    FastDragLeft(5);
    clock.ms += 16;
    pz.Advance();
    clock.ms += 3000;
    pz.Advance();
    // Without bounce, the right end of the view stops on the limit of 1500 and the fling ends.
    EXPECT_NEAR(ViewX().second, 1500, 1e-9);
    EXPECT_FALSE(pz.IsFlinging());
}

TEST_F(PanZoomTest, ABouncingGlideComesBackToTheLimit)
{
    pz.SetLimitsX(-1e6, 1500);
    FastDragLeft(5);
    bool beyond = false;
    // At most 100 steps of 16 ms are taken. The glide must pass the limit by more than half a unit
    // before it comes back.
    for (int i = 0; i < 100 && pz.Advance(); ++i) {
        clock.ms += 16;
        beyond = beyond || ViewX().second > 1500.5;
    }
    clock.ms += 16;
    pz.Advance();
    EXPECT_TRUE(beyond);
    EXPECT_FALSE(pz.IsFlinging());
    EXPECT_NEAR(ViewX().second, 1500, 1e-6);
}

TEST_F(PanZoomTest, DragsOutsideTheDragRectangleAreIgnored)
{
    pz.SetDragRect(100, 100, 200, 200);
    pz.OnMouseDown(200, 150); // the right edge is outside
    pz.OnMouseMove(100, 150);
    EXPECT_FALSE(pz.IsDragging());
    EXPECT_DOUBLE_EQ(ViewX().first, 0);
}

TEST_F(PanZoomTest, ElasticityAgainstALimit)
{
    pz.SetLimitsX(0, 2000);
    pz.SetViewX(0, 1000);
    for (const int percent : {0, 30}) {
        pz.SetElasticityX(percent);
        pz.OnMouseDown(500, 250);
        pz.OnMouseMove(600, 250);                      // pulls the view below 0
        EXPECT_DOUBLE_EQ(ViewX().first, 0) << percent; // put back at the limit
        pz.OnMouseUp(600, 250);
        pz.OnMouseDown(500, 250); // ends the return
    }
}

TEST(PanZoomZoomTest, SetZoomRecentresOnlyWhenChangedOrForced)
{
    CPanZoom pz;
    pz.SetPlotRect(0, 0, 400, 300);
    pz.SetMaxSpanX(1000);
    pz.SetLimitsX(0, 1000);
    pz.SetZoom(4, 1, false);
    // With a 400-pixel plot, a maximum span of 1000 and zoom 4, the zoomed span is 250. An
    // unchanged zoom without force keeps the view at 200..600.
    pz.SetViewX(200, 600);
    pz.SetZoom(4, 1, false);
    double a = 0, b = 0;
    pz.GetViewX(&a, &b);
    EXPECT_DOUBLE_EQ(a, 200);
    EXPECT_DOUBLE_EQ(b, 600);
    pz.SetZoom(4, 1, true);
    pz.GetViewX(&a, &b);
    // When forced, the view recentres on 400 with a span of 250, giving 275..525.
    EXPECT_DOUBLE_EQ(a, 275);
    EXPECT_DOUBLE_EQ(b, 525);
    // A damaged zoom factor of 0 or below counts as 1.
    pz.SetZoom(0, 1, true);
    pz.GetViewX(&a, &b);
    EXPECT_DOUBLE_EQ(a, 0);
    EXPECT_DOUBLE_EQ(b, 1000);
    pz.SetZoom(-3, 1, true);
    pz.GetViewX(&a, &b);
    EXPECT_DOUBLE_EQ(b - a, 1000);
}

TEST(PanZoomZoomTest, UnitsPerPixelAndViewSpans)
{
    CPanZoom pz;
    EXPECT_DOUBLE_EQ(pz.GetUnitsPerPixelX(), 1.0); // empty plot
    pz.SetPlotRect(300, 200, 100, 0);              // reversed corners
    EXPECT_EQ(pz.PlotRect(), CRect(100, 0, 300, 200));
    pz.SetLimitsX(0, 100);
    pz.SetMinSpanX(10);
    pz.SetMaxSpanX(50);
    pz.SetViewX(95, 97); // too narrow, and pushed back inside the limit
    double a = 0, b = 0;
    pz.GetViewX(&a, &b);
    // The minimum span of 10 widens 95..97 around 96 to 91..101, which is then pushed down to
    // 90..100.
    EXPECT_DOUBLE_EQ(a, 90);
    EXPECT_DOUBLE_EQ(b, 100);
    pz.SetViewX(0, 80); // too wide
    pz.GetViewX(&a, &b);
    EXPECT_DOUBLE_EQ(b, 50);
    // The maximum span cuts 0..80 to 0..50, and 50 units over the 200-pixel plot give 0.25 per
    // pixel.
    EXPECT_DOUBLE_EQ(pz.GetUnitsPerPixelX(), 0.25);
}

TEST(PanZoomZoomTest, SpeedIgnoresStepsOfFiveMillisecondsOrLess)
{
    FakeClock clock;
    CPanZoom pz(clock.Clock());
    pz.SetPlotRect(0, 0, 1000, 500);
    pz.SetMaxSpanX(1000);
    pz.SetLimitsX(-1e6, 1e6);
    pz.SetZoom(1, 1, true);
    pz.SetViewX(0, 1000);
    pz.OnMouseDown(800, 10);
    for (int i = 0; i < 4; ++i) {
        clock.ms += 5; // counted as no time at all
        pz.OnMouseMove(800 - 10 * (i + 1), 10);
    }
    clock.ms += 1;
    pz.OnMouseUp(760, 10);
    clock.ms += 100;
    pz.Advance();
    double a = 0;
    pz.GetViewX(&a, nullptr);
    // The drag moved the view 40 units, and with no speed measured, Advance adds nothing. GetViewX
    // accepts a null second pointer.
    EXPECT_DOUBLE_EQ(a, 40); // no time, no speed, no glide
}

} // namespace

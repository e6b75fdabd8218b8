/*
 * Exercises the CBaseView defaults through a small subclass that can wire in a plot rectangle and
 * a pan/zoom controller. It checks that a SaveClip/RestoreClip pair hands the device context's
 * clip back unchanged across repeated draws, including when there is no clip at all. It also pins
 * the shared display mode names, the sharpen label and clamp.
 */
#include "platform/draw/RecordingDc.h"
#include "views/BaseView.h"
#include "views/PanZoom.h"

#include <gtest/gtest.h>

namespace {

// A view that narrows the clip to its plot while it draws, as views do.
class PlotView : public CBaseView
{
public:
    explicit PlotView(bool withPlot)
    {
        // Without a plot, m_plotRect and m_panZoom keep their base values, and the bare view below
        // depends on that to reach the fallbacks.
        if (withPlot) {
            m_plotRect = &m_plot;
            m_panZoom = &m_controller;
        }
    }
    void Draw(Dc *dc, int, int, int, int) override
    {
        // The narrowed clip must be undone by RestoreClip; the clip test checks that the previous
        // clip comes back, including no clip at all.
        SaveClip(dc);
        dc->IntersectClipRect(m_plot);
        dc->Rectangle(m_plot);
        RestoreClip(dc);
    }

private:
    CRect m_plot{10, 20, 30, 40};
    CPanZoom m_controller;
};

TEST(BaseViewTest, DefaultsAreHarmless)
{
    PlotView bare(false);
    CRect r(1, 2, 3, 4);
    EXPECT_EQ(*bare.GetPlotRect(&r), CRect());
    EXPECT_EQ(*bare.GetLegendRect(&r), CRect());
    int mx = 0, my = 0;
    bare.GetMaxZoom(&mx, &my);
    // With no controller, the maximum zoom is the large fallback in both directions.
    EXPECT_EQ(mx, 1000000);
    EXPECT_EQ(my, 1000000);
    EXPECT_EQ(bare.GetDisplayMode(), -1);
    bare.SetZoomable(true);
    bare.SetZoomX(4); // no controller
    EXPECT_EQ(bare.GetZoomX(), 1);

    PlotView view(true);
    EXPECT_EQ(*view.GetPlotRect(&r), CRect(10, 20, 30, 40));
    // Zoom changes are ignored until SetZoomable(true), even with a controller present.
    view.SetZoomX(4); // not zoomable
    EXPECT_EQ(view.GetZoomX(), 1);
    view.SetZoomable(true);
    view.SetZoomX(4);
    view.SetZoomY(0); // damaged: counts as 1
    EXPECT_EQ(view.GetZoomX(), 4);
    EXPECT_EQ(view.GetZoomY(), 1);
}

TEST(BaseViewTest, DrawingLeavesTheClipAsItFoundIt)
{
    PlotView view(true);
    RecordingDc dc;
    dc.SelectClipRect(CRect(0, 0, 25, 25));
    for (int i = 0; i < 2; ++i) {
        view.Draw(&dc, 0, 0, 100, 100);
        EXPECT_EQ(dc.GetClipRect(), CRect(0, 0, 25, 25));
    }
    // The last recorded call is the rectangle, drawn under the clip intersected with the plot:
    // (0,0,25,25) with (10,20,30,40) gives (10,20,25,25).
    EXPECT_EQ(dc.Calls().back().state.clip, CRect(10, 20, 25, 25));
    dc.SelectClipRect(std::nullopt);
    view.Draw(&dc, 0, 0, 100, 100);
    EXPECT_FALSE(dc.GetClipRect().has_value());
}

TEST(BaseViewTest, SharedHelpers)
{
    EXPECT_EQ(DisplayModeName(0), QStringLiteral("Cover"));
    EXPECT_EQ(DisplayModeName(1), QStringLiteral("Diameter"));
    EXPECT_EQ(DisplayModeName(2), QStringLiteral("Signal strength"));
    EXPECT_EQ(DisplayModeName(3), QStringLiteral("Invalid"));
    EXPECT_EQ(DisplayModeName(-1), QStringLiteral("Invalid"));
    EXPECT_EQ(SharpenLabel(), QStringLiteral("\u2611 Sharpen"));
    EXPECT_EQ(clamp(5, 0, 1), 1);
    EXPECT_EQ(clamp(-2, 0, 1), 0);
    // With the bounds given in reverse order, the result is the upper bound, 0.
    EXPECT_EQ(clamp(0.5, 1, 0), 0);
}

} // namespace

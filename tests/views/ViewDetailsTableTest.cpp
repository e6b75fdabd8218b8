// Small drawing and mouse details of the views that no picture-level test
// would miss: one table, each row a view drawn on a RecordingDc (or driven
// by a mouse script) and the detail that must be there.

#include "CorrosionFixture.h"

#include "platform/draw/RecordingDc.h"
#include "tests/views/CoverViewSupport.h"
#include "views/CorrosionAreaScan.h"
#include "views/CovermeterStore.h"
#include "views/Kardo6Scheme.h"
#include "views/LineScanView.h"
#include "views/PanZoom.h"
#include "views/SignalView.h"
#include "views/SnapshotStatView.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>

namespace {

using namespace CoverViewTest;

// A scanned line 0 of readings at every position from 0 to `last`, with
// the lower cover limit at 20 mm.
struct CoverLine
{
    explicit CoverLine(int last, std::uint16_t cover = 300)
    {
        SetLimits(data, 20, 31, 100, 100);
        for (int p = 0; p <= last; ++p) {
            data.InsertReading(0, p, Sample(0, cover));
        }
    }
    CCovermeterData data;
    CCovermeterStore store{&data};
};

// Lines drawn with a pen, as (x0, y0, x1, y1).
std::vector<std::array<int, 4>> LinesWith(const RecordingDc &dc, const DcPen &pen)
{
    std::vector<std::array<int, 4>> lines;
    for (const DcCall &c : dc.Calls(QStringLiteral("LineTo"))) {
        if (c.state.pen == pen) {
            lines.push_back({c.args[0], c.args[1], c.args[2], c.args[3]});
        }
    }
    return lines;
}

// The view's visible X range.
std::pair<double, double> ViewX(const CBaseView &view)
{
    double a = 0, b = 0;
    view.PanZoom()->GetViewX(&a, &b);
    return {a, b};
}

void SignalMarksListedReadings()
{
    CoverLine line(200);
    line.data.GetReading(0, 120)->marks |= MarkListed;
    CSignalView view(&line.store);
    RecordingDc dc;
    view.Draw(&dc, 0, 0, 800, 400);
    const auto markers = LinesWith(dc, DcPen{PS_DOT, 1, GetColorScheme()->markerColor});
    ASSERT_EQ(markers.size(), 1u);
    // A vertical line through the reading, over the plot's height.
    const auto &m = markers.front();
    EXPECT_EQ(m[0], m[2]);
    EXPECT_NEAR(m[0], view.Grid().ValueToX(120 * line.data.GetPositionScale()), 1);
    EXPECT_GT(m[3] - m[1], view.Grid().PlotRect().Height() / 2);
}

void SignalDrawsTheLowerCoverLimit()
{
    CoverLine line(200);
    CSignalView view(&line.store);
    view.SetCurveMode(1, false);
    RecordingDc dc;
    view.Draw(&dc, 0, 0, 800, 400);
    const auto limits = LinesWith(dc, DcPen{PS_DOT, 1, GetColorScheme()->statisticsLineColor});
    ASSERT_EQ(limits.size(), 1u);
    const auto &l = limits.front();
    EXPECT_EQ(l[1], l[3]);
    EXPECT_EQ(l[1], view.Grid().ValueToY(20));
    EXPECT_GT(l[2] - l[0], view.Grid().PlotRect().Width() / 2);
}

void CorrosionMapDashesItsGridLimits()
{
    CorrosionFixture fixture;
    for (int line = 0; line < 3; ++line) {
        for (int p = 0; p < 4; ++p) {
            fixture.Add(line, p, -100 * line - 20 * p);
        }
    }
    fixture.Edit([](TCorrosionParams &p) {
        p.gridLimitsOn = true;
        p.gridLimitX = 0.3;
        p.gridLimitY = 0.2;
    });
    CorrosionAreaScan map(fixture.store.get());
    map.SetLimitToData(false);
    RecordingDc dc;
    map.Draw(&dc, 0, 0, 900, 500);
    const auto dashes = LinesWith(dc, DcPen{PS_DASH, 1, GetColorScheme()->limitLineColor});
    // Two upright lines at +-X and one across at Y.
    ASSERT_EQ(dashes.size(), 3u);
    EXPECT_EQ(dashes[0][0], map.Grid().ValueToX(300));
    EXPECT_EQ(dashes[1][0], map.Grid().ValueToX(-300));
    EXPECT_EQ(dashes[2][1], map.Grid().ValueToY(200));
    EXPECT_EQ(dashes[2][1], dashes[2][3]);

    fixture.Edit([](TCorrosionParams &p) { p.gridLimitsOn = false; });
    CorrosionAreaScan plain(fixture.store.get());
    RecordingDc off;
    plain.Draw(&off, 0, 0, 900, 500);
    EXPECT_TRUE(LinesWith(off, DcPen{PS_DASH, 1, GetColorScheme()->limitLineColor}).empty());
}

void HistogramClassesBelowTheLowerLimitAreRed()
{
    CCovermeterData data;
    CCovermeterStore store{&data};
    SetLimits(data, 20, 31, 100, 100);
    int p = 0;
    for (const int cover : {15, 15, 30}) {
        TSnapshotReading s;
        s.cover = static_cast<std::uint16_t>(cover * 10);
        s.diameter = 16;
        data.InsertSnapshot(0, p += 10, s);
    }
    data.LiveState().largestSnapshotCover = 30;
    CSnapshotStatView view(&store);
    RecordingDc dc;
    view.Draw(&dc, 0, 0, 600, 300);
    const CKardo6Scheme *scheme = GetColorScheme();
    auto barOver = [&](int cover) -> std::optional<COLORREF> {
        // A class is centred on its whole millimetre.
        const int x = view.Grid().ValueToX(cover);
        for (const DcCall &c : dc.Calls(QStringLiteral("Rectangle"))) {
            if (c.args[0] <= x && x < c.args[2] && c.args[1] < c.args[3] && c.args[2] - c.args[0] < 60) {
                return c.state.pen.color;
            }
        }
        return std::nullopt;
    };
    EXPECT_EQ(barOver(15), std::optional<COLORREF>(scheme->statisticsLineColor));
    EXPECT_EQ(barOver(30), std::optional<COLORREF>(scheme->dataColor));
}

// The first draw lays the axes out; the view's ranges follow the plot
// from the second on, as in the list, which draws whenever it paints.
void DrawTwice(CLineScanView &view, RecordingDc &dc)
{
    view.Draw(&dc, 0, 0, 800, 400);
    view.Invalidate();
    dc.Clear();
    view.Draw(&dc, 0, 0, 800, 400);
}

// A line scan drawn, and a point in the middle of its plot.
struct ScanUnderTheMouse
{
    explicit ScanUnderTheMouse(int last, int displayMode = 0) : line(last), view(&line.store)
    {
        view.SetLimitToData(false);
        view.SetDisplayMode(displayMode);
        DrawTwice(view, dc);
        const CRect plot = view.Grid().PlotRect();
        x = (plot.left + plot.right) / 2;
        y = (plot.top + plot.bottom) / 2;
    }
    CoverLine line;
    CLineScanView view;
    RecordingDc dc;
    int x = 0;
    int y = 0;
};

void CoverScansPanOnlyBeyondEightPixels()
{
    ScanUnderTheMouse scan(360);
    const auto before = ViewX(scan.view);
    EXPECT_TRUE(scan.view.OnMouseDown(scan.x, scan.y));
    scan.view.OnMouseMove(scan.x + 8, scan.y + 8);
    EXPECT_EQ(ViewX(scan.view), before);
    scan.view.OnMouseMove(scan.x + 40, scan.y);
    EXPECT_NE(ViewX(scan.view), before);
    scan.view.OnMouseUp(0, 0, scan.x + 40, scan.y);
}

void LegendTitlePressIsHandledWithoutPanning()
{
    // The signal display gives the legend's rows a rectangle; its title
    // lies just above them.
    ScanUnderTheMouse scan(360, 2);
    CRect legend;
    scan.view.GetLegendRect(&legend);
    ASSERT_FALSE(legend.IsRectEmpty());
    const auto before = ViewX(scan.view);
    const int tx = legend.left + 2;
    const int ty = legend.top - 1;
    EXPECT_TRUE(scan.view.OnMouseDown(tx, ty));
    scan.view.OnMouseMove(tx - 100, ty);
    EXPECT_EQ(ViewX(scan.view), before);
    scan.view.OnMouseUp(0, 0, tx - 100, ty);
}

void ShortScansKeepTheInstrumentInView()
{
    // 50 positions are about 140 mm: under the smallest span.
    for (const int position : {100, 900}) {
        SCOPED_TRACE(position);
        CoverLine line(50);
        line.data.LiveState().lastPosition = position;
        CLineScanView view(&line.store);
        view.SetLimitToData(true);
        RecordingDc dc;
        DrawTwice(view, dc);
        const double at = position * line.data.GetPositionScale();
        const auto [from, to] = ViewX(view);
        // The usual -100..1000 mm, moved right just as far as the position
        // needs.
        const double shift = std::max(at - 1000.0, 0.0);
        EXPECT_NEAR(from, -100.0 + shift, 1e-6);
        EXPECT_NEAR(to, 1000.0 + shift, 1e-6);
    }
}

TEST(ViewDetailsTable, EachDetailIsDrawnOrHandled)
{
    GetColorScheme()->SetDark(true);
    const std::pair<const char *, std::function<void()>> rows[] = {
        {"signal view: marker line of a listed reading (flag 0x08)", SignalMarksListedReadings},
        {"signal view: lower cover limit line", SignalDrawsTheLowerCoverLimit},
        {"corrosion map: dashed grid-limit lines", CorrosionMapDashesItsGridLimits},
        {"histogram: classes below the lower cover limit in red", HistogramClassesBelowTheLowerLimitAreRed},
        {"cover scans: no pan within 8 pixels of the press", CoverScansPanOnlyBeyondEightPixels},
        {"line scan: a press on the legend title starts no pan", LegendTitlePressIsHandledWithoutPanning},
        {"cover scans: a short scan keeps the instrument's position in view", ShortScansKeepTheInstrumentInView},
    };
    for (const auto &[name, check] : rows) {
        SCOPED_TRACE(name);
        check();
    }
}

} // namespace

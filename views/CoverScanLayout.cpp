/*
 * Sets up the pan-zoom controller for the scans, either from the data (SetUpX, SetUpY) or to a
 * fresh default (Reset). TDragGate forwards pointer events but holds back small moves. On each
 * draw DrawAxes copies the controller's view into the grid parameters, lays the grid out again
 * when needed and draws it. The state kept between draws lives in caller-owned objects reached
 * through TScanAxes references.
 */
#include "views/CoverScanLayout.h"

#include "views/CoverStore.h"
#include "platform/draw/Dc.h"
#include "views/GraphGrid.h"
#include "views/Kardo6Scheme.h"
#include "views/PanZoom.h"

#include <algorithm>
#include <cmath>

namespace CoverScanLayout {

namespace {
// Millimetre limits, multiplied by fx to get display units.
constexpr double MinSpanMm = 250.0;
constexpr double MaxSpanMm = 9e9;
constexpr double LimitMm = 1000000.0;
} // namespace

double ScaleOf(const ICoverStore *store)
{
    const double s = store->PositionScale();
    // NaN, infinite, zero and negative scales all fall back to the default.
    return std::isfinite(s) && s > 0 ? s : 2.749;
}

std::int64_t FloorPosition(double v)
{
    // Only NaN compares unequal to itself.
    if (!(v == v)) {
        return 0;
    }
    // Clamping before the floor keeps the cast inside the int64 range.
    return static_cast<std::int64_t>(std::floor(std::clamp(v, -4e9, 4e9)));
}

void TDragGate::Press(CPanZoom &pz, int x, int y, bool accepted)
{
    pz.OnMouseDown(x, y);
    pressX = x;
    pressY = y;
    // The press always reaches the controller; `pressed` only decides whether later moves are
    // passed on.
    pressed = accepted;
}

void TDragGate::Move(CPanZoom &pz, int x, int y) const
{
    // Moves of 8 pixels or less on both axes are dropped, so a small jitter during a click does
    // not pan.
    if (pressed && (std::abs(x - pressX) > 8 || std::abs(y - pressY) > 8)) {
        pz.OnMouseMove(x, y);
    }
}

void TDragGate::Release(CPanZoom &pz, int x, int y)
{
    pz.OnMouseUp(x, y);
    pressed = false;
}

void SetUpX(CPanZoom &pz, double xMin, double xMax, bool limitToData, double fx, double current)
{
    pz.SetMinSpanX(MinSpanMm * fx);
    // Used only when the data spans at least the minimum width. With fx 1 and data from 0 to 400,
    // both the limits and the view become 0..400 and the maximum span becomes 400.
    if (limitToData && xMax - xMin >= MinSpanMm * fx) {
        pz.SetMaxSpanX(std::max(MinSpanMm * fx, std::min(MaxSpanMm * fx, xMax - xMin)));
        pz.SetLimitsX(xMin, xMax);
        pz.SetViewX(xMin, std::min(std::max(xMax, xMin + MinSpanMm * fx), xMin + MaxSpanMm * fx));
        return;
    }
    pz.SetMaxSpanX(MaxSpanMm * fx);
    pz.SetLimitsX(-LimitMm * fx, LimitMm * fx);
    // Otherwise the view starts at -100 (or earlier data) and ends at 1000 at least. With fx 1,
    // data 0..300 and current 1500, the view shifts to 400..1500 so the current position stays at
    // its right edge.
    double b = std::min(-100 * fx, xMin);
    double e = std::min(std::max(1000 * fx, xMax), b + MaxSpanMm * fx);
    if (current > e) {
        b += current - e;
        e = current;
    }
    pz.SetViewX(b, e);
    // The maximum span is then narrowed to this view's width.
    pz.SetMaxSpanX(e - b);
}

void SetUpY(CPanZoom &pz, double yExtent, bool limitToData, double rowSpan, int currentLine)
{
    pz.SetMinSpanY(rowSpan);
    if (limitToData) {
        pz.SetMaxSpanY(yExtent);
        pz.SetLimitsY(0, yExtent);
        pz.SetViewY(0, yExtent);
    } else {
        pz.SetMaxSpanY(62 * rowSpan);
        pz.SetLimitsY(0, 62 * rowSpan);
        pz.SetViewY(0, std::max(10, currentLine + 1) * rowSpan);
    }
}

void FitSteps(CGraphGridParams &params, Dc *dc, double rowSpan)
{
    CalcGraphLayout(params, dc);
    if (rowSpan > 0 && params.yStep > 0) {
        // Rounds the Y step up to whole rows: a row span of 100 and a step of 250 give 300.
        params.yStep = std::ceil(params.yStep / rowSpan) * rowSpan;
    }
    FitYAxisStep(params);
}

void Reset(CPanZoom &pz, double fx, double rowSpan)
{
    pz.SetMinSpanX(MinSpanMm * fx);
    pz.SetMaxSpanX(MaxSpanMm * fx);
    pz.SetLimitsX(-LimitMm * fx, LimitMm * fx);
    pz.SetViewX(-100 * fx, 1000 * fx);
    pz.SetMinSpanY(rowSpan);
    pz.SetMaxSpanY(62 * rowSpan);
    pz.SetLimitsY(0, 62 * rowSpan);
    pz.SetViewY(0, 62 * rowSpan);
    pz.SetMarginsX(0, 0);
    pz.SetMarginsY(0, 0);
    pz.SetElasticityX(0);
    pz.SetElasticityY(0);
    pz.SetInertiaX(false);
    pz.SetInertiaY(false);
    pz.SetBounceX(false);
    pz.SetBounceY(false);
}

bool DrawAxes(Dc *dc, TScanAxes a, const CRect &graph, bool force, int zoomX, int zoomY, const QString &xUnit,
              const QString &yUnit, double rowSpan, bool gridLines)
{
    const CKardo6Scheme *scheme = GetColorScheme();
    // The zoom goes in first so that the view read back below already reflects it.
    a.pz.SetZoom(zoomX, zoomY, force);
    double vx0 = 0, vx1 = 0, vy0 = 0, vy1 = 0;
    a.pz.GetViewX(&vx0, &vx1);
    a.pz.GetViewY(&vy0, &vy1);
    a.params.xMin = vx0;
    // A minimum width of 0.05 keeps each range non-empty even when the view has collapsed.
    a.params.xMax = std::max(vx1, vx0 + 0.05);
    a.params.yMin = vy0;
    a.params.yMax = std::max(vy1, vy0 + 0.05);
    bool laidOut = false;
    // A full layout runs only when the graph rectangle differs from the last one, when forced, or
    // when the scheme's grid colour differs from the one last seen.
    if (!(graph == a.previousGraph) || force || scheme->gridColor != a.gridColourSeen) {
        a.gridColourSeen = scheme->gridColor;
        a.params.rectIsPlot = false;
        a.params.topFlags = GG_AXIS_LINE;
        a.params.bottomFlags = GG_AXIS_LINE | GG_MAJOR_OUT | GG_MINOR_OUT | GG_LABELS;
        a.params.leftFlags = a.params.bottomFlags;
        a.params.rightFlags = GG_AXIS_LINE;
        a.params.hZeroFlags = GG_AXIS_LINE;
        a.params.xUnit = QStringLiteral(" ") + xUnit;
        a.params.yUnit = QStringLiteral(" ") + yUnit;
        a.params.hGridLines = gridLines;
        a.params.vGridLines = gridLines;
        a.params.gridColor = scheme->gridColor;
        a.params.outer = graph;
        FitSteps(a.params, dc, rowSpan);
        a.grid.Update(dc, a.params);
        a.grid.GetPlotRect(&a.plot);
        // The plot rectangle the grid computed goes back to the controller, while drags are
        // accepted anywhere in the whole graph.
        a.pz.SetPlotRect(a.plot.left, a.plot.top, a.plot.right, a.plot.bottom);
        a.pz.SetDragRect(graph.left, graph.top, graph.right, graph.bottom);
        a.previousGraph = graph;
        laidOut = true;
    }
    const double spanX = a.params.xMax - a.params.xMin;
    const double spanY = a.params.yMax - a.params.yMin;
    // A pure pan keeps both spans, so the steps are refitted only after a zoom changed a span.
    if (std::abs(spanX - a.spanX) > 1e-13 || std::abs(spanY - a.spanY) > 1e-13) {
        FitSteps(a.params, dc, rowSpan);
        a.spanX = spanX;
        a.spanY = spanY;
    }
    // The grid is updated on every draw because panning moves the ranges even when nothing was
    // laid out.
    a.grid.Update(dc, a.params);
    a.grid.GetPlotRect(&a.plot);
    a.grid.Draw(dc);
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    return laidOut;
}

} // namespace CoverScanLayout

/*
 * Draws one scan line of the cover store as a profile of cover or signal strength over position,
 * with a dot, a stem, a diameter and spacing labels for each peak bar in the visible range and one
 * read-out balloon per dot. Draw reads the current line and position from the store. When units
 * changed or the view is dirty, it calls SetUpRanges to rebuild the pan-zoom spans, limits and
 * view, and it lays out the grid again when the rectangle, the units or the grid colour change.
 * DrawProfile walks the visible readings, draws the curve and fills m_bars with peak bars;
 * DrawBars consumes m_bars, and Draw clears it afterwards. Mouse events only feed the drag gate,
 * which acts on the same pan-zoom object.
 */
#include "views/SignalView.h"

#include "platform/StringTable.h"
#include "platform/VectorState.h"
#include "platform/draw/Dc.h"
#include "platform/draw/FontScale.h"
#include "resources/StringIds.h"
#include "views/CoverChart.h"
#include "views/CoverScanLayout.h"
#include "views/CoverStore.h"
#include "views/Kardo6Scheme.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Turns a view coordinate into a whole number that fits the 64-bit cast in DrawProfile. NaN fails
// v == v and gives 0, and values are clamped to ±4e9 before truncation toward zero, so -3.7 gives
// -3 and 5e9 gives 4e9.
double Truncated(double v)
{
    return v == v ? std::trunc(std::clamp(v, -4e9, 4e9)) : 0.0;
}

// Fixed-point text with a set count of decimals, so Fixed(12.0, 2) gives "12.00".
QString Fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

} // namespace

CSignalView::CSignalView(ICoverStore *store) : m_store(store)
{
    // Points the base view's plot-rectangle and pan-zoom pointers at this object's own members, so
    // base-class handling works on the same grid and zoom state that Draw updates.
    m_plotRect = &m_plot;
    m_panZoom = &m_pz;
    // Grid and pan-zoom both invert Y so that they agree. ValueToY then grows with the value,
    // which is why Draw takes the minimum Y limit as the top edge and the maximum as the bottom.
    m_grid.SetYAxisInverted(true);
    m_pz.SetInvertY(true);
    ResetSettings();
}

void CSignalView::ResetSettings()
{
    // Default X view -100..1000 spans 1100 units, which lies between the minimum span of 50 and
    // the maximum of 150000 inside ±1e6. Only X gets elasticity and bounce.
    m_pz.SetMinSpanX(50);
    m_pz.SetMaxSpanX(150000);
    m_pz.SetLimitsX(-1000000, 1000000);
    m_pz.SetViewX(-100, 1000);
    m_pz.SetMarginsX(0, 0);
    m_pz.SetElasticityX(30);
    m_pz.SetInertiaX(true);
    m_pz.SetBounceX(true);
    m_pz.SetMinSpanY(50);
    // The Y maximum span of 255.0001 equals the view -0.0001..255 exactly, so Y starts fully
    // zoomed out and cannot zoom out further.
    m_pz.SetMaxSpanY(255.0001);
    m_pz.SetLimitsY(-0.0001, 255);
    m_pz.SetViewY(-0.0001, 255);
    m_pz.SetMarginsY(0, 0);
    m_pz.SetElasticityY(0);
    m_pz.SetInertiaY(true);
    m_pz.SetBounceY(false);
    // An empty previous view differs from any rectangle Draw computes, so the grid is laid out
    // again on the next Draw.
    m_view = m_previousView = CRect();
    m_previousSpanX = m_previousSpanY = 0;
    m_drag = CoverScanLayout::TDragGate{};
    m_xUnit = m_curveUnit = m_coverUnit = m_spacingUnit = QStringLiteral("mm");
    m_xFactor = m_curveFactor = m_coverFactor = m_spacingFactor = 1.0;
    m_unitsChanged = false;
    m_signalMode = false;
    m_curveShown = true;
    m_limitToData = false;
    m_dirty = false;
    // 255 only until Draw, which clamps the store's current line into 0..CoverLineCount-1.
    m_currentLine = 255;
}

void CSignalView::SetUnits(const TSignalUnits &u)
{
    // Any change sets m_unitsChanged, which makes the next Draw rebuild the ranges and relay out
    // the grid. The flag is only cleared inside Draw's layout block.
    if (u.xUnit != m_xUnit || u.xFactor != m_xFactor || u.spacingUnit != m_spacingUnit ||
        u.spacingFactor != m_spacingFactor || u.coverUnit != m_curveUnit || u.coverFactor != m_curveFactor) {
        m_unitsChanged = true;
    }
    m_xUnit = u.xUnit;
    m_xFactor = u.xFactor;
    m_coverUnit = u.coverUnit;
    m_coverFactor = u.coverFactor;
    m_spacingUnit = u.spacingUnit;
    m_spacingFactor = u.spacingFactor;
    // Signal strength has no unit and is shown at factor 100. Switching to it from another curve
    // factor also counts as a unit change. Otherwise the curve takes the cover unit and factor.
    if (u.signal) {
        m_curveUnit.clear();
        if (m_curveFactor != 100.0) {
            m_unitsChanged = true;
        }
        m_curveFactor = 100.0;
    } else {
        m_curveUnit = m_coverUnit;
        m_curveFactor = m_coverFactor;
    }
    m_signalMode = u.signal;
}

void CSignalView::SetCurveMode(int mode, bool dirty)
{
    // Values outside 0..2 are ignored. Mode 0 keeps the cover units but hides the curve, while
    // bars and balloons are still drawn.
    if (mode < 0 || mode > 2) {
        return;
    }
    m_signalMode = mode == 2;
    m_curveShown = mode != 0;
    if (m_signalMode) {
        m_curveUnit.clear();
        m_curveFactor = 100.0;
    } else {
        m_curveUnit = m_coverUnit;
        m_curveFactor = m_coverFactor;
    }
    // Assigns rather than ORs, so passing false also drops a pending redraw request.
    m_dirty = dirty;
}

int CSignalView::GetCurveMode() const
{
    // Inverse of SetCurveMode: signal mode takes precedence over the shown flag.
    return m_signalMode ? 2 : (m_curveShown ? 1 : 0);
}

void CSignalView::Invalidate()
{
    // The next Draw then calls SetUpRanges, forces the zoom and relays out the grid.
    m_dirty = true;
    m_pz.ForgetZoom();
}

bool CSignalView::OnMouseDown(int x, int y)
{
    // A press only counts as inside when it falls within m_view as set by the last Draw. The
    // return value tells whether the drag gate accepted the press.
    m_drag.Press(m_pz, x, y, m_view.PtInRect(x, y));
    return m_drag.pressed;
}

bool CSignalView::OnMouseMove(int x, int y)
{
    // Move and release always return false; only the press result is reported to the caller.
    m_drag.Move(m_pz, x, y);
    return false;
}

bool CSignalView::OnMouseUp(int, int, int x, int y)
{
    m_drag.Release(m_pz, x, y);
    return false;
}

double CSignalView::CurveValue(const TCoverReading &r) const
{
    if (m_signalMode) {
        // Signal mode scales the mean signal and rounds it to a whole number. Non-finite values
        // become 0. With factor 100, a mean of 0.437 gives 44.
        const double v = static_cast<double>(r.MeanSignal()) * m_curveFactor;
        return std::isfinite(v) ? std::round(std::clamp(v, -1e9, 1e9)) : 0.0;
    }
    // Cover is held in tenths, so a reading of 253 becomes 25.3 times the curve factor.
    return r.cover / 10.0 * m_curveFactor;
}

void CSignalView::SetUpRanges(std::int32_t first, std::int32_t last, int smallest, int largest, int lowerLimit,
                              int barDiameter, int probeMode)
{
    const double f = m_xFactor;
    const double ps = CoverScanLayout::ScaleOf(m_store);
    m_pz.SetMinSpanX(50 * f);
    // Uses the whole-range X view when the view is not limited to data or the line covers fewer
    // than three positions. The difference is taken in 64 bits so that extreme int32 positions
    // cannot overflow.
    if (!m_limitToData || static_cast<std::int64_t>(last) - first < 2) {
        m_pz.SetMaxSpanX(150000 * f);
        m_pz.SetLimitsX(-1000000 * f, 1000000 * f);
        // The view stays 1100 wide but shifts so that the current position keeps 88 units of room.
        // For p = -50 it becomes -138..962, for p = 1200 it becomes 188..1288, and otherwise it
        // stays at -100..1000.
        const double p = m_currentPosition * ps;
        if (p - 88 < -100) {
            m_pz.SetViewX((p - 88) * f, (p - 88) * f + 1100 * f);
        } else if (p + 88 > 1000) {
            m_pz.SetViewX((p + 88) * f - 1100 * f, (p + 88) * f);
        } else {
            m_pz.SetViewX(-100 * f, 1000 * f);
        }
        // The maximum span is narrowed to 1100 only after the view has been placed, so the user
        // cannot zoom out past the default width.
        m_pz.SetMaxSpanX(1100 * f);
    } else {
        // The data view runs from one position before first to at least first + 50/ps. With ps =
        // 1, first = 0 and last = 10, e = max(11, 50) = 50, giving -1..50. That span of 51 still
        // meets the minimum span of 50.
        const double e = std::max(static_cast<double>(last) + 1, 50 / ps + first);
        const double lo = (static_cast<double>(first) - 1) * ps * f;
        const double hi = e * ps * f;
        m_pz.SetMaxSpanX(hi - lo);
        m_pz.SetLimitsX(lo, hi);
        m_pz.SetViewX(lo, hi);
    }
    const double g = m_curveFactor;
    if (!m_signalMode) {
        m_pz.SetMinSpanY(25 * g);
        if (!m_limitToData || largest - smallest < 2) {
            // The top of the initial cover view depends on the probe mode: 0 gives 100, 1 or 3
            // give 185, 2 gives 160, and any other value gives the full 255.
            const double t = probeMode == 0 ? 100 : probeMode == 1 || probeMode == 3 ? 185 : probeMode == 2 ? 160 : 255;
            m_pz.SetMaxSpanY(255.0001 * g);
            m_pz.SetLimitsY(-0.0001, 255 * g);
            m_pz.SetViewY(-0.0001, g * t);
        } else {
            // Leaves room above the deeper of the limit and the largest cover, plus the bar
            // diameter, and never less than 25. For limit 20, largest 40 and diameter 16, the top
            // is 61 times g.
            const double top = std::max(std::max(lowerLimit, largest) + 5.0 + barDiameter, 25.0) * g;
            m_pz.SetMaxSpanY(top);
            m_pz.SetLimitsY(0, top);
            m_pz.SetViewY(0, top);
        }
        // In cover mode smallest only takes part in the "fewer than two values" test.
        return;
    }
    m_pz.SetMinSpanY(0.05 * g);
    // Uses the largest signal of the current line. A non-finite result counts as 0.
    double m = m_store->LargestSignal(m_currentLine);
    if (!std::isfinite(m)) {
        m = 0;
    }
    if (!m_limitToData) {
        m_pz.SetMaxSpanY(400.0001 * g);
        m_pz.SetLimitsY(-0.0001, 400 * g);
        m_pz.SetViewY(-0.0001, g * std::max(50.0, m));
        // The view is set twice: GetUnitsPerPixelY is read after the first SetViewY so that 30
        // pixels of headroom can be turned into units. With g = 100, m = 60 and a 300-pixel plot,
        // the first pass gives 20 units per pixel, h = 600, and the top becomes 100·(60 + 6 + 0.5)
        // = 6650.
        const double h = 30 * m_pz.GetUnitsPerPixelY();
        m_pz.SetViewY(-0.0001, g * std::max(50.0, m + h / g + 0.5));
    } else {
        // The same two-pass headroom is used for the data-limited range, with spans, limits and
        // view all set equal and never below 0.05·g.
        const double top = g * std::max(m, 0.05);
        m_pz.SetMaxSpanY(top);
        m_pz.SetLimitsY(0, top);
        m_pz.SetViewY(0, top);
        const double h = 30 * m_pz.GetUnitsPerPixelY();
        const double top2 = g * std::max(m + h / g + 0.5, 0.05);
        m_pz.SetMaxSpanY(top2);
        m_pz.SetLimitsY(0, top2);
        m_pz.SetViewY(0, top2);
    }
}

void CSignalView::Draw(Dc *dc, int left, int top, int right, int bottom)
{
    const CKardo6Scheme *scheme = GetColorScheme();
    // m_view is the client rectangle inset by 5 pixels. OnMouseDown tests presses against it, and
    // the grid is laid out inside it.
    m_view = CRect(left + 5, top + 5, right - 5, bottom - 5);
    m_currentLine = std::clamp(m_store->CurrentLine(), 0, CoverLineCount - 1);
    m_currentPosition = m_store->CurrentPosition();

    const CoverChart::TSavedDc saved = CoverChart::Begin(dc, CRect(left, top, right, bottom));

    std::int32_t first = 0;
    std::int32_t last = 0;
    int smallest = 255;
    int largest = 0;
    // first, last, smallest and largest are initialised before the call. The resulting smallest
    // and largest only feed SetUpRanges.
    m_store->LineRange(m_currentLine, &first, &last, &smallest, &largest);
    const TCoverViewSettings settings = m_store->Settings();
    // Lines numbered below CoverXLineCount use the X diameter setting, and the rest use the Y
    // diameter setting.
    const int barDiameter = m_currentLine < CoverXLineCount ? settings.diameterX : settings.diameterY;
    const int lowerLimit = settings.lowerLimit;

    // force must be taken before the layout block below, because that block clears m_unitsChanged.
    const bool force = m_unitsChanged || m_dirty;
    if (force) {
        SetUpRanges(first, last, smallest, largest, lowerLimit, barDiameter, settings.probeMode);
    }
    m_pz.SetZoom(GetZoomX(), GetZoomY(), force);
    m_pz.GetViewX(&m_x0, &m_x1);
    m_pz.GetViewY(&m_y0, &m_y1);
    // The upper Y limit stays fixed as the axis's far end while zooming changes the view.
    const double upper = m_pz.GetLimitMaxY();

    // The full grid layout is redone only when the rectangle, units, dirty flag or scheme grid
    // colour changed. Setting m_dirty afterwards makes the span block below run as well.
    if (!(m_view == m_previousView) || m_unitsChanged || m_dirty || scheme->gridColor != m_gridColourSeen) {
        m_gridColourSeen = scheme->gridColor;
        m_params.rectIsPlot = false;
        m_params.topFlags = 0x01;
        m_params.bottomFlags = 0x3F;
        m_params.leftFlags = 0x35;
        m_params.rightFlags = 0x01;
        m_params.hZeroFlags = 0x01;
        m_params.xUnit = QStringLiteral(" ") + m_xUnit;
        m_params.yUnit = QStringLiteral(" ") + m_curveUnit;
        m_params.xMin = m_x0;
        m_params.xMax = m_x1;
        m_params.hGridLines = true;
        m_params.vGridLines = false;
        m_params.yMin = m_y0;
        m_params.yMax = upper;
        m_params.gridColor = scheme->gridColor;
        m_params.outer = m_view;
        m_unitsChanged = false;
        CalcGraphLayout(m_params, dc);
        m_grid.Update(dc, m_params);
        m_grid.GetPlotRect(&m_plot);
        m_pz.SetPlotRect(m_plot.left, m_plot.top, m_plot.right, m_plot.bottom);
        m_pz.SetDragRect(m_view.left, m_view.top, m_view.right, m_view.bottom);
        m_previousView = m_view;
        m_dirty = true;
    }
    m_params.xMin = m_x0;
    m_params.xMax = m_x1;
    const double spanX = std::abs(m_x1 - m_x0);
    const double spanY = std::abs(m_y1 - m_y0);
    // When dirty or either span moved by more than 1e-13, the layout is calculated first for the
    // current Y span placed against the upper limit, then once more for the actual view.
    if (m_dirty || std::abs(spanX - m_previousSpanX) > 1e-13 || std::abs(spanY - m_previousSpanY) > 1e-13) {
        m_params.yMin = upper - spanY;
        m_params.yMax = upper;
        CalcGraphLayout(m_params, dc);
        m_previousSpanX = spanX;
        m_previousSpanY = spanY;
        m_grid.Update(dc, m_params);
        m_params.yMin = m_y0;
        m_params.yMax = m_y1;
        CalcGraphLayout(m_params, dc);
    } else {
        m_params.yMin = m_y0;
        m_params.yMax = m_y1;
    }
    // Runs on every Draw, so panning without a span change still moves the axis values and reads
    // back the plot rectangle.
    m_grid.Update(dc, m_params);
    m_grid.GetPlotRect(&m_plot);
    m_grid.Draw(dc);
    m_dirty = false;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextAlign(0);

    SaveClip(dc);
    // The clip is the plot inset by one pixel in device coordinates, narrowed by one more on each
    // side, with its top kept at least one pixel below 26 scaled pixels.
    CRect clip = dc->LPtoDP(CRect(m_plot.left + 1, m_plot.top + 1, m_plot.right, m_plot.bottom));
    clip.left += 1;
    clip.right -= 1;
    clip.top = std::max(clip.top, ScaledPixels(26)) + 1;
    dc->SelectClipRect(clip);

    // ytop and ybottom bound the Y limits in pixels, kept within the plot. Markers, stems and the
    // origin line all use them.
    const int ytop = std::max(m_plot.top + 1, m_grid.ValueToY(m_pz.GetLimitMinY()));
    const int ybottom = std::min(m_plot.bottom, m_grid.ValueToY(upper));
    DrawProfile(dc, first, last, barDiameter, ytop, ybottom);

    dc->SelectPen(DcPen{PS_SOLID, 3, scheme->originColor});
    dc->MoveTo(m_grid.ValueToX(0), ytop);
    dc->LineTo(m_grid.ValueToX(0), ybottom);
    // The dotted lower-limit line is drawn only in cover mode, and only when it lies strictly
    // between ytop and ybottom.
    if (!m_signalMode) {
        const int yl = m_grid.ValueToY(lowerLimit * m_curveFactor);
        if (ytop < yl && yl < ybottom) {
            dc->SelectPen(DcPen{PS_DOT, 1, scheme->statisticsLineColor});
            dc->MoveTo(m_grid.ValueToX(m_x0), yl);
            dc->LineTo(m_grid.ValueToX(m_x1), yl);
        }
    }
    DrawBars(dc, first, last, lowerLimit, ybottom);
    // m_bars only lives from DrawProfile to DrawBars within one Draw.
    m_bars.clear();
    RestoreClip(dc);

    CoverChart::End(dc, saved);
}

void CSignalView::DrawProfile(Dc *dc, std::int32_t first, std::int32_t last, int barDiameter, int ytop, int ybottom)
{
    CleanVectorState();
    const CKardo6Scheme *scheme = GetColorScheme();
    const double ps = CoverScanLayout::ScaleOf(m_store);
    const double f = m_xFactor;
    // Visible positions are taken from the view by dividing out scale and unit factor, widened by
    // half a step and clamped to the data. With ps = f = 1, view -100..1000 and data 0..500, from
    // is 0 and to is 500.
    const std::int64_t from = std::max<std::int64_t>(first, static_cast<std::int64_t>(Truncated(m_x0 / ps / f - 0.5)));
    const std::int64_t to = std::min<std::int64_t>(last, static_cast<std::int64_t>(Truncated(m_x1 / ps / f + 0.5)));
    const DcPen curvePen{PS_DOT, 1, scheme->dataColor};
    const DcPen markerPen{PS_DOT, 1, scheme->markerColor};
    const auto px = [&](std::int64_t p) { return m_grid.ValueToX(static_cast<double>(p) * ps * f); };

    std::vector<QPoint> segment;
    int gaps = 0;
    const auto flush = [&] {
        // The polyline needs at least two points and is skipped when the curve is hidden. The
        // buffer is cleared in every case.
        if (m_curveShown && segment.size() > 1) {
            dc->SelectPen(curvePen);
            dc->Polyline(segment.data(), static_cast<int>(segment.size()));
        }
        segment.clear();
    };
    // Up to three missing positions are bridged at the last row; the fourth
    // ends the segment, and further ones add nothing.
    const auto gapsUpTo = [&](std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end && i < begin + 4; ++i) {
            if (!segment.empty() && gaps < 3) {
                segment.emplace_back(px(i), segment.back().y());
                ++gaps;
            } else {
                flush();
            }
        }
    };

    m_bars.clear();
    const TCoverLineWalk walk = m_store->Walk(m_currentLine);
    // Readings are visited in position order starting at from. expected holds the next position a
    // gap-free line would have.
    auto it = FirstAtOrAfter(walk.readings, from);
    std::int64_t expected = from;
    for (; it != walk.readings.end() && it->first <= to; ++it) {
        const std::int64_t p = it->first;
        const TCoverReading &r = it->second;
        gapsUpTo(expected, p);
        expected = p + 1;
        const int x = px(p);
        const int y = m_grid.ValueToY(CurveValue(r));
        // A reading that is not a valid cover value breaks the curve but can still yield a bar and
        // a marker.
        if (IsCoverValue(r.cover)) {
            segment.emplace_back(x, y);
        } else {
            flush();
        }
        // Resetting after every reading makes the three-gap limit count only consecutive missing
        // positions.
        gaps = 0;
        if (r.barState == BarStatePeak) {
            TBar bar;
            bar.position = static_cast<std::int32_t>(p);
            bar.y = y;
            bar.cover = r.cover;
            bar.masked = (r.marks & MarkMasked) != 0;
            bar.signal = m_signalMode ? static_cast<int>(CurveValue(r)) : 0;
            // An own diameter is taken as is, but counts as own only when the bar is not masked.
            // Otherwise the lookup position moves back or forward by link before searching the
            // recorded bars.
            if (r.marks & MarkOwnDiameter) {
                bar.diameter = r.ownDiameter;
                bar.own = !bar.masked;
            } else {
                std::int64_t at = p;
                if (r.marks & MarkLinkBefore) {
                    at -= r.link;
                } else if (r.marks & MarkLinkAfter) {
                    at += r.link;
                }
                // Masked bars skip the lookup. Without a record the line's setting is used, and
                // fromRecord stays false.
                const int recorded = bar.masked ? 0 : BarDiameterNear(walk.bars, at);
                bar.diameter = recorded != 0 ? recorded : barDiameter;
                bar.fromRecord = recorded != 0;
            }
            m_bars.push_back(bar);
        }
        // Listed readings get a dotted marker across the full plotted height.
        if (r.marks & MarkListed) {
            dc->SelectPen(markerPen);
            dc->MoveTo(x, ytop);
            dc->LineTo(x, ybottom);
        }
    }
    // Handles missing positions after the last reading up to to, then draws whatever segment
    // remains.
    gapsUpTo(expected, to + 1);
    flush();
}

void CSignalView::DrawBars(Dc *dc, std::int32_t first, std::int32_t last, int lowerLimit, int ybottom)
{
    CleanVectorState();
    const CKardo6Scheme *scheme = GetColorScheme();
    const double ps = CoverScanLayout::ScaleOf(m_store);
    const double f = m_xFactor;
    dc->SetTextColor(scheme->signalTextColor);
    dc->SelectFont(scheme->CurveFont());
    // Spacings show whole numbers at factor 1 and two decimals otherwise. A spacing of 120 mm at
    // factor 1 reads "<120 mm>".
    const int spacingDecimals = m_spacingFactor == 1.0 ? 0 : 2;
    const auto spacingText = [&](double mm) {
        return QStringLiteral("<%1 %2>").arg(
            Fixed(static_cast<float>(mm) * static_cast<float>(m_spacingFactor), spacingDecimals), m_spacingUnit);
    };
    // wl is the width of a 999 label and serves as the room a gap must exceed before any spacing
    // label is drawn.
    const int wl = dc->GetTextExtent(spacingText(999)).width();
    const QSize numberSize = dc->GetTextExtent(QStringLiteral("99"));
    const int wd = numberSize.width();
    const int hd = numberSize.height();
    const int half = 1 + wd / 2;
    const int yb = m_grid.ValueToY(m_y1);
    const int labelTop = yb - ScaledPixels(30);
    const int xf = m_grid.ValueToX(first * ps * f);
    const int xl = m_grid.ValueToX(last * ps * f);
    const auto label = [&](double mm, const CRect &rect, COLORREF colour) {
        // Values of 999 or more, and NaN, are not labelled, matching the width measured for wl.
        if (!(static_cast<float>(mm) < 999.0f)) {
            return;
        }
        dc->SetTextColor(colour);
        CRect r = rect;
        dc->DrawText(spacingText(mm), &r, DT_CENTER | DT_NOPREFIX);
        dc->SetTextColor(scheme->signalTextColor);
    };

    int previousX = xf;
    for (std::size_t k = 0; k < m_bars.size(); ++k) {
        const TBar &bar = m_bars[k];
        const int x = m_grid.ValueToX(bar.position * ps * f);
        int w = 15;
        int h = 15;
        if (!m_signalMode) {
            // In cover mode the dot is the diameter scaled on both axes, so a 16 mm bar at 2
            // pixels per mm is 32 wide. Sizes under 7 become 6. In signal mode every dot is 15 ×
            // 15.
            w = m_grid.ValueToX(bar.diameter * f) - m_grid.ValueToX(0);
            h = m_grid.ValueToY(bar.diameter * m_curveFactor) - m_grid.ValueToY(0);
            w = w < 7 ? 6 : w;
            h = h < 7 ? 6 : h;
        }
        // Labels only go beside bars drawn at least 10 pixels above the bottom.
        const bool low = bar.y < ybottom - 10;
        // The first bar is measured from the data start when that start lies right of the view's
        // left edge. The last bar is measured to the data end when that end lies inside the view.
        // Every other bar is measured from the previous bar, and that needs both bars low enough.
        if (k == 0 && first > m_x0 / ps / f && x - xf > wl && low) {
            label((bar.position - static_cast<double>(first)) * ps, CRect(xf + 1, labelTop, x, yb),
                  scheme->readoutTextColor2);
        } else if (k + 1 == m_bars.size() && last < m_x1 / ps / f && xl - x > wl && low) {
            label((static_cast<double>(last) - bar.position) * ps, CRect(x + 1, labelTop, xl, yb),
                  scheme->readoutTextColor2);
        } else if (k > 0 && x - previousX > wl && low && m_bars[k - 1].y < ybottom - 10) {
            label((static_cast<double>(bar.position) - m_bars[k - 1].position) * ps,
                  CRect(previousX + 1, labelTop, x, yb), scheme->readoutTextColor1);
        }

        QString unitText;
        const int shown = m_store->FormatDiameter(bar.diameter, &unitText);
        // cover is in tenths, so it is compared with ten times the lower limit.
        const bool below = static_cast<int>(bar.cover) < lowerLimit * 10;
        COLORREF fill = scheme->accentColor3;
        // Only cover mode with a known diameter gets the limit-based colours and a diameter
        // figure. The figure is drawn above the dot for the first bar or when the gap exceeds the
        // width of "99".
        if (!m_signalMode && bar.diameter != 0 && (bar.fromRecord || bar.own)) {
            fill = below ? scheme->statisticsLineColor : scheme->accentColor4;
            if (k == 0 || wd < x - previousX) {
                dc->SetTextColor(bar.own ? scheme->changedDiameterColor : scheme->readoutTextColor3);
                CRect r(x - half, bar.y - hd - 1, x + half, bar.y - 1);
                dc->DrawText(QString::number(shown), &r, DT_CENTER | DT_NOPREFIX);
                dc->SetTextColor(scheme->signalTextColor);
            }
        } else if (!m_signalMode && below) {
            fill = scheme->statisticsLineColor;
        }
        // Masking overrides every other fill colour.
        if (bar.masked) {
            fill = scheme->accentColor5;
        }
        if (static_cast<int>(k) == highlightedBalloon) {
            dc->SelectPen(DcPen{PS_SOLID, 1, scheme->dataColor});
        } else if (bar.masked) {
            dc->SelectPen(DcPen{PS_DOT, 1, scheme->accentColor3});
        } else {
            dc->SelectPen(DcPen::Null());
        }
        dc->SelectBrush(DcBrush{fill});
        // The dot hangs from the curve point downward by h pixels, centred on the bar's x.
        const CRect dot(x - w / 2, bar.y, x + w / 2, bar.y + h);
        dc->Ellipse(dot.left, dot.top, dot.right, dot.bottom);

        CMeasBalloon balloon;
        balloon.number = static_cast<int>(k);
        // Balloon titles count bars from 1 and mark masked bars with an asterisk.
        balloon.title = QStringLiteral("%1 %2%3")
                            .arg(LoadResString(IdsRebar))
                            .arg(k + 1)
                            .arg(bar.masked ? QStringLiteral("*") : QString());
        const QString distance =
            QStringLiteral("%1: %2 %3")
                .arg(LoadResString(IdsDistance), Fixed(bar.position * ps * f, m_xFactor == 1.0 ? 0 : 2), m_xUnit);
        if (m_signalMode) {
            balloon.text = QStringLiteral("%1: %2").arg(LoadResString(IdsSignalStrength)).arg(bar.signal) +
                           QLatin1Char('\n') + distance + QLatin1Char('\n');
        } else {
            double v = bar.cover / 10.0 * m_curveFactor;
            int decimals = 1;
            if (m_curveFactor != 1.0) {
                // With a unit factor the cover is rounded up to the next 0.02, keeping a small
                // tolerance. 1.013 gives trunc(50.65 + 0.99) = 51, which becomes 1.02.
                v = std::trunc(v / 0.02 + 0.99) * 0.02;
                decimals = 2;
            }
            balloon.text = QStringLiteral("%1: %2 %3").arg(LoadResString(IdsCover), Fixed(v, decimals), m_curveUnit) +
                           QLatin1Char('\n') + distance + QLatin1Char('\n') +
                           QStringLiteral("%1: %2 %3").arg(LoadResString(IdsDiameter)).arg(shown).arg(unitText);
        }
        balloon.marker = dot;
        balloon.position = bar.position;
        balloon.line = static_cast<std::uint8_t>(m_currentLine);
        balloon.starred = bar.masked ? 1 : 0;
        // The shown diameter is clamped to 0..255 to fit the byte field.
        balloon.flag = static_cast<std::uint8_t>(std::clamp(shown, 0, 255));
        Balloons().push_back(balloon);

        // The stem runs from the bottom of the plot up to the lower edge of the dot.
        dc->SelectPen(DcPen{PS_DOT, 1, scheme->accentColor3});
        dc->MoveTo(x, ybottom);
        dc->LineTo(x, bar.y + h - 1);
        previousX = x;
    }
}

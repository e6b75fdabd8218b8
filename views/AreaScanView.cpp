#include "views/AreaScanView.h"

#include "platform/StringTable.h"
#include "platform/VectorState.h"
#include "platform/draw/Dc.h"
#include "platform/draw/FontScale.h"
#include "resources/StringIds.h"
#include "views/CoverChart.h"
#include "views/CoverClasses.h"
#include "views/CoverScanLayout.h"
#include "views/CoverScanBrushes.h"
#include "views/CoverStore.h"
#include "views/Kardo6Scheme.h"

#include <algorithm>
#include <cmath>
#include <limits>

using CoverScanLayout::FloorPosition;

namespace {
double SafeScale(const ICoverStore *store)
{
    return CoverScanLayout::ScaleOf(store);
}
} // namespace

CAreaScanView::CAreaScanView(ICoverStore *store) : m_store(store)
{
    // The base class reaches the plot rectangle and the pan-zoom state through these pointers, so
    // they must point at this view's own members.
    m_plotRect = &m_plot;
    m_panZoom = &m_pz;
    m_grid.SetYAxisInverted(true);
    m_pz.SetInvertY(true);
    // The Y step starts as one line in display units: 100 × 0.1 = 10 with the initial spacing and
    // factor.
    CoverScanLayout::Reset(m_pz, m_xFactor, m_lineSpacing * m_yFactor);
}

void CAreaScanView::SetDisplayUnits(const QString &xUnit, double xFactor, const QString &yUnit, double yFactor,
                                    const QString &coverUnit, double coverFactor, int coverDecimals)
{
    // Only a real change raises m_unitsChanged, so setting the same units again does not force an
    // axis rebuild on the next Draw.
    if (xUnit != m_xUnit || xFactor != m_xFactor || yUnit != m_yUnit || yFactor != m_yFactor ||
        coverUnit != m_coverUnit || coverFactor != m_coverFactor || coverDecimals != m_coverDecimals) {
        m_unitsChanged = true;
    }
    m_xUnit = xUnit;
    m_xFactor = xFactor;
    m_yUnit = yUnit;
    m_yFactor = yFactor;
    m_coverUnit = coverUnit;
    m_coverFactor = coverFactor;
    m_coverDecimals = coverDecimals;
}

void CAreaScanView::Invalidate()
{
    m_dirty = true;
    m_pz.ForgetZoom();
}

CAreaScanView::TExtents CAreaScanView::GetAreaExtents() const
{
    const double scale = SafeScale(m_store);
    TExtents e;
    std::int32_t first = 0;
    std::int32_t last = 0;
    m_store->LineRange(0, &first, &last);
    std::int64_t lo = first;
    std::int64_t hi = last;
    int lines = 1;
    for (int n = 1; n < CoverXLineCount; ++n) {
        m_store->LineRange(n, &first, &last);
        if (first == 0 && last == 0) {
            continue;
        }
        lo = std::min<std::int64_t>(lo, first);
        hi = std::max<std::int64_t>(hi, last);
        lines = n + 1;
    }
    const TCoverViewSettings settings = m_store->Settings();
    e.lineSpacing = std::max(settings.lineSpacing, 1);
    e.fieldSpacing = std::max(settings.fieldSpacing, 1);
    e.minPosition = lo * scale - 4.0;
    e.maxPosition = hi * scale + 4.5;
    e.yExtent = static_cast<double>(lines) * e.lineSpacing;
    return e;
}

int CAreaScanView::FieldLength(const TExtents &e) const
{
    // The result is rounded to the nearest whole position and kept in 1..1e6. A field spacing of
    // 50 at scale 0.5 gives 100 positions per field.
    const double k = std::floor(e.fieldSpacing / SafeScale(m_store) + 0.5);
    return static_cast<int>(std::clamp(k, 1.0, 1e6));
}

void CAreaScanView::GetMaxZoom(int *maxX, int *maxY) const
{
    const TExtents e = GetAreaExtents();
    // The deepest zoom still shows two fields and two lines: a span of 508.5 with field spacing 50
    // gives 5. Results are kept in 1..1e6, and a null pointer is skipped.
    const double x = std::floor((e.maxPosition - e.minPosition) / (2.0 * e.fieldSpacing));
    const double y = std::floor(e.yExtent / (2.0 * e.lineSpacing));
    if (maxX != nullptr) {
        *maxX = static_cast<int>(std::clamp(x, 1.0, 1e6));
    }
    if (maxY != nullptr) {
        *maxY = static_cast<int>(std::clamp(y, 1.0, 1e6));
    }
}

bool CAreaScanView::OnMouseDown(int x, int y)
{
    // A drag starts only when the press lies inside the graph rectangle of the last Draw.
    m_drag.Press(m_pz, x, y, m_graph.PtInRect(x, y));
    return m_drag.pressed;
}

bool CAreaScanView::OnMouseMove(int x, int y)
{
    m_drag.Move(m_pz, x, y);
    return false;
}

bool CAreaScanView::OnMouseUp(int, int, int x, int y)
{
    m_drag.Release(m_pz, x, y);
    return false;
}

void CAreaScanView::ToggleFieldMask(int x, int y)
{
    const TExtents e = GetAreaExtents();
    const double vx = m_grid.XToValue(x);
    const double vy = m_grid.YToValue(y);
    // The test is written as a negated range so that a NaN value also returns. Only the upper Y
    // bound is checked.
    if (!(vx >= e.minPosition * m_xFactor && vx <= e.maxPosition * m_xFactor) || !(vy <= e.yExtent * m_yFactor)) {
        return;
    }
    const std::int64_t k = FieldLength(e);
    std::int32_t first = 0;
    std::int32_t last = 0;
    m_store->LineRange(0, &first, &last);
    const std::int64_t o = FloorPosition(vx / (SafeScale(m_store) * m_xFactor) + 0.5) - first;
    std::int64_t start = o + first - (o % k) + 1;
    if (o < 0) {
        start -= k;
    }
    const std::int64_t end = start + k - 1;
    // Lines 62 and up run along Y: a field of this map never belongs to one.
    const int line = static_cast<int>(
        std::clamp<std::int64_t>(FloorPosition(vy / (e.lineSpacing * m_yFactor)), 0, CoverXLineCount - 1));
    const auto clip = [](std::int64_t p) {
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(p, INT32_MIN, INT32_MAX));
    };
    m_store->MarkLinkedReadings(clip(start), clip(end), line);
}

void CAreaScanView::Draw(Dc *dc, int left, int top, int right, int bottom)
{
    EnsureCoverScanBrushes();
    const CKardo6Scheme *scheme = GetColorScheme();
    // DrawLegend reads the right edge to size the legend up to the view's right border.
    m_viewRight = right;
    m_viewBottom = bottom;
    // Both are read once per Draw and passed to the axis set-up when it rebuilds.
    m_currentLine = m_store->CurrentLine();
    m_currentPosition = m_store->CurrentPosition();

    // End restores what Begin saved, so all drawing must happen between the two calls.
    const CoverChart::TSavedDc saved = CoverChart::Begin(dc, CRect(left, top, right, bottom));

    // Legend column.
    const QString title = QStringLiteral("%1 (%2):").arg(LoadResString(IdsCover), m_coverUnit);
    const int labelWidth = std::max(dc->GetTextExtent(LoadResString(IdsN)).width(),
                                    dc->GetTextExtent(QStringLiteral("XX.X-XX.X")).width());
    dc->SelectFont(scheme->LegendTitleFont());
    const int titleWidth = dc->GetTextExtent(title).width();
    // The legend column fits the wider of the title and a 32-pixel swatch area plus the widest
    // label, plus 4 scaled pixels. The graph takes the rest, less a 5-pixel margin.
    const int column = std::max(labelWidth + ScaledPixels(32), titleWidth) + ScaledPixels(4);
    m_graph = CRect(left + 5, top + 5, right - column, bottom - 5);
    dc->SelectFont(scheme->LabelFont());

    const TCoverViewSettings settings = m_store->Settings();
    const int spacing = std::max(settings.lineSpacing, 1);
    // A new line spacing in the store changes every row's height, so it forces a rebuild just as
    // Invalidate does.
    if (spacing != m_lineSpacing) {
        m_lineSpacing = spacing;
        m_dirty = true;
    }
    const bool rebuild = m_unitsChanged || m_dirty;
    if (rebuild) {
        const TExtents e = GetAreaExtents();
        CoverScanLayout::SetUpX(m_pz, e.minPosition * m_xFactor, e.maxPosition * m_xFactor, m_limitToData, m_xFactor,
                                m_currentPosition * SafeScale(m_store) * m_xFactor);
        CoverScanLayout::SetUpY(m_pz, e.yExtent * m_yFactor, m_limitToData, e.lineSpacing * m_yFactor, m_currentLine);
    }
    const CoverScanLayout::TScanAxes axes{m_grid,          m_params,         m_pz,        m_plot,
                                          m_previousGraph, m_gridColourSeen, m_seenSpanX, m_seenSpanY};
    // m_unitsChanged is cleared before DrawAxes and m_dirty after it, so one change causes a
    // single rebuild.
    m_unitsChanged = false;
    // The legend row height is measured again only when DrawAxes returns true, and is never below
    // 1 pixel.
    if (CoverScanLayout::DrawAxes(dc, axes, m_graph, rebuild, GetZoomX(), GetZoomY(), m_xUnit, m_yUnit,
                                  m_lineSpacing * m_yFactor)) {
        dc->SelectFont(scheme->LegendRowFont());
        m_legendLineHeight = std::max(dc->GetTextExtent(QStringLiteral("X")).height(), 1);
        dc->SelectFont(scheme->LabelFont());
    }
    m_dirty = false;

    // Both read m_plot and m_grid, which are handed to DrawAxes, so they run after the axes.
    DrawLegend(dc);
    DrawCells(dc);

    CoverChart::End(dc, saved);
}

void CAreaScanView::DrawLegend(Dc *dc)
{
    const CKardo6Scheme *scheme = GetColorScheme();
    const TCoverViewSettings settings = m_store->Settings();
    const CCoverClasses classes(settings.lowerLimit, settings.upperLimit, m_store->AutoScaleMax());
    m_classStep = classes.Step();
    const int h = m_legendLineHeight;
    m_legend.Set(h, QStringLiteral("%1 (%2):").arg(LoadResString(IdsCover), m_coverUnit), false);
    for (const auto &row : classes.LegendRows(m_coverFactor, m_coverDecimals)) {
        m_legend.AddEntry(TableColour(AreaScanClassBrushes, row.cls, scheme->GetPalette7Color(row.cls)),
                          scheme->GetPalette7Color(row.cls), row.label, false);
    }
    m_legend.AddEntry(SchemeNaBrush, scheme->naColor, LoadResString(IdsN), true);
    const int r = m_viewRight;
    // The legend starts right of the plot, at least halfway between the plot's right edge and the
    // graph's, nine rows above the plot's bottom. The three rectangles are the title row and the
    // swatch and label of the first entry.
    const int x = std::max(m_plot.right, (m_plot.right + m_graph.right) / 2) + ScaledPixels(2);
    const int y = m_plot.bottom - 9 * h;
    const int gap = ScaledPixels(3);
    m_legend.Draw(dc, CRect(x, y, r, y + h),
                  CRect(x, y + h + gap + h / 4, x + ScaledPixels(24), y + 2 * h + gap - h / 4),
                  CRect(x + ScaledPixels(32), y + h + gap, r, y + 2 * h + gap));
}

void CAreaScanView::DrawCells(Dc *dc)
{
    CleanVectorState();
    const CKardo6Scheme *scheme = GetColorScheme();
    const TCoverViewSettings settings = m_store->Settings();
    const CCoverClasses classes(settings.lowerLimit, settings.upperLimit, m_store->AutoScaleMax());
    const TExtents e = GetAreaExtents();
    const double scale = SafeScale(m_store);
    const double fx = m_xFactor;
    const double fy = m_yFactor;
    const double s = m_lineSpacing;
    const std::int64_t k = FieldLength(e);

    SaveClip(dc);
    // Cells are clipped to the plot in device units, one pixel in from the left and right, and
    // below a top band of at least 26 scaled pixels.
    CRect clip = dc->LPtoDP(m_plot);
    clip.left += 1;
    clip.right -= 1;
    clip.top = std::max(clip.top, ScaledPixels(26)) + 1;
    dc->SelectClipRect(clip);

    const DcPen markerPen{PS_DOT, 1, scheme->markerColor};
    const DcPen maskPen{PS_SOLID, 1, scheme->maskedOutlineColor};
    const DcBrush naBrush{SchemeNaBrush};
    dc->SelectPen(DcPen::Null());
    dc->SelectBrush(DcBrush{TableColour(AreaScanClassBrushes, 0, scheme->GetPalette7Color(0))});

    // Rows 8 pixels or taller get a 2-pixel top inset and none at the bottom; smaller rows get 1
    // pixel at each.
    const int rowHeight = m_grid.ValueToY(s * fy) - m_grid.ValueToY(0);
    const int topInset = rowHeight >= 8 ? 2 : 1;
    const int bottomInset = rowHeight >= 8 ? 0 : 1;
    // w is the pixel width of one full field, never below 2.
    int w = m_grid.ValueToX(static_cast<double>(k) * scale * fx) - m_grid.ValueToX(0);
    if (w <= 2) {
        w = 2;
    }
    const auto px = [&](std::int64_t p) { return m_grid.ValueToX(static_cast<double>(p) * scale * fx); };

    std::int32_t first0 = 0;
    std::int32_t last0 = 0;
    m_store->LineRange(0, &first0, &last0);

    double vx0 = 0, vx1 = 0, vy0 = 0, vy1 = 0;
    m_pz.GetViewX(&vx0, &vx1);
    m_pz.GetViewY(&vy0, &vy1);
    // Only lines inside the visible Y range are walked, clamped to 0..CoverXLineCount.
    const std::int64_t lineFrom = std::max<std::int64_t>(FloorPosition(vy0 / (s * fy)), 0);
    const std::int64_t lineTo = std::min<std::int64_t>(FloorPosition(vy1 / (s * fy) + 1), CoverXLineCount);
    std::vector<int> markers;
    for (std::int64_t n = lineFrom; n < lineTo; ++n) {
        const int line = static_cast<int>(n);
        std::int32_t first = 0;
        std::int32_t last = 0;
        m_store->LineRange(line, &first, &last);
        if (first == last) {
            continue;
        }
        // The window reaches one field past each side of the view, so fields cut by the view's
        // edges are walked too. It never reaches beyond the line's own range.
        const std::int64_t from = std::max<std::int64_t>(FloorPosition(vx0 / (scale * fx)) - k, first);
        const std::int64_t to = std::min<std::int64_t>(FloorPosition(vx1 / (scale * fx) + k), last);
        if (from > to) {
            continue;
        }
        const int rowTop = m_grid.ValueToY(static_cast<double>(n) * s * fy);
        const int rowBottom = m_grid.ValueToY(static_cast<double>(n + 1) * s * fy);
        markers.clear();

        // A field is (boundary - k, boundary]: the reading on a boundary
        // closes its field. Fields without a reading are not drawn.
        const auto fieldOf = [&](std::int64_t p) {
            const std::int64_t d = p - first0;
            return d >= 0 ? (d + k - 1) / k : -((-d) / k);
        };
        const TCoverLineWalk walk = m_store->Walk(line);
        auto it = FirstAtOrAfter(walk.readings, from);
        std::int64_t fieldStart = from;
        std::int64_t field = 0;
        bool open = false;
        int smallest = std::numeric_limits<int>::max();
        bool masked = false;
        int previousXl = std::numeric_limits<int>::min();
        const auto closeField = [&](std::int64_t end, bool lastOfWalk) {
            const int xl = px(fieldStart) + 1;
            const int xr = px(end);
            // The brush is the class colour of the smallest peak cover, classed as the cover
            // rounded down to a multiple of 10, or the n/a brush when the field had no cover
            // value.
            dc->SelectBrush(smallest != std::numeric_limits<int>::max()
                                ? DcBrush{TableColour(AreaScanClassBrushes, classes.ClassOf(smallest * 10u),
                                                      scheme->GetPalette7Color(0))}
                                : naBrush);
            const int cellTop = rowTop + topInset;
            const int cellBottom = rowBottom + bottomInset;
            // Fields with w above 10 and more than 3 pixels inside get a 1-pixel gap and, when
            // masked, the cross. Any other field is drawn w pixels wide when w is at most 10 and
            // more readings follow, otherwise at least 2 pixels. Such a field starts 2 pixels left
            // after a gap wider than w, else 1.
            if (w > 10 && xr - xl > 3) {
                dc->Rectangle(xl, cellTop, xr - 1, cellBottom);
                if (masked) {
                    dc->SelectPen(maskPen);
                    dc->MoveTo(xl + 1, rowTop + 2);
                    dc->LineTo(xr - 3, rowBottom - 1);
                    dc->MoveTo(xr - 4, rowTop + 2);
                    dc->LineTo(xl + 1, rowBottom - 1);
                    dc->SelectPen(DcPen::Null());
                }
            } else {
                const int r = w <= 10 && !lastOfWalk ? xl + w : std::max(xr, xl + 2);
                const int l = previousXl != std::numeric_limits<int>::min() && xl - previousXl > w ? xl - 2 : xl - 1;
                dc->Rectangle(l, cellTop, r, cellBottom);
            }
            previousXl = xl;
            open = false;
            smallest = std::numeric_limits<int>::max();
            masked = false;
        };
        for (; it != walk.readings.end() && it->first <= to; ++it) {
            const std::int64_t p = it->first;
            const TCoverReading &r = it->second;
            const std::int64_t f = fieldOf(p);
            // A reading in another field first closes the open one at that field's upper boundary,
            // first0 + field × k.
            if (open && f != field) {
                closeField(first0 + field * k, false);
            }
            if (!open) {
                field = f;
                open = true;
                // A new field starts at its lower boundary, or at the end of the last closed field
                // if that is later; the first field cannot start before from.
                fieldStart = std::max(fieldStart, first0 + (f - 1) * k);
            }
            // Only peak readings count. A masked peak marks the field for the cross, and an
            // unmasked peak with a cover value can lower smallest.
            if (r.barState == BarStatePeak) {
                if (r.marks & MarkMasked) {
                    masked = true;
                } else if (IsCoverValue(r.cover)) {
                    smallest = std::min<int>(smallest, r.cover / 10);
                }
            }
            // Listed readings become dotted lines, drawn after the row's cells so they lie on top.
            if (r.marks & MarkListed) {
                markers.push_back(px(p));
            }
            const bool boundary = (p - first0) % k == 0;
            const bool lastOfWalk = std::next(it) == walk.readings.end() || std::next(it)->first > to;
            // A reading on a boundary closes its field at its own position, and so does the last
            // reading in the window, using the last-of-walk width rule.
            if (boundary || lastOfWalk) {
                closeField(p, lastOfWalk);
                fieldStart = p;
            }
        }
        dc->SelectPen(markerPen);
        for (const int x : markers) {
            dc->MoveTo(x, rowTop + 1);
            dc->LineTo(x, rowBottom);
        }
        dc->SelectPen(DcPen::Null());
    }

    // Origin line.
    dc->SelectPen(DcPen{PS_SOLID, 3, scheme->originColor});
    // The origin line at position 0 is 3 pixels wide, spans the Y limits and is kept inside the
    // plot.
    const int x0 = m_grid.ValueToX(0);
    dc->MoveTo(x0, std::max(m_plot.top + 1, m_grid.ValueToY(m_pz.GetLimitMinY())));
    dc->LineTo(x0, std::min(m_plot.bottom, m_grid.ValueToY(m_pz.GetLimitMaxY())));
    RestoreClip(dc);
}

/*
 * Draws the potential readings of a corrosion series as a map of cells. Each line is a row and
 * each position along it a column, and each cell is coloured by its class. A legend, axes in
 * metres or feet, comment texts, a zero line and optional grid limits complete the map. The
 * pan-zoom controller `m_pz` holds the visible ranges. Draw reads the store's settings, resets the
 * controller's extents when the layout is dirty, lays out `m_grid`, and then draws the legend, the
 * clipped cells and texts, and the limits in that order. The mouse handlers feed `m_pz`.
 * CellAtPoint and PointOfCell convert between pixels and readings through the same grid, so they
 * give meaningful results only after a Draw has laid it out.
 */
#include "views/CorrosionAreaScan.h"

#include "data/CorrosionData.h"
#include "platform/StringTable.h"
#include "platform/VectorState.h"
#include "platform/draw/Dc.h"
#include "platform/draw/FontScale.h"
#include "platform/draw/DrawLine.h"
#include "resources/StringIds.h"
#include "views/Kardo6Scheme.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr int LineLimit = CCorrosionData::LineCount;
constexpr double FeetPerMetre = 3.2808398950131235;

// Truncation that stays defined for any double: NaN gives 0.
int Whole(double v)
{
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<int>(std::clamp(v, -2e9, 2e9));
}

// Same as Whole, but for 64-bit pixel and position arithmetic; the bounds of ±4e18 keep the cast
// defined.
long long WholeLong(double v)
{
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<long long>(std::clamp(v, -4e18, 4e18));
}

COLORREF Scaled(COLORREF c, double factor)
{
    // Multiplies each channel, so a factor below 1 darkens the colour. For example, 0.25 turns 200
    // into 50.
    return RGB(static_cast<unsigned>(GetRValue(c) * factor), static_cast<unsigned>(GetGValue(c) * factor),
               static_cast<unsigned>(GetBValue(c) * factor));
}

QString Distance(double mm, bool metric, int decimals, const QString &unit)
{
    // Values count in millimetres. For example, 2500 gives 2.50 m, or 8.20 ft when not metric.
    const double v = metric ? mm / 1000.0 : mm / 1000.0 * FeetPerMetre;
    return QString::asprintf("%2.*f %s", decimals, v, unit.toUtf8().constData());
}

} // namespace

double CorrosionAreaScan::UsableSpacing(double spacing)
{
    return UsableGridSpacing(spacing);
}

CorrosionAreaScan::CorrosionAreaScan(CCorrosionData *store) : m_store(store)
{
    m_plotRect = &m_plot;
    m_panZoom = &m_pz;
    m_grid.SetDelegate(this);
    // Rows run downwards unless the store is a KR3500, and a null store counts as not one. The
    // grid and the controller receive the same flag, so the pixels they map to agree.
    m_yInverted = m_store == nullptr || !m_store->IsKR3500();
    m_grid.SetYAxisInverted(m_yInverted);
    m_pz.SetInvertY(m_yInverted);
    ResetView();
}

CorrosionColouring CorrosionAreaScan::Colouring() const
{
    if (!m_classified) {
        return CorrosionColouring::Continuous;
    }
    return m_fixedLimits ? CorrosionColouring::ChippingAstm : CorrosionColouring::Chipping;
}

void CorrosionAreaScan::ResetView()
{
    m_legendLineHeight = 20;
    m_rowHeight = 100;
    // Emptying `m_lastMapArea` makes the next Draw see a changed map area and lay the axes out
    // again.
    m_mapArea = m_lastMapArea = m_plot = CRect();
    m_pressed = m_dirty = m_layoutDirty = false;

    m_pz.SetMinSpanX(250);
    m_pz.SetMaxSpanX(9e9);
    m_pz.SetLimitsX(-1000000, 1000000);
    // These ranges are only a starting point: the first Draw marks the layout dirty and
    // SetPanZoomExtents replaces them.
    m_pz.SetViewX(-100, 1000);
    m_pz.SetMarginsX(0, 0);
    m_pz.SetElasticityX(0);
    m_pz.SetInertiaX(false);
    m_pz.SetBounceX(false);

    m_pz.SetMinSpanY(100);
    m_pz.SetMaxSpanY(1000000);
    m_pz.SetLimitsY(0, 1000000);
    m_pz.SetViewY(0, 1000000);
    m_pz.SetMarginsY(0, 0);
    m_pz.SetElasticityY(0);
    m_pz.SetInertiaY(false);
    m_pz.SetBounceY(false);
}

void CorrosionAreaScan::Invalidate()
{
    m_layoutDirty = true;
    // Together with `m_layoutDirty`, this resets the controller's zoom and makes the next Draw
    // rebuild the extents from the data.
    m_pz.SetZoom(1, 1, false);
}

CorrosionAreaScan::Extents CorrosionAreaScan::DataExtents() const
{
    Extents e;
    if (m_store == nullptr) {
        return e;
    }
    // Lines past the last one that holds readings count with 0 and 0, as
    // the extents start.
    int lastLine = -1;
    m_store->GetLastLine(&lastLine);
    // Lines past LineLimit - 1 are never asked for, whatever GetLastLine reports.
    for (int line = 0; line <= std::min(lastLine, LineLimit - 1); ++line) {
        int first = 0;
        int last = 0;
        if (m_store->GetLineRange(&first, &last, nullptr, nullptr, line)) {
            // `lines` ends one past the highest line that has a range.
            e.lines = line + 1;
        }
        // A line that does not exist counts with 0 and 0.
        e.first = std::min(e.first, first);
        e.last = std::max(e.last, last);
    }
    return e;
}

void CorrosionAreaScan::GetMaxZoom(int *maxX, int *maxY) const
{
    const Extents e = DataExtents();
    double gx = 1;
    double gy = 1;
    if (m_store != nullptr) {
        m_store->GetGridSpacing(&gx, &gy);
    }
    gx = UsableSpacing(gx);
    gy = UsableSpacing(gy);
    const double sxi = std::trunc(gx);
    const double syi = std::trunc(gy);
    const double xa = e.first * gx;
    const double xb = e.last * gx + 0.5;
    const double ym = e.lines * gy;
    if (maxX != nullptr) {
        *maxX = std::max(1, Whole((xb - xa) / (2 * sxi)));
    }
    if (maxY != nullptr) {
        *maxY = std::max(1, Whole(ym / (2 * syi)));
    }
}

void CorrosionAreaScan::SetPanZoomExtents(int rowHeight)
{
    const Extents e = DataExtents();
    double gx = 1;
    double gy = 1;
    // The store is used unchecked. The only caller, Draw, has already returned on a null store.
    m_store->GetGridSpacing(&gx, &gy);
    gx = UsableSpacing(gx);
    gy = UsableSpacing(gy);
    const double spacingX = UsableSpacing(m_settings.gridSpacingX);
    const double xa = e.first * gx;
    // One grid spacing more on the right leaves room for the cell at the last position.
    const double xb = e.last * gx + 0.5 + spacingX;

    m_pz.SetMinSpanX(250);
    // The view is limited to the data only when the data spans at least the 250 of the minimum
    // span. Otherwise the wide fixed range is used.
    if (m_limitToData && xb - xa >= 250) {
        m_pz.SetMaxSpanX(std::min(xb - xa, 9e9));
        m_pz.SetLimitsX(xa, xb);
        m_pz.SetViewX(xa, std::min(std::max(xb, xa + 250), xa + 9e9));
    } else {
        m_pz.SetMaxSpanX(9e9);
        m_pz.SetLimitsX(-1000000, 1000000);
        double hi = std::max(1000.0, xb);
        double lo = std::min(-100.0, xa);
        hi = std::min(hi, lo + 9e9);
        // The store counts its current position in grid steps.
        int position = 0;
        m_store->GetCurrentPosition(nullptr, nullptr, &position, nullptr, nullptr);
        // Slides the window so the current position has 100 units of room on the side it would
        // leave. For example, with hi 1000, position 120 and a spacing of 10, c is 1200, the shift
        // is 300, and the window becomes 200..1300.
        const double c = position * spacingX;
        if (c + 100 > hi) {
            const double d = c + 100 - hi;
            lo += d;
            hi += d;
        } else if (c - 100 < lo) {
            const double d = lo - c + 100;
            lo -= d;
            hi -= d;
        }
        m_pz.SetViewX(lo, hi);
        // The maximum span is pinned to this window, so zooming out cannot go wider than it.
        m_pz.SetMaxSpanX(hi - lo);
    }

    m_pz.SetMinSpanY(rowHeight);
    if (m_limitToData) {
        const double m = e.lines * gy;
        m_pz.SetMaxSpanY(m);
        m_pz.SetLimitsY(0, m);
        m_pz.SetViewY(0, m);
    } else {
        // The y range covers LineLimit rows. The view shows at least 10 rows, or enough rows to
        // reach the current line: the highest current line for probe type 2, the lowest otherwise.
        const double m = double(rowHeight) * LineLimit;
        m_pz.SetMaxSpanY(m);
        m_pz.SetLimitsY(0, m);
        const int n = (m_settings.probeType == 2 ? m_store->GetMaxCurrentLine() : m_store->GetMinCurrentLine()) + 1;
        m_pz.SetViewY(0, double(std::max(n, 10)) * rowHeight);
    }
}

void CorrosionAreaScan::SetTickSteps(double sx)
{
    double x1 = 0;
    double x2 = 0;
    m_pz.GetViewX(&x1, &x2);
    // The step doubles once the view holds more than 20 spacings. For example, a spacing of 10 in
    // a view 1100 wide gives a step of 20.
    m_params.xStep = 20 * sx < x2 - x1 ? 2 * sx : sx;
    // A fine spacing in a wide view would put ticks closer than the pixels
    // can show: take whole multiples of the step, at least 4 pixels apart.
    const double most = std::max(1.0, m_params.outer.Width() / 4.0);
    if ((x2 - x1) / m_params.xStep > most) {
        // For example, a 400-pixel area allows 100 ticks. A view 1e6 wide with a step of 20 would
        // hold 50000, so the step is multiplied by 500 to 10000.
        m_params.xStep *= std::ceil((x2 - x1) / m_params.xStep / most);
    }
    // The y step is rounded up to whole rows: 150 with rows of 100 becomes 200. A step that is
    // zero or NaN becomes one row.
    m_params.yStep = std::ceil(m_params.yStep / m_rowHeight) * m_rowHeight;
    if (!(m_params.yStep > 0)) {
        m_params.yStep = m_rowHeight;
    }
}

void CorrosionAreaScan::Draw(Dc *dc, int left, int top, int right, int bottom)
{
    if (dc == nullptr || m_store == nullptr) {
        return;
    }
    const CKardo6Scheme *scheme = GetColorScheme();
    // 1. Background with a frame.
    const DcFont oldFont = dc->SelectFont(scheme->LabelFont());
    const COLORREF oldText = dc->SetTextColor(scheme->textColor);
    const DcPen oldPen = dc->SelectPen(DcPen{PS_SOLID, 1, scheme->textColor});
    const DcBrush oldBrush = dc->SelectBrush(DcBrush{scheme->backgroundColor});
    dc->Rectangle(left, top, right, bottom);

    // 2., 3. Legend column and map area.
    const QString title = QStringLiteral("%1 (%2):").arg(LoadResString(IdsPotential), QStringLiteral("mV"));
    // The legend column is as wide as its widest text plus 32 scaled pixels for the swatch, and at
    // least as wide as the title.
    int legendWidth = std::max(dc->MeasureText(scheme->LabelFont(), LoadResString(IdsN)).width(),
                               dc->MeasureText(scheme->LabelFont(), QStringLiteral(">= -XXXXXmV")).width()) +
                      ScaledPixels(32);
    legendWidth = std::max(legendWidth, dc->MeasureText(scheme->LegendTitleFont(), title).width());
    m_mapArea = CRect(left + 5, top + 5, right - legendWidth - ScaledPixels(8), bottom - 5);

    // 4. Settings.
    m_store->GetSettings(&m_settings);
    // A change between metric and feet forces a full layout, because the unit strings are set only
    // there.
    if (m_settings.metric != m_lastMetric) {
        m_dirty = true;
    }
    m_lastMetric = m_settings.metric;
    const double sx = std::trunc(UsableSpacing(m_settings.gridSpacingX));
    const int rowHeight = static_cast<int>(UsableSpacing(m_settings.gridSpacingY));
    if (rowHeight != m_rowHeight) {
        m_layoutDirty = true;
        m_rowHeight = rowHeight;
    }

    // 5. Colour classes.
    const CCorrosionClasses classes(m_settings, Colouring());

    // 6., 7. Visible ranges.
    const bool full = m_dirty || m_layoutDirty;
    if (full) {
        SetPanZoomExtents(m_rowHeight);
    }
    m_pz.SetZoom(GetZoomX(), GetZoomY(), full);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    m_pz.GetViewX(&x1, &x2);
    m_pz.GetViewY(&y1, &y2);
    m_params.xMin = x1;
    // Keeps every span at least 0.05, so the grid is never given an empty range.
    m_params.xMax = std::max(x2, x1 + 0.05);
    m_params.yMin = y1;
    m_params.yMax = std::max(y2, y1 + 0.05);
    // Wide views write their labels with 1 decimal, narrower ones with 2 (see Distance).
    m_xWide = x2 - x1 >= 5000;
    m_yWide = y2 - y1 >= 500;

    // 8. Axis layout.
    if (!(m_mapArea == m_lastMapArea) || full || scheme->gridColor != m_lastGridColour) {
        m_lastGridColour = scheme->gridColor;
        m_xUnit = m_yUnit = m_settings.metric ? QStringLiteral("m") : QStringLiteral("ft");
        m_params.outer = m_mapArea;
        m_params.rectIsPlot = false;
        m_params.topFlags = 0x01;
        m_params.bottomFlags = 0xA9;
        m_params.leftFlags = 0xB1;
        m_params.rightFlags = 0x01;
        m_params.hZeroFlags = 0x01;
        m_params.hGridLines = m_params.vGridLines = true;
        m_params.gridColor = scheme->gridColor;
        m_dirty = false;
        CalcGraphLayout(m_params, dc);
        SetTickSteps(sx);
        m_grid.Update(dc, m_params);
        m_plot = m_grid.PlotRect();
        // The controller maps drags through the plot rectangle but accepts them anywhere in the
        // map area.
        m_pz.SetPlotRect(m_plot.left, m_plot.top, m_plot.right, m_plot.bottom);
        m_pz.SetDragRect(m_mapArea.left, m_mapArea.top, m_mapArea.right, m_mapArea.bottom);
        m_lastMapArea = m_mapArea;
        m_legendLineHeight = dc->MeasureText(scheme->LegendRowFont(), QStringLiteral("X")).height();
    }
    // 9. Tick layout when a span changed.
    if (std::abs(std::abs(x2 - x1) - m_lastXSpan) > 1e-13 || std::abs(std::abs(y2 - y1) - m_lastYSpan) > 1e-13) {
        CalcGraphLayout(m_params, dc);
        SetTickSteps(sx);
        FitYAxisStep(m_params);
        m_lastXSpan = std::abs(x2 - x1);
        m_lastYSpan = std::abs(y2 - y1);
    }
    // 10. Axes.
    m_grid.Update(dc, m_params);
    m_plot = m_grid.PlotRect();
    m_grid.Draw(dc);
    m_layoutDirty = false;
    dc->SetBkMode(TRANSPARENT);
    dc->SetTextAlign(TA_LEFT | TA_TOP);

    // 11. Legend.
    DrawLegend(dc, classes, right);

    // 12. Clip to the plot.
    ClipToPlot(dc, m_plot);

    // 13., 14. Cells, then their texts and the comments.
    dc->SelectPen(DcPen::Null());
    // DrawCells fills the label and comment rectangles that DrawTexts then writes, so the two must
    // run in this order.
    DrawCells(dc, classes, sx);
    DrawTexts(dc);

    // 15., 16. Zero line and grid limits.
    DrawLimits(dc);

    // 17.
    RestoreClip(dc);
    dc->SelectPen(oldPen);
    dc->SelectBrush(oldBrush);
    dc->SelectFont(oldFont);
    dc->SetTextColor(oldText);
}

void CorrosionAreaScan::DrawLegend(Dc *dc, const CCorrosionClasses &classes, int right)
{
    const int h = m_legendLineHeight;
    // The legend starts halfway between the plot's right edge and the map area's right edge, never
    // left of the plot, plus 4 scaled pixels.
    const int x = std::max(Whole((m_plot.right + m_mapArea.right) * 0.5), m_plot.right) + ScaledPixels(4);
    // The legend's top lies 11 legend rows above the plot's bottom.
    const int y0 = m_plot.bottom - 11 * h;
    const int gap = ScaledPixels(3);
    const CRect title(x, y0, right, y0 + h);
    const CRect swatch(x, y0 + h + h / 4 + gap, x + ScaledPixels(24), y0 + 2 * h + gap - h / 4);
    const CRect label(x + ScaledPixels(32), y0 + h + gap, right, y0 + 2 * h + gap);
    m_legend.Set(h, QStringLiteral("%1 (%2):").arg(LoadResString(IdsPotential), QStringLiteral("mV")), false);
    const QStringList labels = classes.LegendLabels();
    const std::vector<int> rows = classes.LegendClasses();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const COLORREF c = classes.Colour(rows[i]);
        // The last entry is flagged by `i + 1 == rows.size()`.
        m_legend.AddEntry(c, c, labels[static_cast<qsizetype>(i)], i + 1 == rows.size());
    }
    m_legend.Draw(dc, title, swatch, label);
}

void CorrosionAreaScan::DrawCells(Dc *dc, const CCorrosionClasses &classes, double sx)
{
    CleanVectorState();
    m_commentRects.clear();
    m_labels.clear();
    const bool kr3500 = m_store->IsKR3500();
    const DcBrush oldBrush = dc->GetBrush();

    // `x0` is the pixel of position 0, `w` the width of one position in pixels (possibly
    // fractional), and `wr` that width rounded.
    const double x0 = m_grid.ValueToXd(0);
    const double w = m_grid.ValueToXd(sx) - x0;
    const int wr = Whole(w + 0.5);
    int q = m_grid.ValueToX(std::trunc(sx / 3.33784375 + 0.5) * 3.33784375) - m_grid.ValueToX(0);
    // `q` decides below whether cells are drawn in the overlapping narrow way. A value under 3
    // becomes 2.
    if (q < 3) {
        q = 2;
    }
    const double rowH = m_rowHeight;
    // The pixel height of one row; its sign depends on the y inversion.
    const int r = m_grid.ValueToY(rowH) - m_grid.ValueToY(0);

    // A cell shows its label only when it is taller and wider than this sample text.
    const QSize probe = dc->MeasureText(GetColorScheme()->LabelFont(), QStringLiteral("-888"));
    const int tw = probe.width() + 4;
    const int th = probe.height() + 2;

    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    m_pz.GetViewX(&x1, &x2);
    m_pz.GetViewY(&y1, &y2);
    // Only the lines the view touches are walked. The extra 1 includes a partly visible last row,
    // and LineLimit bounds the walk.
    const int firstLine = std::max(0, Whole(y1 / rowH));
    const int endLine = std::min(LineLimit, Whole(y2 / rowH + 1));
    // One position more on each side, so cells cut by the view's edges are still drawn.
    const long long viewFirst = WholeLong(std::floor(x1 / sx)) - 1;
    const long long viewLast = WholeLong(x2 / sx + 1);
    // Many positions to a pixel: a run of empty positions needs only one in
    // each pixel column.
    const long long emptyStride = w > 0 && w < 1 ? std::max(1LL, WholeLong(1.0 / w)) : 1;

    // Starting at INT_MIN makes the first cell of the map count as following a gap, so it is
    // widened to the left.
    long long previousE0 = INT_MIN;
    for (int line = firstLine; line < endLine; ++line) {
        int a = 0;
        int b = 0;
        if (!m_store->GetLineRange(&a, &b, nullptr, nullptr, line)) {
            continue;
        }
        const long long from = std::max<long long>(a, viewFirst);
        const long long to = std::min<long long>(b, viewLast);
        if (from > to) {
            continue;
        }
        const int yA = m_grid.ValueToY(line * rowH);
        const int yB = m_grid.ValueToY((line + 1) * rowH);
        int top = 0, bottom = 0, height = 0;
        // Rows of at least 8 pixels keep a 2-pixel gap at their top. Smaller rows are drawn
        // without the gap so they stay visible.
        if (m_yInverted) {
            top = r >= 8 ? yA + 2 : yA + 1;
            bottom = r >= 8 ? yB : yB + 1;
            height = r >= 8 ? r - 2 : r;
        } else {
            top = yB - 1;
            bottom = yA - 1;
            height = yA - yB;
        }
        const int bandTop = std::max(top, m_plot.top);
        const int bandBottom = std::min(bottom, m_plot.bottom);
        const bool show = height > th && wr > tw;

        int walkPos = static_cast<int>(from);
        // The walk starts at the first visible position. The first reading is fetched before Lock,
        // and the rest inside the lock with the Unlocked call; Unlock comes before
        // EndListedReadings.
        if (!m_store->BeginListedReadings(&walkPos, line)) {
            continue;
        }
        TCorrosionReading *walk = m_store->GetNextListedReading(&walkPos);
        m_store->Lock();
        for (long long p = from; p <= to;) {
            // Advances the walk until it reaches or passes position p; `reading` is set only on an
            // exact match.
            while (walk != nullptr && walkPos < p) {
                walk = m_store->GetNextListedReadingUnlocked(&walkPos);
            }
            TCorrosionReading *reading = walk != nullptr && walkPos == p ? walk : nullptr;
            if (reading != nullptr && reading->IsExcluded()) {
                reading = nullptr;
            }
            const TCorrosionCellStyle style = CorrosionCellStyle(reading, classes, kr3500);
            if (style.kind == CorrosionCellKind::Hidden) {
                // Nothing to draw up to the next reading.
                p = walk == nullptr ? to + 1 : std::max<long long>(walkPos, p + 1);
                continue;
            }
            // Left and right pixel edges of position p. For example, with w = 10 and x0 = 100,
            // position 3 gives e0 = 131 and e4 = 140.
            const long long e0 = WholeLong(double(p) * w + x0 + 1.5);
            const long long e4 = WholeLong(double(p + 1) * w + x0 + 0.5);
            COLORREF c = style.colour;
            if (reading != nullptr) {
                const bool selected = IsSelected(line, static_cast<int>(p));
                if (selected) {
                    // A selected cell is darkened to a quarter of its colour. A commented cell
                    // that is not selected is darkened to 60 percent.
                    c = Scaled(c, 0.25);
                }
                if (reading->commentId != 0) {
                    if (!selected) {
                        c = Scaled(c, 0.6);
                    }
                    const int l = static_cast<int>(std::clamp<long long>(e0, INT_MIN / 2, INT_MAX / 2));
                    m_commentRects.emplace(reading->commentId, CRect(l, top, l + wr, top + height));
                }
            }
            dc->SelectBrush(DcBrush{c});
            const auto clampX = [this](long long v) {
                return static_cast<int>(std::clamp<long long>(v, m_plot.left, m_plot.right));
            };
            // In narrow mode the rectangles overlap, so no gaps appear between cells. A cell after
            // a jump larger than q widens 2 pixels to the left, and except at the line's last
            // position it reaches q pixels to the right.
            if (q <= 10 || e4 - e0 <= 3) {
                const long long l = e0 - previousE0 > q ? e0 - 2 : e0 - 1;
                const long long rr = p == b || q > 10 ? std::max(e0 + 2, e4) : e0 + q;
                dc->Rectangle(clampX(l), bandTop, clampX(rr) + 1, bandBottom + 1);
            } else {
                dc->Rectangle(clampX(e0), bandTop, clampX(e4 - 1) + 1, bandBottom + 1);
                if (style.labelled) {
                    const int l = static_cast<int>(std::clamp<long long>(e0, INT_MIN / 2, INT_MAX / 2));
                    // Labels are kept only for wide cells. Whether they are shown was decided once
                    // per row.
                    m_labels.push_back(CellLabel{CRect(l, top, l + wr, top + height), style, show});
                }
            }
            previousE0 = e0;
            long long stepTo = p + 1;
            if (reading == nullptr) {
                // A run of empty positions advances by the stride, but never past the next
                // reading.
                stepTo = p + emptyStride;
                if (walk != nullptr && walkPos > p) {
                    stepTo = std::min<long long>(stepTo, walkPos);
                }
            }
            p = stepTo;
        }
        m_store->Unlock();
        m_store->EndListedReadings();
    }
    dc->SelectBrush(oldBrush);
}

void CorrosionAreaScan::DrawTexts(Dc *dc)
{
    dc->SetTextColor(0x000000);
    dc->SelectFont(GetColorScheme()->LabelFont());
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    for (CellLabel &label : m_labels) {
        if (label.show) {
            dc->DrawText(label.style.Text(), &label.rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    if (m_commentRects.empty()) {
        return;
    }
    // Black on white, whatever the look, so a comment reads on any cell.
    dc->SetBkMode(OPAQUE);
    const COLORREF oldBk = dc->SetBkColor(0xFFFFFF);
    for (const auto &[number, cell] : m_commentRects) {
        const QString text = m_store->GetCommentText(number);
        // Each comment box starts at its cell's top-left corner and is sized to its text.
        const QSize size = dc->MeasureText(dc->GetFont(), text);
        CRect rect(cell.left, cell.top, cell.left + size.width(), cell.top + size.height());
        dc->DrawText(text, &rect, DT_CENTER | DT_VCENTER);
    }
    dc->SetBkColor(oldBk);
    dc->SetBkMode(TRANSPARENT);
}

void CorrosionAreaScan::DrawLimits(Dc *dc)
{
    const CKardo6Scheme *scheme = GetColorScheme();
    // The zero line spans the controller's y limits, kept inside the plot.
    const int ya = std::max(m_plot.top + 1, m_grid.ValueToY(m_pz.GetLimitMinY()));
    const int yb = std::min(m_plot.bottom, m_grid.ValueToY(m_pz.GetLimitMaxY()));
    const int zeroX = m_grid.ValueToX(0);
    DrawLine(dc, zeroX, ya, zeroX, yb, 3, scheme->originColor);
    if (!m_settings.gridLimitsOn) {
        return;
    }
    const DcPen old = dc->SelectPen(DcPen{PS_DASH, 1, scheme->limitLineColor});
    // The settings' limit is multiplied by 1000 into the axes' units, the millimetres that
    // Distance divides back.
    const double limitX = m_settings.gridLimitX * 1000;
    for (const double x : {limitX, -limitX}) {
        const int px = m_grid.ValueToX(x);
        dc->MoveTo(px, ya);
        dc->LineTo(px, yb);
    }
    const int py = m_grid.ValueToY(m_settings.gridLimitY * 1000);
    dc->MoveTo(m_plot.left, py);
    dc->LineTo(m_plot.right, py);
    dc->SelectPen(old);
}

bool CorrosionAreaScan::OnMouseDown(int x, int y)
{
    m_pz.OnMouseDown(x, y);
    m_pressX = x;
    m_pressY = y;
    // The controller sees every press, but only a press inside the map area starts a drag.
    m_pressed = m_mapArea.PtInRect(x, y);
    return m_pressed;
}

bool CorrosionAreaScan::OnMouseMove(int x, int y)
{
    // Movements of 8 pixels or less in both directions are not passed on, so a click does not pan
    // the map.
    if (m_pressed && (std::abs(x - m_pressX) > 8 || std::abs(y - m_pressY) > 8)) {
        m_pz.OnMouseMove(x, y);
    }
    return false;
}

bool CorrosionAreaScan::OnMouseUp(int, int, int x, int y)
{
    m_pz.OnMouseUp(x, y);
    m_pressed = false;
    return false;
}

bool CorrosionAreaScan::CopyPlotToBitmap(Dc *dc, QImage *out, int, int yOffset)
{
    if (dc == nullptr || out == nullptr) {
        return false;
    }
    CRect source = m_plot;
    source.OffsetRect(0, yOffset);
    QImage copy = dc->CopyImage(source);
    if (copy.isNull()) {
        return false;
    }
    *out = std::move(copy);
    return true;
}

bool CorrosionAreaScan::CellAtPoint(int x, int y, TReadingHit *hit)
{
    if (hit == nullptr) {
        return false;
    }
    *hit = TReadingHit{x, y, -1, -1, 0, nullptr};
    if (m_store == nullptr) {
        return false;
    }
    const double X = m_grid.XToValue(x);
    const double Y = m_grid.YToValue(y);
    m_store->GetSettings(&m_settings);
    const double px = X / UsableSpacing(m_settings.gridSpacingX);
    const double py = std::floor(Y / UsableSpacing(m_settings.gridSpacingY));
    if (!(std::abs(px) < 2e9)) {
        return false;
    }
    // Truncation moves negative values one position further down. For example, X = -5 with a
    // spacing of 10 gives px = -0.5, so the position is 0 - 1 = -1.
    const int position = static_cast<int>(px) - (X < 0 ? 1 : 0);
    hit->position = position;
    // The position is already written when the line is out of range.
    if (!(py >= 0 && py < LineLimit)) {
        return false;
    }
    const int line = static_cast<int>(py);
    TCorrosionReading *reading = m_store->GetReading(position, line);
    if (reading == nullptr) {
        return false;
    }
    hit->line = line;
    hit->found = 1;
    hit->reading = reading;
    return true;
}

bool CorrosionAreaScan::PointOfCell(int position, int line, TReadingHit *hit)
{
    if (hit == nullptr || m_store == nullptr) {
        return false;
    }
    m_store->GetSettings(&m_settings);
    // The point is half a unit inside the cell's corner.
    const int px = m_grid.ValueToX(position * UsableSpacing(m_settings.gridSpacingX) + 0.5);
    const int py = m_grid.ValueToY(line * UsableSpacing(m_settings.gridSpacingY) + 0.5);
    TCorrosionReading *reading = m_store->GetReading(position, line);
    if (reading == nullptr) {
        return false;
    }
    *hit = TReadingHit{px, py, position, line, 1, reading};
    return true;
}

void CorrosionAreaScan::FormatXLabel(CGraphGrid *, double value, QString &text)
{
    const double step = m_params.xStep;
    if (!(step > 0)) {
        text.clear();
        return;
    }
    // Only every k-th tick is labelled. For example, a 600-pixel area gives 10 slots; a span of
    // 1000 with a step of 20 gives 50 ticks, so k = 5 and labels appear at 0, 100, 200 and so on.
    const double slots = std::max(1, m_params.outer.Width() / ScaledPixels(60));
    const long long k = std::max(1LL, WholeLong(std::round(std::ceil((m_params.xMax - m_params.xMin) / step / slots))));
    const long long n = WholeLong(std::round(std::abs(value) / step));
    if (n % k != 0) {
        text.clear();
        return;
    }
    text = Distance(value, m_settings.metric, m_xWide ? 1 : 2, m_xUnit);
}

void CorrosionAreaScan::FormatYLabel(CGraphGrid *, double value, QString &text)
{
    // Every y tick gets a label, in the same units and decimals rule as the x axis.
    text = Distance(value, m_settings.metric, m_yWide ? 1 : 2, m_yUnit);
}

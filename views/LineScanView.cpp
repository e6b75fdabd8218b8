/*
 * Draws the line scan: one band per scan line, with bars at peak readings coloured by cover class,
 * by diameter class or in grey, signal columns in signal mode, and a colour legend in a column on
 * the right. Draw measures the legend column to get the graph rectangle, then rebuilds the
 * pan-zoom axes when units, spacing or data changed. It draws the axes and the legend, and
 * DrawData then clips to the plot and calls DrawLine for each visible line. GetLineScanExtents
 * supplies the data bounds used for both sizing and zoom limits.
 */
#include "views/LineScanView.h"

#include "platform/StringTable.h"
#include "platform/VectorState.h"
#include "platform/draw/Dc.h"
#include "platform/draw/FontScale.h"
#include "resources/StringIds.h"
#include "views/CoverChart.h"
#include "views/CoverClasses.h"
#include "views/CoverScanBrushes.h"
#include "views/CoverScanLayout.h"
#include "views/CoverStore.h"
#include "views/Kardo6Scheme.h"

#include <algorithm>
#include <cmath>
#include <limits>

using CoverScanLayout::FloorPosition;

namespace {

// Lower bound on the signal spread when it is used as a divisor, so a near-zero range cannot
// divide by zero.
constexpr float SmallestSpread = 1.1920928955078125e-07f;

double Truncated(double v)
{
    // v == v is false only for NaN, which maps to 0; clamping to ±4e9 before truncating keeps the
    // later int64 cast defined.
    return v == v ? std::trunc(std::clamp(v, -4e9, 4e9)) : 0.0;
}

} // namespace

int GetLineScanExtents(const ICoverStore *store, bool useOffsets, double *xMin, double *xMax, double *yExtent)
{
    std::int32_t first = 0;
    std::int32_t last = 0;
    store->LineRange(0, &first, &last);
    std::int64_t lo = first;
    std::int64_t hi = last;
    int used = 1;
    for (int n = 1; n < CoverXLineCount; ++n) {
        store->LineRange(n, &first, &last);
        const std::int64_t o = useOffsets ? store->LineOffset(n) : 0;
        if (first != 0 || last != 0) {
            used = n + 1;
        }
        std::int64_t f = first;
        std::int64_t l = last;
        if (o > 0) {
            f -= o;
        } else {
            l -= o;
        }
        lo = std::min(lo, f);
        hi = std::max(hi, l);
    }
    const double scale = CoverScanLayout::ScaleOf(store);
    // spacing is at least 1, so callers can divide by the returned value; the x bounds get margins
    // of 4 below and 4.5 above after scaling, and 3 used lines at spacing 100 give a y extent of
    // 300.
    const int spacing = std::max(store->Settings().lineSpacing, 1);
    *xMin = static_cast<double>(lo) * scale - 4.0;
    *xMax = static_cast<double>(hi) * scale + 4.5;
    *yExtent = static_cast<double>(used) * spacing;
    return spacing;
}

CLineScanView::CLineScanView(ICoverStore *store) : m_store(store)
{
    m_plotRect = &m_plot;
    m_panZoom = &m_pz;
    // The grid and the pan-zoom state both invert Y, so their mappings agree.
    m_grid.SetYAxisInverted(true);
    m_pz.SetInvertY(true);
    ResetSettings();
    // ResetSettings zeroes gain and offset and turns sharpening on; the store's settings then
    // override all three, with gain and offset passed through clamp with 0 and 1.
    const TCoverViewSettings settings = m_store->Settings();
    m_sharpening = settings.sharpening;
    m_gain = clamp(settings.signalGain, 0, 1);
    m_offset = clamp(settings.signalOffset, 0, 1);
}

void CLineScanView::ResetSettings()
{
    m_units = TScanUnits{};
    m_lineSpacing = 100;
    m_coverMode = true;
    m_signalMode = false;
    m_gain = 0;
    m_offset = 0;
    m_sharpening = true;
    m_coverStep = 2;
    m_diameterStep = 4;
    m_textHeight = 20;
    m_legendInset = -4;
    m_currentLine = 255;
    CoverScanLayout::Reset(m_pz, m_units.xFactor, m_lineSpacing * m_units.yFactor);
}

void CLineScanView::SetDisplayUnits(const TScanUnits &units)
{
    // The flag is only raised here and Draw clears it, so several unit changes between draws cost
    // a single rebuild.
    if (!(units == m_units)) {
        m_unitsChanged = true;
    }
    m_units = units;
}

void CLineScanView::SetLimitToData(bool limit)
{
    m_limitToData = limit;
    // Signal mode survives only while the view is limited to data; turning the limit off falls
    // back to cover mode.
    if (!limit && m_signalMode) {
        m_signalMode = false;
        m_coverMode = true;
    }
}

void CLineScanView::Invalidate()
{
    // Forces a rebuild of the axes at the next Draw and drops the remembered zoom.
    m_dirty = true;
    m_pz.ForgetZoom();
}

void CLineScanView::SetDisplayMode(int mode)
{
    switch (mode) {
    case 0:
        m_coverMode = true;
        m_signalMode = false;
        break;
    case 1:
        m_coverMode = false;
        m_signalMode = false;
        break;
    // Mode 2 leaves m_coverMode as it was, and GetDisplayMode reports 2 whenever m_signalMode is
    // set; any other mode value is ignored.
    case 2: m_signalMode = true; break;
    default: break;
    }
}

int CLineScanView::GetDisplayMode() const
{
    return m_signalMode ? 2 : (m_coverMode ? 0 : 1);
}

CRect *CLineScanView::GetLegendRect(CRect *out) const
{
    *out = m_legendRect;
    return out;
}

void CLineScanView::SetSignalGain(double value)
{
    m_gain = clamp(value, 0, 1);
    m_store->SetSignalGain(m_gain);
}

void CLineScanView::SetSignalOffset(double value)
{
    m_offset = clamp(value, 0, 1);
    m_store->SetSignalOffset(m_offset);
}

void CLineScanView::SetSharpening(bool on)
{
    m_sharpening = on;
    m_store->SetSharpening(on);
}

void CLineScanView::GetMaxZoom(int *maxX, int *maxY) const
{
    double xMin = 0, xMax = 0, yExtent = 0;
    // Zoom limits always use the line offsets, whatever m_limitToData says.
    const int spacing = GetLineScanExtents(m_store, true, &xMin, &xMax, &yExtent);
    if (maxX != nullptr) {
        *maxX = 1000000;
    }
    // The Y limit is the data height over two spacings, truncated and clamped to 1..1e6: 10 lines
    // at spacing 100 give 1000 / 200 = 5, and a single line gives 1.
    if (maxY != nullptr) {
        *maxY = static_cast<int>(std::clamp(std::trunc(yExtent / (2.0 * spacing)), 1.0, 1e6));
    }
}

void CLineScanView::GetDataExtents(double *xMin, double *xMax, double *yExtent) const
{
    // Offsets apply only when the view is limited to data, and the results are then scaled to
    // display units.
    GetLineScanExtents(m_store, m_limitToData, xMin, xMax, yExtent);
    *xMin *= m_units.xFactor;
    *xMax *= m_units.xFactor;
    *yExtent *= m_units.yFactor;
}

bool CLineScanView::OnMouseDown(int x, int y)
{
    // The legend title is handled (the cell opens its menu) but starts no drag.
    const bool onLegend = m_legendTitleRect.PtInRect(x, y);
    // The drag is armed only for presses inside the graph and off the legend title; the return
    // value tells whether the press was taken.
    m_drag.Press(m_pz, x, y, !onLegend && m_graph.PtInRect(x, y));
    return onLegend || m_drag.pressed;
}

bool CLineScanView::OnMouseMove(int x, int y)
{
    m_drag.Move(m_pz, x, y);
    return false;
}

bool CLineScanView::OnMouseUp(int, int, int x, int y)
{
    m_drag.Release(m_pz, x, y);
    return false;
}

void CLineScanView::Draw(Dc *dc, int left, int top, int right, int bottom)
{
    EnsureCoverScanBrushes();
    const CKardo6Scheme *scheme = GetColorScheme();
    // The current position and line are read once per draw and passed to the axis setup when it
    // rebuilds.
    m_currentPosition = m_store->CurrentPosition();
    m_currentLine = m_store->CurrentLine();

    const CoverChart::TSavedDc saved = CoverChart::Begin(dc, CRect(left, top, right, bottom));

    // The legend column is measured first because the graph rectangle is whatever space remains
    // beside it.
    m_graph = LegendColumn(dc, left, top, right, bottom);

    const TCoverViewSettings settings = m_store->Settings();
    const int spacing = std::max(settings.lineSpacing, 1);
    // A spacing change in the store forces the same rebuild as Invalidate, without forgetting the
    // zoom.
    if (spacing != m_lineSpacing) {
        m_lineSpacing = spacing;
        m_dirty = true;
    }
    // A rebuild recomputes both axis ranges from the extents in display units, seeded with the
    // current position and the current line.
    const bool rebuild = m_unitsChanged || m_dirty;
    if (rebuild) {
        double xMin = 0, xMax = 0, yExtent = 0;
        GetDataExtents(&xMin, &xMax, &yExtent);
        CoverScanLayout::SetUpX(m_pz, xMin, xMax, m_limitToData, m_units.xFactor,
                                m_currentPosition * CoverScanLayout::ScaleOf(m_store) * m_units.xFactor);
        CoverScanLayout::SetUpY(m_pz, yExtent, m_limitToData, m_lineSpacing * m_units.yFactor, m_currentLine);
    }
    const CoverScanLayout::TScanAxes axes{m_grid,           m_params,        m_pz,           m_plot, m_previousGraph,
                                          m_gridColourSeen, m_previousSpanX, m_previousSpanY};
    m_unitsChanged = false;
    // When DrawAxes returns true, the text height is measured again with the legend row font, kept
    // at 1 or more, and the label font is selected again.
    if (CoverScanLayout::DrawAxes(dc, axes, m_graph, rebuild, GetZoomX(), GetZoomY(), m_units.xUnit, m_units.yUnit,
                                  m_lineSpacing * m_units.yFactor)) {
        dc->SelectFont(scheme->LegendRowFont());
        m_textHeight = std::max(dc->GetTextExtent(QStringLiteral("X")).height(), 1);
        dc->SelectFont(scheme->LabelFont());
    }
    m_dirty = false;

    // The legend's gaps and swatches grow with its text.
    const int h = m_textHeight;
    const int gap = ScaledPixels(4);
    // Ten text heights above the graph bottom hold the title and up to nine rows (eight diameter
    // classes and the IdsN row), plus a scaled 6-pixel margin.
    const int legendTop = m_graph.bottom - 10 * h - ScaledPixels(6);
    // The title rectangle is at least one pixel wide and is the area OnMouseDown tests for legend
    // presses.
    m_legendTitleRect = CRect(m_graph.right, legendTop, std::max(m_graph.right + 1, right), legendTop + h + 1);
    const int x = m_graph.right + ScaledPixels(m_legendInset);
    // The first swatch sits a quarter text height inside its label line at the top and bottom:
    // with h = 20 it starts 5 pixels below that line's top and ends 5 pixels above its bottom.
    DrawLegend(dc, m_legendTitleRect,
               CRect(x + gap, legendTop + h + gap + h / 4, x + ScaledPixels(28), legendTop + 2 * h + gap - h / 4),
               CRect(x + ScaledPixels(36), legendTop + h + gap, right - ScaledPixels(5), legendTop + 2 * h + gap),
               LineScanCoverBrushes, LineScanDiameterBrushes);
    if (m_signalMode) {
        // m_legendRect changes only in signal mode; in the other modes it keeps its last value.
        m_legendRect = CRect(x + gap, legendTop + h, right, m_graph.bottom);
    }
    DrawData(dc);

    CoverChart::End(dc, saved);
}

QString CLineScanView::LegendTitle() const
{
    if (m_signalMode) {
        return LoadResString(IdsSignalStrength);
    }
    if (m_coverMode) {
        return QStringLiteral("%1 (%2):").arg(LoadResString(IdsCover), m_units.coverUnit);
    }
    return QStringLiteral("%1 (%2):").arg(LoadResString(IdsDiameter), m_units.diameterUnit);
}

CRect CLineScanView::LegendColumn(Dc *dc, int left, int top, int right, int bottom) const
{
    const CKardo6Scheme *scheme = GetColorScheme();
    dc->SelectFont(scheme->LegendTitleFont());
    // The column fits the wider of the IdsN text and a sample range label plus 32 scaled pixels
    // for the swatch, and widens further for a longer title or, in signal mode, the sharpening
    // label.
    const int labelWidth = std::max(dc->GetTextExtent(LoadResString(IdsN)).width(),
                                    dc->GetTextExtent(QStringLiteral("XX.X-XX.X")).width());
    int titleWidth = dc->GetTextExtent(LegendTitle()).width();
    if (m_signalMode) {
        titleWidth = std::max(titleWidth, dc->GetTextExtent(SharpenLabel()).width());
    }
    const int column = std::max(labelWidth + ScaledPixels(32), titleWidth) + ScaledPixels(4);
    dc->SelectFont(scheme->LabelFont());
    // The graph is inset 5 pixels on the left, top and bottom and ends where the legend column
    // begins; the label font stays selected.
    return CRect(left + 5, top + 5, right - column, bottom - 5);
}

void CLineScanView::DrawLegend(Dc *dc, const CRect &title, const CRect &swatch, const CRect &label,
                               const std::vector<COLORREF> &coverTable, const std::vector<COLORREF> &diameterTable)
{
    const CKardo6Scheme *scheme = GetColorScheme();
    const int h = m_textHeight;
    if (m_signalMode) {
        // Signal mode shows only the title, drawn with no rows and empty row rectangles.
        m_legend.Set(h, LegendTitle(), true);
        m_legend.Draw(dc, title, CRect(), CRect());
        return;
    }
    // The box is set hidden and every class row is added hidden, so only the final IdsN row, added
    // as visible, makes the box show.
    m_legend.Set(h, LegendTitle(), false);
    if (m_coverMode) {
        const TCoverViewSettings settings = m_store->Settings();
        const CCoverClasses classes(settings.lowerLimit, settings.upperLimit, m_store->AutoScaleMax());
        m_coverStep = classes.Step();
        for (const auto &row : classes.LegendRows(m_units.coverFactor, m_units.coverDecimals)) {
            m_legend.AddEntry(TableColour(coverTable, row.cls, scheme->GetPalette7Color(row.cls)),
                              scheme->GetPalette7Color(row.cls), row.label, false);
        }
    } else {
        const auto value = [&](int mm) {
            return QString::number(mm * m_units.diameterFactor, 'f', std::max(m_units.diameterDecimals, 0));
        };
        for (int i = 0; i < 8; ++i) {
            // Row i spans 6 + 4i to 9 + 4i millimetres in the diameter unit, so row 0 is 6-9, row
            // 6 is 30-33 and row 7 is >=34.
            const QString text =
                i < 7 ? value(6 + 4 * i) + QLatin1Char('-') + value(9 + 4 * i) : QStringLiteral(">=") + value(34);
            m_legend.AddEntry(TableColour(diameterTable, i, scheme->GetPalette8Color(i)), scheme->GetPalette8Color(i),
                              text, false);
        }
    }
    m_legend.AddEntry(SchemeNaBrush, scheme->naColor, LoadResString(IdsN), true);
    m_legend.Draw(dc, title, swatch, label);
}

CLineScanView::TBarLook CLineScanView::BarLook(std::int64_t position, const TCoverReading &r,
                                               std::span<const TSnapshotEntry> bars) const
{
    if (m_signalMode) {
        // In signal mode every bar gets diameter 6 and is never marked changed.
        return {6, false};
    }
    std::int64_t at = position;
    // A linked reading takes the diameter of the bar found near its position shifted back or
    // forward by the link distance.
    if (r.marks & MarkLinkBefore) {
        at -= r.link;
    } else if (r.marks & MarkLinkAfter) {
        at += r.link;
    }
    const int d = BarDiameterNear(bars, at);
    // An own diameter replaces that only when it is non-zero and different, and then marks the bar
    // changed.
    if ((r.marks & MarkOwnDiameter) && r.ownDiameter != 0 && r.ownDiameter != d) {
        return {r.ownDiameter, true};
    }
    return {d, false};
}

COLORREF CLineScanView::BarFill(const TCoverReading &r, int diameter, const CCoverClasses &classes,
                                const std::vector<COLORREF> &coverTable,
                                const std::vector<COLORREF> &diameterTable) const
{
    const CKardo6Scheme *scheme = GetColorScheme();
    // The checks run in order: masking wins outside signal mode, signal mode makes every bar grey,
    // and only then do the diameter or cover classes decide.
    if (!m_signalMode && (r.marks & MarkMasked)) {
        return scheme->maskedBarColor;
    }
    if (m_signalMode) {
        return scheme->greyBarColor;
    }
    if (!m_coverMode) {
        // Diameter classes step by 4 from 6: 14 gives (14 - 6) / 4 = 2, 40 gives 8, which is
        // clamped to 7, and 0 takes the IdsN row's colour.
        return diameter == 0
                   ? SchemeNaBrush
                   : TableColour(diameterTable, std::clamp((diameter - 6) / 4, 0, 7), scheme->GetPalette8Color(0));
    }
    const int cls = classes.ClassOf(r.cover);
    // A cover outside every class (class below 0) also takes the IdsN row's colour.
    return cls < 0 ? SchemeNaBrush : TableColour(coverTable, cls, scheme->GetPalette7Color(0));
}

void CLineScanView::DrawData(Dc *dc)
{
    CleanVectorState();
    const CKardo6Scheme *scheme = GetColorScheme();
    const double scale = CoverScanLayout::ScaleOf(m_store);
    const double fx = m_units.xFactor;
    const double fy = m_units.yFactor;
    const double row = m_lineSpacing * fy;

    SaveClip(dc);
    // The clip is the plot in device units, one pixel in from the left and at least 26 scaled
    // pixels down from the top; printing also trims 6 pixels on the right.
    CRect clip = dc->LPtoDP(m_plot);
    clip.left += 1;
    clip.top = std::max(clip.top, ScaledPixels(26)) + 1;
    if (dc->IsPrinting()) {
        clip.right -= 6;
    }
    dc->SelectClipRect(clip);

    double vx0 = 0, vx1 = 0, vy0 = 0, vy1 = 0;
    m_pz.GetViewX(&vx0, &vx1);
    m_pz.GetViewY(&vy0, &vy1);
    // The view range goes back to raw positions, widened by half a position on each side so partly
    // visible readings still draw.
    const std::int64_t first = static_cast<std::int64_t>(Truncated(vx0 / scale / fx - 0.5));
    const std::int64_t last = static_cast<std::int64_t>(Truncated(vx1 / scale / fx + 0.5));
    const std::int64_t lineFrom = std::max<std::int64_t>(0, static_cast<std::int64_t>(Truncated(vy0 / row)));
    const std::int64_t lineTo =
        std::min<std::int64_t>(CoverXLineCount, static_cast<std::int64_t>(Truncated(vy1 / row + 1)));
    // w is the pixel width of one position, at least 1; b is the row height in pixels less
    // margins, and a band of 8 or more pixels uses the wider insets.
    const int w = std::max(1, m_grid.ValueToX(scale * fx) - m_grid.ValueToX(0) + 1);
    const int b = (m_grid.ValueToY(row) - 1) - (m_grid.ValueToY(0) + 3);

    double lo = 0;
    double hi = 0;
    if (m_signalMode) {
        double m = m_store->LargestSignal(-3);
        // A non-finite largest signal counts as 0, which collapses the range to 0..0.
        if (!std::isfinite(m)) {
            m = 0;
        }
        // The range starts at offset times 85% of the largest signal, and gain narrows it: with a
        // largest signal of 100 and offset 0, gain 0 gives 0..100 and gain 1 gives about 0..4.8.
        lo = m * 0.85 * m_offset;
        hi = (1 - m_gain + 0.05) / 1.05 * m + lo;
    }
    dc->SelectPen(DcPen::Null());
    for (std::int64_t n = lineFrom; n < lineTo; ++n) {
        DrawLine(dc, static_cast<int>(n), first, last, lo, hi, w, b >= 8);
    }

    // The origin is drawn last as a 3-pixel vertical line at x = 0, limited to the plot height and
    // the pan-zoom Y limits.
    dc->SelectPen(DcPen{PS_SOLID, 3, scheme->originColor});
    const int x0 = m_grid.ValueToX(0);
    dc->MoveTo(x0, std::max(m_plot.top + 1, m_grid.ValueToY(m_pz.GetLimitMinY())));
    dc->LineTo(x0, std::min(m_plot.bottom, m_grid.ValueToY(m_pz.GetLimitMaxY())));
    RestoreClip(dc);
}

void CLineScanView::DrawLine(Dc *dc, int n, std::int64_t first, std::int64_t last, double lo, double hi, int w,
                             bool wideBand)
{
    const CKardo6Scheme *scheme = GetColorScheme();
    const TCoverViewSettings settings = m_store->Settings();
    const CCoverClasses classes(settings.lowerLimit, settings.upperLimit, m_store->AutoScaleMax());
    const double scale = CoverScanLayout::ScaleOf(m_store);
    const double fx = m_units.xFactor;
    const double row = m_lineSpacing * m_units.yFactor;
    const DcPen markerPen{PS_DOT, 1, scheme->markerColor};
    const DcPen changedPen{PS_SOLID, 2, scheme->changedDiameterColor};
    const DcPen maskedPen{PS_DOT, 1, scheme->maskedOutlineColor};

    const int rowTop = m_grid.ValueToY(n * row);
    const int rowBottom = m_grid.ValueToY((n + 1) * row);
    // Wide bands stay 3 pixels below the row top and 1 pixel above its bottom; narrow ones start 1
    // pixel below the top and reach 1 pixel past the bottom.
    const int bandTop = rowTop + (wideBand ? 3 : 1);
    const int bandBottom = wideBand ? rowBottom - 1 : rowBottom + 1;
    // Offsets shift a line's positions only when the view is limited to data; px removes the same
    // offset before converting a position plus a millimetre shift to a pixel column.
    const std::int64_t o = m_limitToData ? m_store->LineOffset(n) : 0;
    const TCoverLineWalk walk = m_store->Walk(n);
    if (walk.readings.empty()) {
        return;
    }
    // The visible range is shifted into the line's own positions and clipped to the readings that
    // exist.
    const std::int64_t from = std::max<std::int64_t>(first + o, walk.readings.front().first);
    const std::int64_t to = std::min<std::int64_t>(last + o, walk.readings.back().first);
    const auto px = [&](std::int64_t p, double mm) {
        return m_grid.ValueToX((static_cast<double>(p - o) * scale + mm) * fx);
    };
    auto it = FirstAtOrAfter(walk.readings, from);
    // Holds the right edge of the latest bar; signal columns whose right edge falls short of it
    // are skipped.
    std::int64_t lastRight = std::numeric_limits<std::int64_t>::min();
    float previous = 0;
    std::vector<int> markers;
    // Readings that fall on the same pixel column draw the same rectangle:
    // only the last of them is drawn.
    int pendingX = std::numeric_limits<int>::min();
    float pendingLevel = 0;
    const auto flushColumn = [&] {
        if (pendingX != std::numeric_limits<int>::min()) {
            dc->SelectBrush(DcBrush{TableColour(LineScanSignalBrushes, SignalIndex(pendingLevel), 0)});
            dc->Rectangle(pendingX - 1, bandTop, pendingX + w, bandBottom);
            pendingX = std::numeric_limits<int>::min();
        }
    };
    for (; it != walk.readings.end() && it->first <= to; ++it) {
        const std::int64_t p = it->first;
        const TCoverReading &r = it->second;
        const bool bar = r.barState == BarStatePeak;
        if (bar) {
            // Any pending signal column is painted before the bar, so the bar lies on top of it.
            flushColumn();
            const TBarLook look = BarLook(p, r, walk.bars);
            const int d = look.diameter;
            const bool changed = look.changed;
            // A bar without a known diameter uses half of the settings' diameterX, and a bar under
            // 2 pixels wide is widened by one pixel on each side.
            const int h2 = d != 0 ? d / 2 : settings.diameterX / 2;
            int x0 = px(p, -h2);
            int x1 = px(p, h2);
            if (x1 - x0 < 2) {
                --x0;
                ++x1;
            }
            lastRight = x1;
            const bool masked = !m_signalMode && (r.marks & MarkMasked);
            // Masked bars get a dotted outline, and the null pen is selected again right after the
            // fill.
            if (masked) {
                dc->SelectPen(maskedPen);
            }
            const COLORREF fill = BarFill(r, d, classes, LineScanCoverBrushes, LineScanDiameterBrushes);
            dc->SelectBrush(DcBrush{fill});
            dc->Rectangle(x0, bandTop, x1 + 1, bandBottom);
            if (masked) {
                dc->SelectPen(DcPen::Null());
            }
            // A changed diameter is marked by a 2-pixel line across the middle of the row,
            // reaching 3 pixels past each side of the bar.
            if (changed) {
                const int y = m_grid.ValueToY((n + 0.5) * row) + 1;
                dc->SelectPen(changedPen);
                dc->MoveTo(x0 - 3, y);
                dc->LineTo(x1 + 3, y);
                dc->SelectPen(DcPen::Null());
            }
        } else if (m_signalMode) {
            const int x0 = px(p, 0);
            const int x1 = x0 + w;
            if (x1 >= lastRight) {
                const float g = SignalLevel(r.MeanSignal(), lo, hi);
                float drawn = g;
                // Sharpening takes three times the level minus both neighbours, floored at 0: g =
                // 0.5 with previous 0.4 and next 0.3 gives 0.8. It applies only after a drawn
                // column with a non-zero level.
                if (m_sharpening && previous != 0) {
                    float next = 0;
                    if (std::next(it) != walk.readings.end()) {
                        double v = std::next(it)->second.MeanSignal();
                        if (!std::isfinite(v)) {
                            v = 0;
                        }
                        // The next reading is normalised to 0..1 here; a spread of 1e-7 or less
                        // turns it into a step, 1 above lo and 0 otherwise.
                        next = hi - lo > 1e-7 ? static_cast<float>(std::clamp(
                                                    (v - lo) / std::max(hi - lo, double(SmallestSpread)), 0.0, 1.0))
                                              : (v > lo ? 1.0f : 0.0f);
                    }
                    drawn = std::max(3 * g - previous - next, 0.0f);
                }
                // Moving to a new pixel column paints the pending one first, while further
                // readings on the same column only replace its level.
                if (x0 != pendingX) {
                    flushColumn();
                    pendingX = x0;
                }
                pendingLevel = drawn;
                previous = g;
            }
        }
        // Listed readings are collected here and drawn after all fills as dotted markers, so no
        // bar covers them.
        if (r.marks & MarkListed) {
            markers.push_back(px(p, 0));
        }
    }
    flushColumn();
    dc->SelectPen(markerPen);
    for (const int x : markers) {
        dc->MoveTo(x, rowTop + 2);
        dc->LineTo(x, rowBottom);
    }
    dc->SelectPen(DcPen::Null());
}

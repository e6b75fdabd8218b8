/*
 * Draws a cross scan as a plan, with X lines as horizontal bands and Y lines as vertical bands,
 * shown either as coloured bars for peak readings or as a signal picture sampled from the readings
 * and filled in between the lines. GetCrossScanExtents turns the store's line ranges into
 * millimetre extents. SetUpRanges uses these extents for the pan and zoom limits, and Draw uses
 * them to choose which lines to visit. Draw builds one TLinePass per visible line. In bar mode it
 * passes them to DrawAllBars, which reuses an offscreen picture while its TBarPictureKey stays
 * equal. In signal mode it either stretches the stored picture or calls Build, which samples each
 * pass through SampleLine into m_image and composes it. A build made during a drag skips
 * sharpening and leaves a refinement pending, which the next repaint at the same ranges carries
 * out.
 */
#include "views/CrossScanView.h"

#include "platform/VectorState.h"
#include "platform/draw/Dc.h"
#include "platform/draw/FontScale.h"
#include "platform/draw/QtDc.h"
#include "views/CoverChart.h"
#include "views/CoverClasses.h"
#include "views/CoverScanBrushes.h"
#include "views/CoverScanLayout.h"
#include "views/CoverStore.h"
#include "views/Kardo6Scheme.h"

#include <algorithm>
#include <cmath>

namespace {

// NaN is the only value unequal to itself, so NaN gives 0. Other values are clamped to ±4e9 before
// truncation toward zero, so the cast in TruncPosition always fits: 12.7 gives 12, -3.9 gives -3,
// +inf gives 4e9.
double Truncated(double v)
{
    return v == v ? std::trunc(std::clamp(v, -4e9, 4e9)) : 0.0;
}

std::int64_t TruncPosition(double v)
{
    return static_cast<std::int64_t>(Truncated(v));
}

// A reading's share of the signal range; without a spread everything above
// lo is full.
float SampleValue(float mean, double lo, double hi)
{
    // A non-finite mean counts as 0. Example: lo 2, hi 6, mean 4 gives 0.5. A mean of 8 gives 1.5,
    // because nothing here clamps values above hi.
    const double v = std::isfinite(mean) ? mean : 0.0;
    if (v < lo) {
        return 0.0f;
    }
    // The negated test also takes a NaN spread to this branch, and a spread of 1e-7 or less counts
    // as none.
    if (!(hi - lo > 1e-7)) {
        return 1.0f;
    }
    return static_cast<float>((v - lo) / (hi - lo));
}

} // namespace

// Lines numbered from CoverXLineCount on are Y lines. Each line's stored position range is scaled
// to millimetres by ScaleOf.
TCrossScanExtents GetCrossScanExtents(const ICoverStore *store, bool useOffsets)
{
    TCrossScanExtents e;
    const TCoverViewSettings settings = store->Settings();
    e.xSpacing = std::max(settings.lineSpacing, 1);
    e.ySpacing = std::max(settings.fieldSpacing, 1);
    const double ps = CoverScanLayout::ScaleOf(store);
    for (int line = 0; line < CoverLineCount; ++line) {
        std::int32_t first = 0;
        std::int32_t last = 0;
        store->LineRange(line, &first, &last);
        // With offsets in use, a negative offset pushes the line's end out by its size: last 500
        // with offset -20 becomes 520. A positive offset changes nothing here.
        std::int64_t l = last;
        const std::int64_t o = useOffsets ? store->LineOffset(line) : 0;
        if (o < 0) {
            l -= o;
        }
        const bool yLine = line >= CoverXLineCount;
        double &lo = yLine ? e.yMin : e.xMin;
        double &hi = yLine ? e.yMax : e.xMax;
        // The extents start at 0, so every range found here includes 0.
        lo = std::min(lo, first * ps);
        hi = std::max(hi, static_cast<double>(l) * ps);
        // A line counts as used when its range is not 0..0. The loop runs upward, so lastX and
        // lastY end at the highest used index.
        if (first != 0 || last != 0) {
            (yLine ? e.lastY : e.lastX) = line;
        }
    }
    // Y reaches at least past the band of the last used X line: lastX 4 with spacing 100 gives
    // yMax of at least 500.
    if (e.lastX >= 0) {
        e.yMax = std::max(e.yMax, (e.lastX + 1.0) * e.xSpacing);
    }
    // The same widening applies along X, taken from the last used Y line and the Y-line spacing.
    if (e.lastY >= 0) {
        e.xMax = std::max(e.xMax, (e.lastY - 61.0) * e.ySpacing);
    }
    return e;
}

// ResetCrossSettings sets the spacings, palette and default view first. Gain and offset are
// clamped into 0..1 because Build uses them as fractions.
CCrossScanView::CCrossScanView(ICoverStore *store) : CLineScanView(store)
{
    ResetCrossSettings();
    const TCoverViewSettings settings = m_store->Settings();
    m_sharpening = settings.sharpening;
    m_gain = clamp(settings.signalGain, 0, 1);
    m_offset = clamp(settings.signalOffset, 0, 1);
}

// By default Y shows 62 X-line spacings from 0, and X runs from -100 up to a million millimetres,
// scaled by the unit factors.
void CCrossScanView::ResetCrossSettings()
{
    m_lineSpacing = 100;
    m_ySpacing = 100;
    m_palette = CCrossScanImage::SignalPalette(1.0);
    const double fx = m_units.xFactor;
    const double fy = m_units.yFactor;
    const double sx = m_lineSpacing;
    CoverScanLayout::Reset(m_pz, fx, sx * fy);
    m_pz.SetMinSpanX(200 * fx);
    m_pz.SetLimitsX(-100, 1000000 * fx);
    m_pz.SetMinSpanY(2 * sx * fy);
    m_pz.SetMaxSpanY(9e9 * fy);
    m_pz.SetLimitsY(0, 62 * sx * fy);
    m_pz.SetViewY(0, 62 * sx * fy);
}

// Nothing is added to the base invalidation. The signal picture and the bar picture are checked
// against their own cached keys in Draw.
void CCrossScanView::Invalidate()
{
    CLineScanView::Invalidate();
}

// The maximum zoom is half the number of line spacings along each axis, clamped to 1..1e6. X
// divides by the Y spacing because Y lines are spaced along X: xMax 3000 with ySpacing 100 gives
// trunc(3000/200) = 15. Either pointer may be null.
void CCrossScanView::GetMaxZoom(int *maxX, int *maxY) const
{
    const TCrossScanExtents e = GetCrossScanExtents(m_store, m_limitToData);
    if (maxX != nullptr) {
        *maxX = static_cast<int>(std::clamp(std::trunc(e.xMax / (2.0 * e.ySpacing)), 1.0, 1e6));
    }
    if (maxY != nullptr) {
        *maxY = static_cast<int>(std::clamp(std::trunc(e.yMax / (2.0 * e.xSpacing)), 1.0, 1e6));
    }
}

// The return value asks for a repaint only when an unsharpened build awaits refinement and the
// drag began inside the plot. m_released tells the next signal-mode Draw that the button is up, so
// the build it makes is not marked as pending refinement.
bool CCrossScanView::OnMouseUp(int, int, int x, int y)
{
    m_drag.Release(m_pz, x, y);
    m_released = true;
    return m_refinementPending && m_plot.PtInRect(m_drag.pressX, m_drag.pressY);
}

// Extents are converted to display units and their low ends floored at 0. Along X the step is one
// Y-line spacing, and along Y it is one X-line spacing.
void CCrossScanView::SetUpRanges(const TCrossScanExtents &e)
{
    const double fx = m_units.xFactor;
    const double fy = m_units.yFactor;
    const double xMin = std::max(e.xMin * fx, 0.0);
    const double xMax = e.xMax * fx;
    const double yMin = std::max(e.yMin * fy, 0.0);
    const double yMax = e.yMax * fy;
    // One axis: its data range, its line spacing in display units and the
    // set-up without limit to data.
    const auto limited = [](double lo, double hi, double spacing, double factor, auto setMax, auto setLimits,
                            auto setView) {
        // Max span is the data width, capped at 9e9 units and at least two spacings. The view
        // starts at the data's low end: lo 0, hi 150, spacing 100 gives max span 200 and view
        // 0..200.
        setMax(std::max(std::min(9e9 * factor, hi - lo), 2 * spacing));
        setLimits(lo, hi);
        setView(lo, std::min(lo + 9e9 * factor, std::max(hi, lo + 2 * spacing)));
    };
    const double xStep = e.ySpacing * fx;
    m_pz.SetMinSpanX(2 * xStep);
    // Limiting to data applies only when the data spans at least one step; narrower data takes the
    // unlimited set-up.
    if (m_limitToData && xMax - xMin >= xStep) {
        limited(
            xMin, xMax, xStep, fx, [&](double s) { m_pz.SetMaxSpanX(s); },
            [&](double a, double b) { m_pz.SetLimitsX(a, b); }, [&](double a, double b) { m_pz.SetViewX(a, b); });
    } else {
        m_pz.SetMaxSpanX(9e9 * fx);
        m_pz.SetLimitsX(-100 * fx, 1000000 * fx);
        // The unlimited view starts at -100 units or lower if data lies there, and is at least
        // 1000 units wide at its right end. The max span is then set to that view's width.
        const double a = std::min(-100 * fx, xMin);
        const double b = std::min(std::max(1000 * fx, xMax), a + 9e9 * fx);
        m_pz.SetViewX(a, b);
        m_pz.SetMaxSpanX(b - a);
    }
    const double yStep = e.xSpacing * fy;
    m_pz.SetMinSpanY(2 * yStep);
    if (m_limitToData && yMax - yMin >= yStep) {
        limited(
            yMin, yMax, yStep, fy, [&](double s) { m_pz.SetMaxSpanY(s); },
            [&](double a, double b) { m_pz.SetLimitsY(a, b); }, [&](double a, double b) { m_pz.SetViewY(a, b); });
    } else {
        m_pz.SetMaxSpanY(9e9 * fy);
        m_pz.SetLimitsY(0, 1000000 * fy);
        double a = 0;
        double b = std::min(9e9 * fy, std::max(10, m_currentLine + 1) * yStep);
        if (m_currentLine >= CoverXLineCount) {
            a = yMin;
            b = std::min(std::max(yMax, yMin + 2 * yStep), yMin + 9e9 * fy);
        }
        m_pz.SetViewY(a, b);
        // As along X: at zoom 1 the view set here is what shows, not a
        // kilometre of empty plan.
        m_pz.SetMaxSpanY(b - a);
    }
}

// The target lies one pixel inside the plot frame and matches the m_source set by Build, so an
// unmoved view is drawn at one-to-one scale.
CRect CCrossScanView::ImageTarget() const
{
    return CRect(m_plot.left + 1, m_plot.top + 1, m_plot.left + 1 + m_image.Width() - 2,
                 m_plot.top + 1 + m_image.Height() - 2);
}

void CCrossScanView::Draw(Dc *dc, int left, int top, int right, int bottom)
{
    EnsureCoverScanBrushes();
    const CKardo6Scheme *scheme = GetColorScheme();
    // The current line is read on every paint because SetUpRanges chooses the Y view from it.
    m_currentLine = m_store->CurrentLine();

    const CoverChart::TSavedDc saved = CoverChart::Begin(dc, CRect(left, top, right, bottom));
    m_graph = LegendColumn(dc, left, top, right, bottom);

    const TCoverViewSettings settings = m_store->Settings();
    const int xSpacing = std::max(settings.lineSpacing, 1);
    const int ySpacing = std::max(settings.fieldSpacing, 1);
    // A change of spacing marks the view dirty, so the ranges are set up again below.
    if (xSpacing != m_lineSpacing || ySpacing != m_ySpacing) {
        m_lineSpacing = xSpacing;
        m_ySpacing = ySpacing;
        m_dirty = true;
    }
    const TCrossScanExtents e = GetCrossScanExtents(m_store, m_limitToData);
    // sameSettings is false on any rebuild, so setting up the ranges always forces a new signal
    // picture.
    const bool rebuild = m_unitsChanged || m_dirty;
    const bool sameSettings =
        !rebuild && m_gain == m_cachedGain && m_offset == m_cachedOffset && m_sharpening == m_cachedSharpening;
    if (rebuild) {
        SetUpRanges(e);
    }
    // SetZoom runs after SetUpRanges so the zoom applies to the new limits and view.
    m_pz.SetZoom(GetZoomX(), GetZoomY(), rebuild);
    double vy0 = 0, vy1 = 0;
    m_pz.GetViewY(&vy0, &vy1);
    // A view starting above 0 is shifted down without losing span: -50..150 becomes 0..200.
    if (vy0 < 0) {
        m_pz.SetViewY(0, vy1 - vy0);
    }
    const CoverScanLayout::TScanAxes axes{m_grid,           m_params,        m_pz,           m_plot, m_previousGraph,
                                          m_gridColourSeen, m_previousSpanX, m_previousSpanY};
    // The units change is consumed here, before the axes are drawn.
    m_unitsChanged = false;
    // When DrawAxes reports a change, the text height is measured again in the legend font, and
    // the label font is then restored.
    if (CoverScanLayout::DrawAxes(dc, axes, m_graph, rebuild, GetZoomX(), GetZoomY(), m_units.xUnit, m_units.yUnit,
                                  xSpacing * m_units.yFactor, !m_signalMode)) {
        dc->SelectFont(scheme->LegendRowFont());
        m_textHeight = std::max(dc->GetTextExtent(QStringLiteral("X")).height(), 1);
        dc->SelectFont(scheme->LabelFont());
    }
    m_dirty = false;

    // Legend.
    const int h = m_textHeight;
    const int gap = ScaledPixels(3);
    // The legend starts halfway between the plot's and the graph's right edges, never left of the
    // plot.
    const int legendLeft =
        std::max(m_plot.right, static_cast<int>((m_graph.right + m_plot.right) * 0.5)) + ScaledPixels(2);
    const int legendTop = m_plot.bottom - 10 * h;
    m_legendTitleRect = CRect(legendLeft, legendTop, std::max(legendLeft + 1, right), m_graph.bottom);
    DrawLegend(
        dc, CRect(legendLeft, legendTop, right, legendTop + h),
        CRect(legendLeft, legendTop + h + gap + h / 4, legendLeft + ScaledPixels(24), legendTop + 2 * h + gap - h / 4),
        CRect(legendLeft + ScaledPixels(32), legendTop + h + gap, right, legendTop + 2 * h + gap),
        CrossScanCoverBrushes, CrossScanDiameterBrushes);
    // m_legendRect is updated only in signal mode.
    if (m_signalMode) {
        m_legendRect = CRect(legendLeft, legendTop + h, right, m_graph.bottom);
    }

    SaveClip(dc);
    // The clip is the plot in device pixels, trimmed by one pixel at the sides and kept below 26
    // scaled pixels at the top.
    CRect clip = dc->LPtoDP(m_plot);
    clip.left += 1;
    clip.right -= 1;
    clip.top = std::max(clip.top, ScaledPixels(26)) + 1;
    dc->SelectClipRect(clip);

    // The lines shown.
    double vx0 = 0, vx1 = 0;
    m_pz.GetViewX(&vx0, &vx1);
    m_pz.GetViewY(&vy0, &vy1);
    const double ps = CoverScanLayout::ScaleOf(m_store);
    const double fx = m_units.xFactor;
    const double fy = m_units.yFactor;
    const double extra = m_signalMode ? 1.9 : 1.0;
    std::vector<TLinePass> passes;
    if (e.lastX >= 0) {
        const std::int64_t from =
            std::min<std::int64_t>(std::max<std::int64_t>(0, TruncPosition(vy0 / (xSpacing * fy))), e.lastX);
        const std::int64_t to = std::min<std::int64_t>(CoverXLineCount, TruncPosition(vy1 / (xSpacing * fy) + extra));
        for (std::int64_t n = from; n < to; ++n) {
            // Positions along the line come from the view's X range in store positions, with half
            // a position of margin on each side.
            passes.push_back(
                {static_cast<int>(n), false, TruncPosition(vx0 / ps / fx - 0.5), TruncPosition(vx1 / ps / fx + 0.5)});
        }
    }
    if (e.lastY >= 0) {
        // Y passes are numbered from CoverXLineCount, so both ends are offset by it, and the end
        // is capped at twice CoverXLineCount.
        const std::int64_t from = std::min<std::int64_t>(
            CoverXLineCount + std::max<std::int64_t>(0, TruncPosition(vx0 / (ySpacing * fx))), e.lastY);
        const std::int64_t to =
            CoverXLineCount + std::min<std::int64_t>(CoverXLineCount, TruncPosition(vx1 / (ySpacing * fx) + extra));
        for (std::int64_t m = from; m < to; ++m) {
            passes.push_back(
                {static_cast<int>(m), true, TruncPosition(vy0 / ps / fy - 0.5), TruncPosition(vy1 / ps / fy + 0.5)});
        }
    }

    if (!m_signalMode) {
        DrawAllBars(dc, passes, e, clip);
    } else {
        const double ranges[4] = {vx0, vx1, vy0, vy1};
        const bool sameRanges = std::equal(ranges, ranges + 4, m_cached);
        const bool inside = vx0 >= m_cached[0] && vx1 <= m_cached[1] && vy0 >= m_cached[2] && vy1 <= m_cached[3];
        // With the same view and settings and a valid picture, this either runs the pending
        // refinement as a full build or only redraws the stored picture.
        if (sameSettings && m_imageValid && sameRanges) {
            if (m_refinementPending) {
                m_refinementPending = false;
                Build(dc, e, passes);
            } else {
                ShowStored(dc);
            }
        } else if (sameSettings && m_imageValid && inside) {
            const int w = m_image.Width();
            const int hgt = m_image.Height();
            // The left and top edges are the view's offset from the cached edges in zoom pixels.
            // The right and bottom edges are measured back from the picture's far edges.
            const CRect source(m_grid.ZoomValueToX(vx0) - m_grid.ZoomValueToX(m_cached[0]),
                               m_grid.ZoomValueToY(vy0) - m_grid.ZoomValueToY(m_cached[2]),
                               m_grid.ZoomValueToX(vx1) + w - 1 - m_grid.ZoomValueToX(m_cached[1]),
                               m_grid.ZoomValueToY(vy1) + hgt - 1 - m_grid.ZoomValueToY(m_cached[3]));
            if (source == m_source) {
                m_refinementPending = false;
                std::copy(ranges, ranges + 4, m_cached);
                Build(dc, e, passes);
            } else {
                m_source = source;
                ShowStored(dc);
            }
        } else {
            // A new view or new settings are remembered and built. The build is marked as pending
            // refinement only when settings are unchanged and the button is still down, as during
            // a drag.
            std::copy(ranges, ranges + 4, m_cached);
            m_cachedGain = m_gain;
            m_cachedOffset = m_offset;
            m_cachedSharpening = m_sharpening;
            m_refinementPending = sameSettings && !m_released;
            Build(dc, e, passes);
        }
        // The release flag is consumed by each signal-mode paint.
        m_released = false;
    }

    // The origin line at X 0 spans the Y limits, kept inside the plot.
    dc->SelectPen(DcPen{PS_SOLID, 3, scheme->originColor});
    const int x0 = m_grid.ValueToX(0);
    dc->MoveTo(x0, std::max(m_plot.top + 1, m_grid.ValueToY(m_pz.GetLimitMinY())));
    dc->LineTo(x0, std::min(m_plot.bottom, m_grid.ValueToY(m_pz.GetLimitMaxY())));
    RestoreClip(dc);

    CoverChart::End(dc, saved);
}

void CCrossScanView::ShowStored(Dc *dc)
{
    dc->StretchImage(ImageTarget(), m_image.Pixels(), m_source);
}

void CCrossScanView::Build(Dc *dc, const TCrossScanExtents &e, const std::vector<TLinePass> &passes)
{
    // Every reading of every line is sampled and the picture interpolated
    // and sharpened: a numeric pass the user waits for.
    CleanVectorState();
    ++m_builds;
    // Resize returning true means new planes, so the picture is invalid until Compose succeeds.
    if (m_image.Resize(m_plot.Width() + 1, m_plot.Height() + 1)) {
        m_imageValid = false;
    }
    m_image.Clear();
    double mx = m_store->LargestSignal(-3);
    double my = m_store->LargestSignal(-4);
    // A non-finite largest signal counts as 0.
    mx = std::isfinite(mx) ? mx : 0;
    my = std::isfinite(my) ? my : 0;
    // Example: mx 200, my 100, offset 0.5, gain 0.1 gives lo 85, k ≈ 0.909, hiX ≈ 266.8 and hiY ≈
    // 175.9. Gain 1 gives k ≈ 0.091, so hiX ≈ 103.2. Higher gain narrows the range.
    const double lo = std::max(mx, my) * 0.85 * m_offset;
    const double k = (1.1 - m_gain) / 1.1;
    for (const TLinePass &pass : passes) {
        // lastUsed is set for the last used line of each direction, so its row or column is
        // recorded even when it has no shown readings.
        SampleLine(pass, e, lo, mx * k + lo, my * k + lo, pass.line == (pass.yLine ? e.lastY : e.lastX));
    }
    const double fx = m_units.xFactor;
    const double fy = m_units.yFactor;
    // The steps are the pixel height of one X-line spacing and the pixel width of one Y-line
    // spacing, used when only one line was recorded.
    m_image.FillBetweenLines(m_grid.ValueToY(e.xSpacing * fy) - m_grid.ValueToY(0),
                             m_grid.ValueToX(e.ySpacing * fx) - m_grid.ValueToX(0));
    // A build marked as pending refinement is composed without sharpening.
    m_lastSharpened = m_sharpening && !m_refinementPending;
    m_imageValid = m_image.Compose(m_lastSharpened, m_palette);
    m_grid.BeginZoom();
    if (!m_imageValid) {
        return;
    }
    // The source leaves out the picture's last pixel in each direction, matching ImageTarget.
    m_source = CRect(0, 0, m_image.Width() - 2, m_image.Height() - 2);
    // The shown part of the picture, without copying its pixels.
    const QImage &pixels = m_image.Pixels();
    // This QImage wraps the existing buffer with the source size and the full row stride, and is
    // drawn before m_image can change.
    const QImage shown(pixels.constBits(), m_source.Width(), m_source.Height(), pixels.bytesPerLine(), pixels.format());
    dc->DrawImage(m_plot.left + 1, m_plot.top + 1, shown);
}

void CCrossScanView::SampleLine(const TLinePass &pass, const TCrossScanExtents &e, double lo, double hiX, double hiY,
                                bool lastUsed)
{
    const double ps = CoverScanLayout::ScaleOf(m_store);
    const double fx = m_units.xFactor;
    const double fy = m_units.yFactor;
    const TCoverLineWalk walk = m_store->Walk(pass.line);
    // Line offsets are applied only when limiting to data, as GetCrossScanExtents does.
    const std::int64_t o = m_limitToData ? m_store->LineOffset(pass.line) : 0;
    // begin places the line at its pixel row for an X line or its pixel column for a Y line,
    // relative to the plot.
    const auto begin = [&] {
        if (pass.yLine) {
            m_image.BeginYLine(m_grid.ValueToX((pass.line - CoverXLineCount) * double(e.ySpacing) * fx) - m_plot.left);
        } else {
            m_image.BeginXLine(m_grid.ValueToY(pass.line * double(e.xSpacing) * fy) - m_plot.top);
        }
    };
    // A line without readings is begun only when it is the last used line, so the filling still
    // knows where it lies.
    if (walk.readings.empty()) {
        if (lastUsed) {
            begin();
        }
        return;
    }
    // The shown positions are shifted by the offset and clipped to the line's first and last
    // readings.
    const std::int64_t from = std::max<std::int64_t>(pass.first + o, walk.readings.front().first);
    const std::int64_t to = std::min<std::int64_t>(pass.last + o, walk.readings.back().first);
    auto it = FirstAtOrAfter(walk.readings, from);
    if (it == walk.readings.end() || it->first > to) {
        if (lastUsed) {
            begin();
        }
        return;
    }
    begin();
    for (; it != walk.readings.end() && it->first <= to; ++it) {
        // The offset is taken back off the position before it is converted to millimetres.
        const double mm = static_cast<double>(it->first - o) * ps;
        const float v = SampleValue(it->second.MeanSignal(), lo, pass.yLine ? hiY : hiX);
        if (pass.yLine) {
            m_image.YSample(m_grid.ValueToY(mm * fy) - m_plot.top, v);
        } else {
            m_image.XSample(m_grid.ValueToX(mm * fx) - m_plot.left, v);
        }
    }
}

// By default the bar picture is kept only when the DC shows plain pixels; subclasses may override
// this.
bool CCrossScanView::KeepsBarPicture(Dc &dc) const
{
    return ShowsPlainPixels(dc);
}

CCrossScanView::TBarPictureKey CCrossScanView::BarPictureKey(const Dc &dc, const CRect &device,
                                                             const std::vector<TLinePass> &passes) const
{
    const CKardo6Scheme *scheme = GetColorScheme();
    const CGraphGridParams &p = m_grid.Params();
    // Any change in data revision, settings, ranges, DC state, colours or passes makes the key
    // unequal and forces the bars to be redrawn.
    TBarPictureKey key{m_store->Revision(),
                       m_store->Settings(),
                       m_store->AutoScaleMax(),
                       CoverScanLayout::ScaleOf(m_store),
                       m_coverMode,
                       m_limitToData,
                       m_units.xFactor,
                       m_units.yFactor,
                       m_grid.PlotRect(),
                       p.xMin,
                       p.xMax,
                       p.yMin,
                       p.yMax,
                       device,
                       dc.GetWindowOrg(),
                       dc.GetBkMode(),
                       dc.GetBkColor(),
                       {scheme->maskedBarColor, scheme->greyBarColor, scheme->maskedOutlineColor,
                        scheme->changedDiameterColor, scheme->markerColor, SchemeNaBrush, scheme->GetPalette7Color(0),
                        scheme->GetPalette8Color(0)},
                       passes};
    key.colours.insert(key.colours.end(), CrossScanCoverBrushes.begin(), CrossScanCoverBrushes.end());
    key.colours.insert(key.colours.end(), CrossScanDiameterBrushes.begin(), CrossScanDiameterBrushes.end());
    return key;
}

void CCrossScanView::DrawAllBars(Dc *dc, const std::vector<TLinePass> &passes, const TCrossScanExtents &e,
                                 const CRect &device)
{
    CleanVectorState();
    // Thousands of bars over hundreds of thousands of readings on every
    // repaint: while nothing they show changed, the picture of them drawn
    // last time is the same.
    constexpr long long LargestPicture = 4096LL * 4096;
    // A picture is kept only for a non-empty clip of at most 4096 × 4096 pixels and a non-zero
    // store revision.
    const bool keep = !device.IsRectEmpty() && 1LL * device.Width() * device.Height() <= LargestPicture &&
                      m_store->Revision() != 0 && KeepsBarPicture(*dc);
    if (keep) {
        TBarPictureKey key = BarPictureKey(*dc, device, passes);
        // The picture sits at the clip's top-left corner in logical coordinates.
        const QPoint at = QPoint(device.left, device.top) + dc->GetWindowOrg();
        if (m_barPicture.isNull() || !(key == m_barKey)) {
            // The key is cleared before drawing and set only after drawing succeeds, so a failed
            // allocation leaves no key for the next paint to match.
            m_barKey = {};
            m_barPicture = QImage(device.Width(), device.Height(), QImage::Format_ARGB32_Premultiplied);
            if (!m_barPicture.isNull()) {
                m_barPicture.fill(Qt::transparent);
                QtDc picture(m_barPicture);
                // The picture's window origin matches the clip corner, so DrawBars places the bars
                // exactly where direct drawing would.
                picture.SetWindowOrg(at.x(), at.y());
                picture.SetBkMode(dc->GetBkMode());
                picture.SetBkColor(dc->GetBkColor());
                for (const TLinePass &pass : passes) {
                    DrawBars(&picture, pass, e);
                }
                m_barKey = std::move(key);
                ++m_barPictureBuilds;
            }
        }
        if (!m_barPicture.isNull()) {
            dc->DrawImage(at.x(), at.y(), m_barPicture);
            dc->SelectPen(DcPen::Null());
            return;
        }
    }
    // Drawing directly drops the kept picture.
    m_barPicture = QImage();
    for (const TLinePass &pass : passes) {
        DrawBars(dc, pass, e);
    }
}

void CCrossScanView::DrawBars(Dc *dc, const TLinePass &pass, const TCrossScanExtents &e)
{
    const CKardo6Scheme *scheme = GetColorScheme();
    const TCoverViewSettings settings = m_store->Settings();
    const CCoverClasses classes(settings.lowerLimit, settings.upperLimit, m_store->AutoScaleMax());
    const double ps = CoverScanLayout::ScaleOf(m_store);
    const double fx = m_units.xFactor;
    const double fy = m_units.yFactor;
    const bool y = pass.yLine;
    const int index = y ? pass.line - CoverXLineCount : pass.line;
    // This is the band width across the line in display units: Y lines are spaced along X, and X
    // lines along Y.
    const double spacing = y ? e.ySpacing * fx : e.xSpacing * fy;
    // Across the band: pixels of the line's two edges.
    const auto across = [&](double v) { return y ? m_grid.ValueToX(v) : m_grid.ValueToY(v); };
    // Along the line: pixel of a position in millimetres.
    const auto along = [&](double mm) { return y ? m_grid.ValueToY(mm * fy) : m_grid.ValueToX(mm * fx); };
    const int edge0 = across(index * spacing);
    const int edge1 = across((index + 1) * spacing);
    int band0 = edge0 + 1;
    int band1 = edge1 + 1;
    // When a spacing spans 12 pixels or more, the band is inset by 3 pixels from the first edge
    // and 1 from the second. Otherwise it covers the spacing shifted by one pixel and is widened
    // to at least 2 pixels.
    if (across(spacing) - 1 - (across(0) + 3) >= 8) {
        band0 = edge0 + 3;
        band1 = edge1 - 1;
    } else if (band1 - band0 < 2) {
        --band0;
        ++band1;
    }
    const std::int64_t o = m_limitToData ? m_store->LineOffset(pass.line) : 0;
    const TCoverLineWalk walk = m_store->Walk(pass.line);
    if (walk.readings.empty()) {
        return;
    }
    const std::int64_t from = std::max<std::int64_t>(pass.first + o, walk.readings.front().first);
    const std::int64_t to = std::min<std::int64_t>(pass.last + o, walk.readings.back().first);
    auto it = FirstAtOrAfter(walk.readings, from);
    std::vector<int> markers;
    dc->SelectPen(DcPen::Null());
    // Markers are collected from every listed reading, whatever its bar state, and drawn after all
    // bars so they appear on top.
    for (; it != walk.readings.end() && it->first <= to; ++it) {
        const std::int64_t p = it->first;
        const TCoverReading &r = it->second;
        const double mm = static_cast<double>(p - o) * ps;
        if (r.marks & MarkListed) {
            markers.push_back(along(mm));
        }
        if (r.barState != BarStatePeak) {
            continue;
        }
        const TBarLook look = BarLook(p, r, walk.bars);
        // The bar covers the reading's position plus and minus half its diameter. When its look
        // has no diameter, half the configured X diameter is used.
        const int h2 = look.diameter != 0 ? look.diameter / 2 : settings.diameterX / 2;
        int a0 = along(mm - h2);
        int a1 = along(mm + h2);
        // A bar thinner than 2 pixels is widened by one pixel on each side.
        if (a1 - a0 < 2) {
            --a0;
            ++a1;
        }
        const bool masked = (r.marks & MarkMasked) != 0;
        // Masked bars get a dotted outline. The pen is reset to null after each rectangle so the
        // next bar has no outline.
        if (masked) {
            dc->SelectPen(DcPen{PS_DOT, 1, scheme->maskedOutlineColor});
        }
        dc->SelectBrush(DcBrush{BarFill(r, look.diameter, classes, CrossScanCoverBrushes, CrossScanDiameterBrushes)});
        if (y) {
            dc->Rectangle(band0, a0, band1, a1);
        } else {
            dc->Rectangle(a0, band0, a1, band1);
        }
        dc->SelectPen(DcPen::Null());
        // A changed diameter is marked by a 2-pixel line through the middle of the band, reaching
        // 3 pixels before the bar and 2 past it.
        if (look.changed) {
            const int middle = across((index + 0.5) * spacing) + 1;
            dc->SelectPen(DcPen{PS_SOLID, 2, scheme->changedDiameterColor});
            if (y) {
                dc->MoveTo(middle, a0 - 3);
                dc->LineTo(middle, a1 + 2);
            } else {
                dc->MoveTo(a0 - 3, middle);
                dc->LineTo(a1 + 2, middle);
            }
            dc->SelectPen(DcPen::Null());
        }
    }
    // Each marker is a dotted line across the whole spacing, from just inside the first edge to
    // the second.
    dc->SelectPen(DcPen{PS_DOT, 1, scheme->markerColor});
    for (const int m : markers) {
        if (y) {
            dc->MoveTo(edge0 + 1, m);
            dc->LineTo(edge1, m);
        } else {
            dc->MoveTo(m, edge0 + 1);
            dc->LineTo(m, edge1);
        }
    }
    dc->SelectPen(DcPen::Null());
}

/*
 * Draws the potential histogram inside the frame that BeginFrame prepares. This file provides the
 * axis record and the vertical maximum. Draw adds one filled bar per class that overlaps the shown
 * range, in the scheme's data colour, and EndFrame restores the Dc.
 */
#include "views/CorrDistributionView.h"

#include "platform/draw/Dc.h"
#include "platform/draw/FontScale.h"
#include "views/Kardo6Scheme.h"

#include <algorithm>

void CCorrDistributionView::FillAxisRecord(CGraphGridParams &p)
{
    p.rectIsPlot = false;
    p.topFlags = 0x01;
    p.bottomFlags = 0x35;
    p.leftFlags = 0x35;
    p.rightFlags = 0x01;
    p.hZeroFlags = 0x01;
    p.hGridLines = p.vGridLines = true;
    p.xUnit = QStringLiteral(" mV");
    p.yUnit = QStringLiteral("%");
}

double CCorrDistributionView::YMaximum(uint32_t largestShare) const
{
    // Twenty percent headroom above the tallest bar. For example, a largest share of 250000 is 25
    // percent, which gives a maximum of 30; the result is kept within 2..100.
    return std::clamp(largestShare / 10000.0 * 1.2, 2.0, 100.0);
}

void CCorrDistributionView::Draw(Dc *dc, int left, int top, int right, int bottom)
{
    if (dc == nullptr || m_store == nullptr) {
        return;
    }
    Frame frame;
    BeginFrame(
        dc, CRect(left, top, right, bottom),
        CRect(left + ScaledPixels(40), top + ScaledPixels(12), right - ScaledPixels(27), bottom - ScaledPixels(25)),
        frame);
    const CKardo6Scheme *scheme = GetColorScheme();
    dc->SelectPen(DcPen{PS_SOLID, 1, scheme->dataColor});
    dc->SelectBrush(DcBrush{scheme->dataColor});
    if (frame.counted) {
        // Bars stay inside the plot: classes outside the shown range are
        // left out, those across its ends cut at the plot's edges.
        const int n = ClassCount(frame.res);
        // The bars' base is the zero line, or the plot's bottom if zero lies below it.
        const int y0 = std::min(m_grid.ValueToY(0), m_plot.bottom);
        for (int c = 0; c < n; ++c) {
            const int from = c * frame.res - 1000;
            const int to = (c + 1) * frame.res - 1000;
            // Classes wholly outside lo..hi are skipped. For example, with a resolution of 10 and
            // lo at -500, the class from -510 to -500 is left out.
            if (to <= frame.lo || from >= frame.hi) {
                continue;
            }
            // A bar taller than the plot is cut at its top.
            const int y1 = std::max(m_grid.ValueToY(frame.shares[static_cast<std::size_t>(c)] / 10000.0), m_plot.top);
            // An inset of 2 pixels on the left and 1 on the right leaves a gap between neighbours.
            // When that leaves a bar under 4 pixels wide, the inset is undone so the bar stays
            // visible.
            int x0 = m_grid.ValueToX(from) + 2;
            int x1 = m_grid.ValueToX(to) - 1;
            if (x1 - x0 < 4) {
                x0 -= 2;
                x1 += 1;
            }
            x0 = std::max(x0, m_plot.left);
            x1 = std::min(x1, m_plot.right);
            dc->Rectangle(x0, y1, x1, y0);
        }
    }
    EndFrame(dc);
}

/*
 * Shared frame of the histogram and the cumulative view. BeginFrame selects the scheme's font, pen
 * and brush and keeps the old ones for EndFrame. It then fills the background, settles the
 * potential range, and lays the axes out again only when the area, range, grid colour or dirty
 * flag changed. Each frame it recounts the class shares and draws the grid. The data's smallest
 * and largest potentials are taken only while `m_statisticsPending` is set, either by
 * PotentialRange (when the data range is asked for first) or by the first BeginFrame. EndFrame
 * clears the flag, so later draws reuse those statistics.
 */
#include "views/CorrDistributionFrame.h"

#include "platform/draw/Dc.h"
#include "views/Kardo6Scheme.h"

#include <algorithm>
#include <cmath>

CCorrDistributionFrame::CCorrDistributionFrame(CCorrosionData *store) : m_store(store)
{
    // GetPlotRect in the base reads through this pointer, so it always returns the plot of the
    // latest layout.
    m_plotRect = &m_plot;
}

void CCorrDistributionFrame::ToggleRange(bool toggle)
{
    // Every call marks the layout dirty, so the next BeginFrame lays the axes out again.
    m_dirty = true;
    if (toggle) {
        // The mode starts at 2 (full range). Toggling turns 1 into 2 and anything else into 1.
        m_rangeMode = m_rangeMode == 1 ? 2 : 1;
    }
}

int CCorrDistributionFrame::Resolution() const
{
    // Keeps ClassCount from dividing by zero or less. For example, 0 becomes 1 and 900 becomes
    // 500.
    return std::clamp(m_store->GetDistributionResolution(), 1, 500);
}

void CCorrDistributionFrame::PotentialRange(int *lo, int *hi)
{
    int low = 0;
    int high = 0;
    m_store->GetDistributionViewParams(&low, &high);
    // Mode 2 ignores the stored range, mode 1 derives the range from the data, and any other mode
    // keeps the stored one.
    if (m_rangeMode == 2) {
        low = -1000;
        high = 1000;
    } else if (m_rangeMode == 1) {
        if (m_statisticsPending) {
            // Asked for the data range before the first draw took it.
            std::array<uint32_t, CCorrosionData::HistogramClasses> shares{};
            uint32_t largest = 0, below = 0, above = 0;
            m_store->ComputeStatistics(shares.data(), &largest, 0, &below, &above, Resolution(), &m_statistics,
                                       CCorrosionData::AllLines);
            m_statisticsPending = false;
        }
        const int mn = m_statistics.smallest;
        const int mx = m_statistics.largest;
        // A 10 percent margin on each side. For example, data from -500 to -100 gives a margin of
        // 40 and a range of -540 to -60.
        const int margin = static_cast<int>((mx - mn) * 0.1);
        low = mn - margin;
        high = mx + margin;
    }
    if (high < low) {
        std::swap(low, high);
    }
    // The sum is done in long long so extreme stored values cannot overflow. A span under 50 mV is
    // widened upwards: -300..-290 becomes -300..-250.
    if (static_cast<long long>(high) - low < 50) {
        high = low + 50;
    }
    // Written back only when it moved: every write counts as a change of
    // the series, and its texts would be rebuilt at every draw.
    int storedLow = 0;
    int storedHigh = 0;
    m_store->GetDistributionViewParams(&storedLow, &storedHigh);
    if (low != storedLow || high != storedHigh) {
        m_store->SetDistributionViewParams(low, high);
    }
    *lo = low;
    *hi = high;
}

void CCorrDistributionFrame::BeginFrame(Dc *dc, const CRect &whole, const CRect &area, Frame &frame)
{
    const CKardo6Scheme *scheme = GetColorScheme();
    m_oldFont = dc->SelectFont(scheme->LabelFont());
    m_oldText = dc->SetTextColor(scheme->textColor);
    m_oldPen = dc->SelectPen(DcPen{PS_SOLID, 1, scheme->textColor});
    m_oldBrush = dc->SelectBrush(DcBrush{scheme->backgroundColor});
    dc->Rectangle(whole);

    PotentialRange(&frame.lo, &frame.hi);
    frame.res = Resolution();
    // The full layout runs only when something it depends on changed.
    if (!(area == m_lastArea) || m_dirty || frame.lo != m_shownLo || frame.hi != m_shownHi ||
        scheme->gridColor != m_lastGridColour) {
        m_lastGridColour = scheme->gridColor;
        FillAxisRecord(m_params);
        m_params.xMin = frame.lo;
        m_params.xMax = frame.hi;
        m_params.yMin = 0;
        m_params.yMax = 100;
        m_params.gridColor = scheme->gridColor;
        m_params.outer = area;
        CalcGraphLayout(m_params, dc);
        AfterLayout(m_params);
        m_grid.Update(dc, m_params);
        m_plot = m_grid.PlotRect();
        m_shownLo = frame.lo;
        m_shownHi = frame.hi;
        // Resetting the last spans forces the second layout below, which uses the real y maximum
        // instead of 100.
        m_lastXSpan = m_lastYSpan = 0;
        m_lastArea = area;
    }
    uint32_t largest = 0, below = 0, above = 0;
    // Only while statistics are still pending does this call also fill the data's extremes.
    frame.counted = m_store->ComputeStatistics(frame.shares.data(), &largest, 0, &below, &above, frame.res,
                                               m_statisticsPending ? &m_statistics : nullptr, CCorrosionData::AllLines);
    m_params.xMin = frame.lo;
    m_params.xMax = frame.hi;
    m_params.yMin = 0;
    m_params.yMax = YMaximum(largest);
    const double xSpan = std::abs(double(frame.hi) - frame.lo);
    if (std::abs(xSpan - m_lastXSpan) > 1e-14 || std::abs(m_params.yMax - m_lastYSpan) > 1e-14) {
        CalcGraphLayout(m_params, dc);
        m_lastXSpan = xSpan;
        m_lastYSpan = m_params.yMax;
    }
    m_grid.Update(dc, m_params);
    // Set again each frame, after Update, from the view's own texts in the current layout.
    m_grid.SetLabelKeepOut(LabelKeepOut(dc));
    m_grid.Draw(dc);
    m_dirty = false;
}

void CCorrDistributionFrame::EndFrame(Dc *dc)
{
    // Cleared here, so every frame after the first passes no statistics to be filled.
    m_statisticsPending = false;
    dc->SelectFont(m_oldFont);
    dc->SetTextColor(m_oldText);
    dc->SelectPen(m_oldPen);
    dc->SelectBrush(m_oldBrush);
}

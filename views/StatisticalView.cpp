/*
 * Draws the cover statistics histogram for the selected lines. The store computes it with a cover
 * taken from the cursor's pixel position. Layout is redone only when CoverChart::NeedsLayout
 * reports a change, and that step also clears the cursor. The first Draw after it queries with
 * cover 0 and then places the cursor, so the next Draw uses it.
 */
#include "views/StatisticalView.h"

#include "platform/draw/Dc.h"
#include "views/CoverChart.h"
#include "views/CoverStore.h"

#include <algorithm>
#include <cmath>

CStatisticalView::CStatisticalView(ICoverStore *store) : m_store(store)
{
    m_plotRect = &m_plot;
    ResetSettings();
}

void CStatisticalView::ResetSettings()
{
    m_view = m_previousView = m_plot = CRect();
    m_previousSpanX = 0;
    m_previousTop = 0;
    m_cursorX = 0;
    m_unit = TChartUnit{};
    m_unitsChanged = false;
    m_dirty = true;
    m_selection = -2;
}

void CStatisticalView::SetUnit(const TChartUnit &unit)
{
    if (unit.unit != m_unit.unit || unit.factor != m_unit.factor) {
        m_unitsChanged = true;
    }
    m_unit = unit;
}

void CStatisticalView::SetLineSelection(int selection)
{
    // Only -3 and -4 are kept. Any other value falls back to -2.
    m_selection = selection == -3 || selection == -4 ? selection : -2;
}

void CStatisticalView::Draw(Dc *dc, int left, int top, int right, int bottom)
{
    m_view = CRect(left + 5, top + 5, right - 5, bottom - 5);
    const CoverChart::TSavedDc saved = CoverChart::Begin(dc, CRect(left, top, right, bottom));
    const double f = m_unit.factor;
    const CoverChart::TFrame frame{m_grid, m_params, m_plot, m_previousView, m_gridColourSeen};
    if (CoverChart::NeedsLayout(frame, m_view, m_unitsChanged || m_dirty)) {
        m_unitsChanged = false;
        CoverChart::LayOutHistogram(dc, frame, m_unit.unit, f, m_view, m_view, GG_AXIS_LINE);
        m_cursorX = 0;
        m_previousSpanX = 0;
        m_previousTop = 0;
    }

    const auto coverAt = [&](int x) {
        // Converts a pixel to a whole cover by dividing out the factor and clamping to 0..255. A
        // non-positive factor or a non-finite value gives 0.
        const double v = f > 0 ? m_grid.XToValue(x) / f : 0;
        return std::isfinite(v) ? static_cast<int>(std::clamp(v, 0.0, 255.0)) : 0;
    };
    TCoverStatistics stats;
    // m_cursorX of 0 means no cursor yet, so cover 0 is passed.
    const bool ok = m_store->CoverStatistics(m_selection, m_cursorX != 0 ? coverAt(m_cursorX) : 0, &stats);
    if (!ok) {
        stats = TCoverStatistics{};
    }
    const int lower = m_store->Settings().lowerLimit;
    // Per-mille peaks are divided by 10 to give percent, and the classes are drawn with scale
    // 10.0.
    CoverChart::FitHistogram(dc, m_params, (stats.smallestClass - 5) * f,
                             CoverChart::CoverAxisMax(stats.smallestClass, stats.largestClass, lower) * f,
                             stats.largestPerMille / 10.0, m_previousTop, m_previousSpanX);
    m_grid.Update(dc, m_params);
    m_grid.Draw(dc);
    m_dirty = false;

    if (m_cursorX == 0) {
        const int x = m_grid.ValueToX(lower * f);
        // The cursor goes on the lower limit when it is positive and right of the plot's left
        // edge. Otherwise it goes to the plot centre.
        m_cursorX = lower > 0 && x > m_plot.left ? x : (m_plot.left + m_plot.right) / 2;
    }
    CoverChart::DrawLimitLine(dc, m_grid, lower, f, 1);
    if (ok) {
        CoverChart::DrawClasses(dc, m_grid, stats.perMille, 10.0, f, lower, stats.dbv);
    }
    CoverChart::DrawOrigin(dc, m_grid);
    CoverChart::End(dc, saved);
}

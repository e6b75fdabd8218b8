/*
 * Draws a percentage histogram of the snapshot covers. Each Draw lays out the grid only when
 * CoverChart::NeedsLayout reports a change, and reads fresh statistics from the store. It then
 * fits the axes to the data and draws the limit line, the classes and the origin. A failed or
 * empty statistics call resets the figures, skips the classes and shows a note instead.
 */
#include "views/SnapshotStatView.h"

#include "platform/StringTable.h"
#include "platform/draw/Dc.h"
#include "resources/StringIds.h"
#include "views/CoverChart.h"
#include "views/CoverStore.h"

#include <algorithm>
#include <cmath>

CSnapshotStatView::CSnapshotStatView(ICoverStore *store) : m_store(store)
{
    m_plotRect = &m_plot;
    ResetSettings();
}

void CSnapshotStatView::ResetSettings()
{
    m_previousView = CRect();
    m_plot = CRect();
    m_previousSpanX = 0;
    m_previousTop = 0;
    m_unit = TChartUnit{};
    m_unitsChanged = false;
    // Starting dirty makes the first Draw lay out the grid.
    m_dirty = true;
}

void CSnapshotStatView::SetUnit(const TChartUnit &unit)
{
    if (unit.unit != m_unit.unit || unit.factor != m_unit.factor) {
        m_unitsChanged = true;
    }
    m_unit = unit;
}

void CSnapshotStatView::Draw(Dc *dc, int left, int top, int right, int bottom)
{
    const CRect view(left + 5, top + 5, right - 5, bottom - 5);
    const CoverChart::TSavedDc saved = CoverChart::Begin(dc, CRect(left, top, right, bottom));
    const double f = m_unit.factor;
    const CoverChart::TFrame frame{m_grid, m_params, m_plot, m_previousView, m_gridColourSeen};
    if (CoverChart::NeedsLayout(frame, view, m_unitsChanged || m_dirty)) {
        m_unitsChanged = false;
        CoverChart::LayOutHistogram(dc, frame, m_unit.unit, f, CRect(left + 10, view.top, right - 10, view.bottom),
                                    view, 0);
        // Zeroing the remembered top and span after a layout makes FitHistogram treat the next fit
        // as new.
        m_previousSpanX = 0;
        m_previousTop = 0;
    }

    TSnapshotStatistics stats;
    std::array<int, 256> classes{};
    int peak = 0;
    const bool ok = m_store->SnapshotStatistics(&stats) && stats.count > 0;
    if (!ok) {
        stats = TSnapshotStatistics{}; // what a failed count leaves is no range
    } else {
        for (std::size_t i = 0; i < classes.size(); ++i) {
            // Each class becomes hundredths of a percent, rounded. For 3 of 40 snapshots it is
            // trunc(750 + 0.5) = 750, so the peak passed on is 7.5 percent.
            classes[i] = static_cast<int>(std::trunc(stats.counts[i] * 10000.0 / stats.count + 0.5));
            peak = std::max(peak, classes[i]);
        }
    }
    const int lower = m_store->Settings().lowerLimit;
    // The axis starts 5 below the smallest cover but not below 0, and ends at CoverAxisMax. Both
    // values are scaled by the unit factor.
    CoverChart::FitHistogram(dc, m_params, (std::max(stats.smallest, 5) - 5) * f,
                             CoverChart::CoverAxisMax(stats.smallest, stats.largest, lower) * f, peak / 100.0,
                             m_previousTop, m_previousSpanX);
    m_grid.Update(dc, m_params);
    m_grid.Draw(dc);
    m_dirty = false;

    CoverChart::DrawLimitLine(dc, m_grid, lower, f, 0);
    if (ok) {
        CoverChart::DrawClasses(dc, m_grid, classes, 100.0, f, lower, 255);
    }
    CoverChart::DrawOrigin(dc, m_grid);
    if (!ok) {
        CoverChart::DrawEmptyNote(dc, m_grid, LoadResString(IdsNoSnapshots));
    }
    CoverChart::End(dc, saved);
}

/*
 * Declares the snapshot cover histogram view. Draw reads the statistics again each time, and
 * Invalidate or a unit change forces a new grid layout.
 */
#pragma once

#include "views/BaseView.h"
#include "views/GraphGrid.h"
#include "views/SnapshotView.h"

class ICoverStore;

// Histogram of the snapshot covers in 1-mm classes, in percent.
class CSnapshotStatView : public CBaseView
{
public:
    explicit CSnapshotStatView(ICoverStore *store);

    void Draw(Dc *dc, int left, int top, int right, int bottom) override;
    void Invalidate() override { m_dirty = true; }
    void ResetSettings();
    void SetUnit(const TChartUnit &unit);

    const CGraphGrid &Grid() const { return m_grid; }

private:
    ICoverStore *m_store;
    CGraphGrid m_grid;
    CGraphGridParams m_params;
    CRect m_plot;
    CRect m_previousView;
    // Handed to FitHistogram on each Draw and zeroed whenever the layout is redone.
    double m_previousSpanX = 0;
    double m_previousTop = 0;
    TChartUnit m_unit;
    bool m_unitsChanged = false;
    bool m_dirty = true;
    COLORREF m_gridColourSeen = 0;
};

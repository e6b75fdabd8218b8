#pragma once

#include "views/BaseView.h"
#include "views/GraphGrid.h"
#include "views/SnapshotView.h"

class ICoverStore;

// Histogram of the rebar covers of a line selection in 1-mm classes, in
// percent; in DBV evaluation the classes beyond the DBV value are hollow.
class CStatisticalView : public CBaseView
{
public:
    explicit CStatisticalView(ICoverStore *store);

    void Draw(Dc *dc, int left, int top, int right, int bottom) override;
    void Invalidate() override { m_dirty = true; }
    void ResetSettings();
    void SetUnit(const TChartUnit &unit);
    // -2 all lines, -3 X lines, -4 Y lines; anything else all lines.
    void SetLineSelection(int selection);
    int LineSelection() const { return m_selection; }

    const CGraphGrid &Grid() const { return m_grid; }

private:
    ICoverStore *m_store;
    CGraphGrid m_grid;
    CGraphGridParams m_params;
    CRect m_plot;
    CRect m_view;
    CRect m_previousView;
    double m_previousSpanX = 0;
    double m_previousTop = 0;
    int m_cursorX = 0;
    TChartUnit m_unit;
    bool m_unitsChanged = false;
    bool m_dirty = true;
    int m_selection = -2;
    COLORREF m_gridColourSeen = 0;
};

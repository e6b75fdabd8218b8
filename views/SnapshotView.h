#pragma once

#include "views/BaseView.h"
#include "views/GraphGrid.h"

class ICoverStore;

// Unit of the cover axis of the snapshot and statistics views.
struct TChartUnit
{
    QString unit = QStringLiteral("mm");
    double factor = 1.0;
    int decimals = 0;
};

// One bar per snapshot, as high as its cover, with its diameter written
// upwards inside the bar.
class CSnapshotView : public CBaseView
{
public:
    explicit CSnapshotView(ICoverStore *store);

    void Draw(Dc *dc, int left, int top, int right, int bottom) override;
    void Invalidate() override { m_dirty = true; }
    void ResetSettings();
    void SetUnit(const TChartUnit &unit);

    const CGraphGrid &Grid() const { return m_grid; }
    int LabelHeight() const { return m_labelHeight; }

private:
    ICoverStore *m_store;
    CGraphGrid m_grid;
    CGraphGridParams m_params;
    CRect m_plot;
    CRect m_previousView;
    QString m_xUnit;
    TChartUnit m_unit;
    bool m_unitsChanged = false;
    bool m_dirty = true;
    int m_labelHeight = 40;
    int m_labelWidth = 20;
    COLORREF m_gridColourSeen = 0;
};

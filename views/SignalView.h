/*
 * Declares the profile view for one scan line and the unit set it takes. CSignalView owns its
 * grid, pan-zoom object and drag gate. SetUnits and SetCurveMode change factors and flags that the
 * next Draw turns into new ranges and a new layout.
 */
#pragma once

#include "views/BaseView.h"
#include "views/CoverScanLayout.h"
#include "views/GraphGrid.h"
#include "views/PanZoom.h"

#include <QPoint>

#include <vector>

class ICoverStore;
struct TCoverReading;

// Units and multipliers for the position axis, cover and spacing labels. signal switches the curve
// to signal strength at factor 100.
struct TSignalUnits
{
    QString xUnit = QStringLiteral("mm");
    double xFactor = 1.0;
    QString coverUnit = QStringLiteral("mm");
    double coverFactor = 1.0;
    QString spacingUnit = QStringLiteral("mm");
    double spacingFactor = 1.0;
    bool signal = false;
};

// The current scan line as a profile of cover or signal strength over the
// position, every rebar a dot the size of its diameter with a stem, its
// diameter and the spacings to its neighbours, and a read-out balloon per
// dot.
class CSignalView : public CBaseView
{
public:
    explicit CSignalView(ICoverStore *store);

    void Draw(Dc *dc, int left, int top, int right, int bottom) override;
    void SetLimitToData(bool limit) override { m_limitToData = limit; }
    void Invalidate() override;
    bool OnMouseDown(int x, int y) override;
    bool OnMouseMove(int x, int y) override;
    bool OnMouseUp(int downX, int downY, int x, int y) override;

    void ResetSettings();
    void SetUnits(const TSignalUnits &units);
    // 0 no profile, 1 cover, 2 signal strength.
    void SetCurveMode(int mode, bool dirty);
    int GetCurveMode() const;

    const CGraphGrid &Grid() const { return m_grid; }

private:
    // One peak bar found by DrawProfile. y is its curve pixel and cover is in tenths. fromRecord
    // and own tell whether the diameter came from a bar record or from the reading itself.
    struct TBar
    {
        std::int32_t position = 0;
        int y = 0;
        std::uint16_t cover = 0;
        int diameter = 0;
        bool fromRecord = false;
        bool own = false;
        bool masked = false;
        int signal = 0;
    };
    void SetUpRanges(std::int32_t first, std::int32_t last, int smallest, int largest, int lowerLimit, int barDiameter,
                     int probeMode);
    void DrawProfile(Dc *dc, std::int32_t first, std::int32_t last, int barDiameter, int ytop, int ybottom);
    void DrawBars(Dc *dc, std::int32_t first, std::int32_t last, int lowerLimit, int ybottom);
    double CurveValue(const TCoverReading &r) const;

    ICoverStore *m_store;
    CGraphGrid m_grid;
    CGraphGridParams m_params;
    CRect m_plot;
    CPanZoom m_pz;
    CRect m_view;
    CRect m_previousView;
    // Y and X spans of the last layout. Draw relays out when either moves by more than 1e-13.
    double m_previousSpanX = 0;
    double m_previousSpanY = 0;
    CoverScanLayout::TDragGate m_drag;
    bool m_dirty = false;
    int m_currentLine = 255;
    std::int32_t m_currentPosition = 0;
    QString m_xUnit, m_curveUnit, m_coverUnit, m_spacingUnit;
    double m_xFactor = 1, m_curveFactor = 1, m_coverFactor = 1, m_spacingFactor = 1;
    bool m_unitsChanged = false;
    bool m_signalMode = false;
    bool m_curveShown = true;
    bool m_limitToData = false;
    // Scheme grid colour used at the last layout. A change triggers a new layout.
    COLORREF m_gridColourSeen = 0;
    // Filled by DrawProfile and read by DrawBars within one Draw, then cleared.
    std::vector<TBar> m_bars;
    // Pan-zoom view copied at the start of each Draw, in axis units including the unit factors.
    double m_x0 = 0, m_x1 = 0, m_y0 = 0, m_y1 = 0;
};

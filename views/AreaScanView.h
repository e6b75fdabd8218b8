#pragma once

#include "views/BaseView.h"
#include "views/CoverScanLayout.h"
#include "views/GraphGrid.h"
#include "views/LegendBox.h"
#include "views/PanZoom.h"

class ICoverStore;

// A cover-meter series measured as a grid of parallel lines, drawn as a
// cover map: every line is cut into fields of equal length, each filled
// with the class colour of the smallest cover in it; fields without a
// value are grey, masked ones crossed out, marked positions dotted lines.
class CAreaScanView : public CBaseView
{
public:
    explicit CAreaScanView(ICoverStore *store);

    void Draw(Dc *dc, int left, int top, int right, int bottom) override;
    void SetLimitToData(bool limit) override { m_limitToData = limit; }
    void Invalidate() override;
    void GetMaxZoom(int *maxX, int *maxY) const override;
    bool OnMouseDown(int x, int y) override;
    bool OnMouseMove(int x, int y) override;
    bool OnMouseUp(int downX, int downY, int x, int y) override;

    void SetDisplayUnits(const QString &xUnit, double xFactor, const QString &yUnit, double yFactor,
                         const QString &coverUnit, double coverFactor, int coverDecimals);
    // Toggles the mask of the readings of the field under the point.
    void ToggleFieldMask(int x, int y);

    struct TExtents
    {
        double minPosition = 0; // millimetres
        double maxPosition = 0;
        double yExtent = 0;
        int lineSpacing = 0;
        int fieldSpacing = 0;
    };
    TExtents GetAreaExtents() const;

    const CGraphGrid &Grid() const { return m_grid; }
    const CLegendBox &Legend() const { return m_legend; }

private:
    void DrawLegend(Dc *dc);
    void DrawCells(Dc *dc);
    int FieldLength(const TExtents &e) const;

    ICoverStore *m_store;
    CGraphGrid m_grid;
    CGraphGridParams m_params;
    CRect m_plot;
    CPanZoom m_pz;
    CRect m_graph;
    CRect m_previousGraph;
    double m_seenSpanX = 0;
    double m_seenSpanY = 0;
    bool m_dirty = false;
    int m_currentLine = 0;
    std::int32_t m_currentPosition = 0;
    QString m_xUnit = QStringLiteral("mm");
    QString m_yUnit = QStringLiteral("cm");
    double m_xFactor = 1.0;
    double m_yFactor = 0.1;
    QString m_coverUnit = QStringLiteral("mm");
    double m_coverFactor = 1.0;
    int m_coverDecimals = 0;
    int m_legendLineHeight = 20;
    bool m_unitsChanged = false;
    bool m_limitToData = false;
    CoverScanLayout::TDragGate m_drag;
    int m_classStep = 2;
    int m_lineSpacing = 100;
    CLegendBox m_legend;
    COLORREF m_gridColourSeen = 0;
    int m_viewRight = 0;
    int m_viewBottom = 0;
};

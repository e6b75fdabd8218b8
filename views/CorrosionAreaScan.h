#pragma once

#include "views/BaseView.h"
#include "views/CorrosionCellStyle.h"
#include "views/GraphGrid.h"
#include "views/LegendBox.h"
#include "views/PanZoom.h"
#include "views/ReadingHit.h"

#include "data/CorrosionParams.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class CCorrosionData;
struct TCorrosionReading;

// The potential readings of a corrosion series as a map: one coloured cell
// per reading, lines as rows and positions as columns, in one of the three
// colourings. Colours and texts come from CorrosionCellStyle, so anything
// else that shows a reading (the drawing export) agrees with the map
// without drawing it; the map only adds the selection and comment shading.
class CorrosionAreaScan : public CBaseView, public CGraphGridDelegate
{
public:
    // Whether the reading at (line, position) is selected.
    using SelectionTest = std::function<bool(int line, int position)>;

    explicit CorrosionAreaScan(CCorrosionData *store);

    void SetClassified(bool classified) { m_classified = classified; }
    void SetFixedLimits(bool fixed) { m_fixedLimits = fixed; }
    void SetDirty(bool) { m_dirty = true; }
    void SetSelection(SelectionTest test) { m_selected = std::move(test); }
    CorrosionColouring Colouring() const;

    void Draw(Dc *dc, int left, int top, int right, int bottom) override;
    void SetLimitToData(bool limit) override { m_limitToData = limit; }
    void Invalidate() override;
    void GetMaxZoom(int *maxX, int *maxY) const override;
    bool OnMouseDown(int x, int y) override;
    bool OnMouseMove(int x, int y) override;
    bool OnMouseUp(int downX, int downY, int x, int y) override;
    // The plot as drawn on `dc`, moved down by yOffset; false where the Dc
    // keeps no pixels.
    bool CopyPlotToBitmap(Dc *dc, QImage *out, int ignored, int yOffset) override;

    bool CellAtPoint(int x, int y, TReadingHit *hit);
    bool PointOfCell(int position, int line, TReadingHit *hit);

    void FormatXLabel(CGraphGrid *grid, double value, QString &text) override;
    void FormatYLabel(CGraphGrid *grid, double value, QString &text) override;

    const CGraphGrid &Grid() const { return m_grid; }
    const CLegendBox &Legend() const { return m_legend; }
    const CRect &MapArea() const { return m_mapArea; }

    // A grid spacing as the map uses it: 1..65,535 mm, 1 mm when not finite.
    static double UsableSpacing(double spacing);

private:
    struct Extents
    {
        int first = 0;
        int last = 0;
        int lines = 1;
    };
    struct CellLabel
    {
        CRect rect;
        TCorrosionCellStyle style; // the text is formatted only when shown
        bool show = false;
    };

    void ResetView();
    Extents DataExtents() const;
    void SetPanZoomExtents(int rowHeight);
    void SetTickSteps(double sx);
    void DrawLegend(Dc *dc, const CCorrosionClasses &classes, int right);
    void DrawCells(Dc *dc, const CCorrosionClasses &classes, double sx);
    void DrawTexts(Dc *dc);
    void DrawLimits(Dc *dc);
    bool IsSelected(int line, int position) const { return m_selected && m_selected(line, position); }

    CCorrosionData *m_store = nullptr;
    CGraphGrid m_grid;
    CGraphGridParams m_params;
    CRect m_plot;
    CPanZoom m_pz;
    CLegendBox m_legend;
    TCorrosionParams m_settings;
    SelectionTest m_selected;

    bool m_xWide = false;
    bool m_yWide = false;
    CRect m_mapArea;
    CRect m_lastMapArea;
    double m_lastXSpan = 0;
    double m_lastYSpan = 0;
    bool m_layoutDirty = false;
    bool m_classified = false;
    bool m_fixedLimits = false;
    bool m_pressed = false;
    QString m_xUnit = QStringLiteral("m");
    QString m_yUnit = QStringLiteral("m");
    int m_legendLineHeight = 20;
    bool m_dirty = false;
    bool m_limitToData = false;
    bool m_yInverted = true;
    int m_pressX = 0;
    int m_pressY = 0;
    int m_rowHeight = 100;
    COLORREF m_lastGridColour = 0;
    bool m_lastMetric = true;

    std::map<std::uint16_t, CRect> m_commentRects;
    std::vector<CellLabel> m_labels;
};

#pragma once

#include "views/BaseView.h"
#include "views/CoverScanLayout.h"
#include "views/GraphGrid.h"
#include "views/LegendBox.h"
#include "views/PanZoom.h"
#include "views/CoverStore.h"

#include <span>
#include <vector>

class CCoverClasses;
class ICoverStore;

// Units of the scan views, from millimetres.
struct TScanUnits
{
    QString xUnit = QStringLiteral("mm");
    double xFactor = 1.0;
    QString yUnit = QStringLiteral("cm");
    double yFactor = 0.1;
    QString coverUnit = QStringLiteral("mm");
    double coverFactor = 1.0;
    int coverDecimals = 0;
    QString diameterUnit = QStringLiteral("mm");
    double diameterFactor = 1.0;
    int diameterDecimals = 0;

    bool operator==(const TScanUnits &) const = default;
};

// Extents of the X lines in millimetres: positions (line offsets subtracted
// when asked) widened by 4.0 and 4.5 mm, and the used lines times the line
// spacing. Returns the line spacing.
int GetLineScanExtents(const ICoverStore *store, bool useOffsets, double *xMin, double *xMax, double *yExtent);

// Colour index of a mean signal between lo and hi: 0..1. Without a spread
// (hi - lo at most 1e-7) everything up to lo is 0 and above it 1; a signal
// that is not finite counts as 0.
inline float SignalLevel(double v, double lo, double hi)
{
    if (!(v - v == 0)) { // not finite
        v = 0;
    }
    if (!(hi - lo > 1e-7)) {
        return v > lo ? 1.0f : 0.0f;
    }
    if (v < lo) {
        return 0.0f;
    }
    if (v > hi) {
        return 1.0f;
    }
    return static_cast<float>((v - lo) / (hi - lo));
}
// Entry of the 512 signal colours for a level, clamped into the table.
inline int SignalIndex(double level)
{
    if (!(level > 0)) { // NaN included
        return 0;
    }
    return level >= 511.0 / 512 ? 511 : static_cast<int>(level * 512);
}

// Up to 62 parallel scan lines: every rebar a small rectangle as wide as
// its diameter, coloured by cover class or by diameter class, or each line
// filled with the raw signal strength.
class CLineScanView : public CBaseView
{
public:
    explicit CLineScanView(ICoverStore *store);

    void Draw(Dc *dc, int left, int top, int right, int bottom) override;
    void SetLimitToData(bool limit) override;
    void Invalidate() override;
    void SetDisplayMode(int mode) override;
    int GetDisplayMode() const override;
    CRect *GetLegendRect(CRect *out) const override;
    double GetSignalGain() const override { return m_gain; }
    double GetSignalOffset() const override { return m_offset; }
    void SetSignalGain(double value) override;
    void SetSignalOffset(double value) override;
    void SetSharpening(bool on) override;
    void GetMaxZoom(int *maxX, int *maxY) const override;
    bool OnMouseDown(int x, int y) override;
    bool OnMouseMove(int x, int y) override;
    bool OnMouseUp(int downX, int downY, int x, int y) override;

    void SetDisplayUnits(const TScanUnits &units);
    void ResetSettings();
    void GetDataExtents(double *xMin, double *xMax, double *yExtent) const;

    const CGraphGrid &Grid() const { return m_grid; }
    const CLegendBox &Legend() const { return m_legend; }

protected:
    // What the cross scan shares: the legend title of the mode, the legend
    // column (returns the graph rectangle), the legend rows, and the look of
    // a bar.
    QString LegendTitle() const;
    CRect LegendColumn(Dc *dc, int left, int top, int right, int bottom) const;
    void DrawLegend(Dc *dc, const CRect &title, const CRect &swatch, const CRect &label,
                    const std::vector<COLORREF> &coverTable, const std::vector<COLORREF> &diameterTable);
    struct TBarLook
    {
        int diameter = 0;
        bool changed = false;
    };
    // Outside signal-strength mode: the bar record's diameter at the
    // linked position, or the reading's own when it differs.
    TBarLook BarLook(std::int64_t position, const TCoverReading &r, std::span<const TSnapshotEntry> bars) const;
    COLORREF BarFill(const TCoverReading &r, int diameter, const CCoverClasses &classes,
                     const std::vector<COLORREF> &coverTable, const std::vector<COLORREF> &diameterTable) const;

private:
    void DrawData(Dc *dc);
    void DrawLine(Dc *dc, int n, std::int64_t first, std::int64_t last, double lo, double hi, int w, bool wideBand);

protected:
    ICoverStore *m_store;
    CRect m_legendRect;
    CGraphGrid m_grid;
    CGraphGridParams m_params;
    CRect m_plot;
    CPanZoom m_pz;
    CRect m_graph;
    CRect m_previousGraph;
    double m_previousSpanX = 0;
    double m_previousSpanY = 0;
    bool m_dirty = false;
    int m_currentLine = 255;
    std::int32_t m_currentPosition = 0;
    TScanUnits m_units;
    int m_textHeight = 20;
    CRect m_legendTitleRect{0, 0, 1, 1};
    CoverScanLayout::TDragGate m_drag;
    bool m_coverMode = true;
    int m_legendInset = -4;
    bool m_unitsChanged = false;
    bool m_signalMode = false;
    bool m_limitToData = false;
    int m_coverStep = 2;
    int m_diameterStep = 4;
    int m_lineSpacing = 100;
    double m_gain = 0;
    double m_offset = 0;
    bool m_sharpening = true;
    CLegendBox m_legend;
    COLORREF m_gridColourSeen = 0;
};

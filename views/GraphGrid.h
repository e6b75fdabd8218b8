#pragma once

#include "platform/draw/DcTypes.h"
#include "views/AxisTextBoxes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

class Dc;
class CGraphGrid;

// Values to pixels; inline, as the scans map every reading.
namespace GraphMapping {

// Far outside any picture, yet safe to add pixel offsets to; 0 for NaN.
inline int Pixel(double v)
{
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<int>(std::clamp(v, -1e9, 1e9));
}

// A value's position on a plot edge of `from`..`to` pixels for the range
// v0..v1; `from` itself for a range that is empty or not finite.
inline double Position(double from, double to, double v0, double v1, double v)
{
    const double range = v1 - v0;
    if (range == 0 || !std::isfinite(range)) {
        return from;
    }
    return from + (to - from + 0.1) / range * (v - v0);
}

} // namespace GraphMapping

// What each side of the graph shows (the four axis words) and how a zero
// line is drawn (bits 0x1..0x10, 0x400, 0x800 of the zero-line words).
enum : unsigned {
    GG_AXIS_LINE = 0x001,
    GG_MAJOR_IN = 0x002,
    GG_MAJOR_OUT = 0x004,
    GG_MINOR_IN = 0x008,
    GG_MINOR_OUT = 0x010,
    GG_LABELS = 0x020,
    GG_LABELS_ROTATED = 0x040,
    GG_TITLE = 0x080,
    GG_TITLE_ROTATED = 0x100,
    GG_PEN_A = 0x400,
    GG_PEN_B = 0x800,
};

// Everything a view tells its axes: where, which ranges, what to draw.
struct CGraphGridParams
{
    CRect outer;
    bool rectIsPlot = false;

    double xMin = 0, xMax = 0;
    double xStep = 0, xMinorStep = 0;
    QString xFormat = QStringLiteral("%0.0lf");
    QString xTitle;
    QString xUnit;
    int verticalLabelGap = 0; // left and right labels, in pen widths
    int xMinLabelGap = 0;     // pixels between neighbouring X labels

    double yMin = 0, yMax = 0;
    double yStep = 0, yMinorStep = 0;
    QString yFormat = QStringLiteral("%0.0lf");
    QString yTitle;
    QString yUnit;
    int horizontalLabelGap = 0; // top and bottom labels, in pen widths
    int yMinLabelGap = 0;

    unsigned topFlags = 0x1F;
    unsigned bottomFlags = 0xBF;
    unsigned leftFlags = 0x13F;
    unsigned rightFlags = 0x1F;
    unsigned hZeroFlags = 0x1F;
    unsigned vZeroFlags = 0x1F;
    bool hGridLines = true;
    bool vGridLines = true;
    bool clipLastXLabel = false;
    bool clipFirstXLabel = false;
    bool clipLastYLabel = false;
    bool clipFirstYLabel = false;
    COLORREF gridColor = 0xA8A8A8;
    COLORREF lineColorA = 200;
    COLORREF lineColorB = 51200;
    int plotTopInset = 0;
};

// Lets a view write its own tick labels; the text arrives formatted.
class CGraphGridDelegate
{
public:
    virtual ~CGraphGridDelegate() = default;
    virtual void FormatTopLabel(CGraphGrid *, double, QString &) {}
    virtual void FormatXLabel(CGraphGrid *, double, QString &) {}
    virtual void FormatYLabel(CGraphGrid *, double, QString &) {}
    virtual void FormatRightLabel(CGraphGrid *, double, QString &) {}
};

// The tick step for a range, with half of it as minor step and the label
// format: X formats reset to "%0.0lf", Y formats to "%5.0lf". A range of 0
// or less, or one that is not finite, gives step 0.
double CalcTickStep(double range, double *minorStep, QString *format);
double CalcTickStepY(double range, double *minorStep, QString *format);
// The smallest member of 1, 2, 5 x 10^k not below range / (count - 1).
double NiceStepX(double range, int count, QString *format);
double NiceStepY(double range, int count, QString *format);
double FirstTickAtOrAbove(double value, double step);
// The ticks from the first at or above `min` to `max`; none for a step
// that is not positive and finite, a range that is not finite, or more
// than 100,000 ticks.
std::vector<double> TickValues(double min, double max, double step);

// Chooses steps, minor steps and formats that fit the device context.
void CalcGraphLayout(CGraphGridParams &params, Dc *dc);
// Halves the Y step while it is larger than the Y range.
void FitYAxisStep(CGraphGridParams &params);

// Frame, grid, ticks, labels and titles of a chart, and the mapping between
// values and pixels.
class CGraphGrid
{
public:
    void Update(Dc *dc, const CGraphGridParams &params);
    void Draw(Dc *dc);
    void GetPlotRect(CRect *out) const;
    const CRect &PlotRect() const { return m_plot; }
    const CRect &BoundsRect() const { return m_bounds; }
    const CGraphGridParams &Params() const { return m_params; }
    void SetDelegate(CGraphGridDelegate *delegate) { m_delegate = delegate; }
    void SetYAxisInverted(bool inverted) { m_yInverted = inverted; }
    // Areas (logical) that texts of their own take next to the axes: a tick
    // label that would overlap one is left out.
    void SetLabelKeepOut(std::vector<CRect> areas) { m_keepOut = std::move(areas); }
    bool IsYAxisInverted() const { return m_yInverted; }

    int ValueToX(double v) const { return GraphMapping::Pixel(ValueToXd(v) + 0.5); }
    double ValueToXd(double v) const
    {
        return GraphMapping::Position(m_plot.left, m_plot.right, m_params.xMin, m_params.xMax, v);
    }
    int ValueToY(double v) const;
    double XToValue(double px) const;
    double YToValue(double py) const;

    void BeginZoom();
    int ZoomValueToX(double v) const;
    int ZoomValueToY(double v) const;

private:
    struct Side
    {
        int title = 0;
        int labels = 0;
        int ticks = 0;
        int firstOverhang = 0;
        int lastOverhang = 0;
    };
    enum class Axis { Top, Bottom, Left, Right };

    void CalcLayout(Dc *dc);
    Side MeasureSide(Dc *dc, Axis axis);
    QString Label(Axis axis, double value);
    void DrawZeroLines(Dc *dc, const DcPen &startPen);
    void DrawSide(Dc *dc, Axis axis, const DcPen &startPen);
    DcPen PenFor(unsigned flags, const DcPen &startPen) const;
    // Whether a label of `axis` showing `visible` would overlap a text
    // already drawn for another axis or a kept-out area.
    bool Collides(Axis axis, const CRect &visible) const;

    CGraphGridParams m_params;
    CRect m_plot;
    CRect m_frozenPlot;
    double m_frozenX0 = 0, m_frozenX1 = 0, m_frozenY0 = 0, m_frozenY1 = 0;
    bool m_zoom = false;
    CRect m_bounds;
    bool m_yInverted = false;
    bool m_fontsPending = true;
    DcFont m_labelFont;
    DcFont m_rotatedFont;
    bool m_hasGridPen = false;
    DcPen m_gridPen;
    DcPen m_penA;
    DcPen m_penB;
    int m_penWidth = 1;
    Side m_sides[4];
    CGraphGridDelegate *m_delegate = nullptr;
    std::vector<CRect> m_keepOut;
    // The texts of the draw under way, by axis.
    std::array<CAxisTextBoxes, 4> m_drawnTexts{CAxisTextBoxes(true), CAxisTextBoxes(true), CAxisTextBoxes(false),
                                               CAxisTextBoxes(false)};
};

/*
 * Shared steps for drawing histogram charts into a Dc. Begin saves the text colour, font, pen and
 * brush and paints the background, and End puts them back, so the two bracket each drawing.
 * NeedsLayout tells when LayOut must recompute the grid. LayOutHistogram fixes the axes first;
 * later, FitHistogram fits them to the data, and PercentTop gives it a percent top in 5 % steps.
 * The Draw functions paint bars, a limit line, the origin and an empty-data note in the scheme's
 * colours.
 */
#include "views/CoverChart.h"

#include "platform/draw/Dc.h"
#include "views/GraphGrid.h"
#include "views/Kardo6Scheme.h"

#include <algorithm>
#include <cmath>

namespace CoverChart {

TSavedDc Begin(Dc *dc, const CRect &whole)
{
    const CKardo6Scheme *scheme = GetColorScheme();
    TSavedDc saved;
    saved.text = dc->GetTextColor();
    saved.font = dc->SelectFont(scheme->LabelFont());
    dc->SetTextColor(scheme->textColor);
    saved.pen = dc->SelectPen(DcPen{PS_SOLID, 1, scheme->textColor});
    saved.brush = dc->SelectBrush(DcBrush{scheme->backgroundColor});
    dc->Rectangle(whole);
    return saved;
}

void End(Dc *dc, const TSavedDc &saved)
{
    dc->SelectPen(saved.pen);
    dc->SelectBrush(saved.brush);
    dc->SelectFont(saved.font);
    dc->SetTextColor(saved.text);
}

bool NeedsLayout(const TFrame &frame, const CRect &view, bool force)
{
    // The layout is redone when forced, when the view rectangle changed, or when the scheme's grid
    // colour differs from the one last laid out with.
    return force || !(view == frame.previousView) || GetColorScheme()->gridColor != frame.gridColourSeen;
}

void LayOut(Dc *dc, TFrame f, const CRect &outer, const CRect &view, unsigned rightFlags)
{
    f.gridColourSeen = GetColorScheme()->gridColor;
    f.params.rectIsPlot = false;
    f.params.topFlags = GG_AXIS_LINE;
    f.params.bottomFlags = 0x35;
    f.params.leftFlags = 0x35;
    f.params.rightFlags = rightFlags;
    f.params.hZeroFlags = GG_AXIS_LINE;
    f.params.hGridLines = true;
    f.params.gridColor = f.gridColourSeen;
    f.params.outer = outer;
    CalcGraphLayout(f.params, dc);
    f.grid.Update(dc, f.params);
    f.grid.GetPlotRect(&f.plot);
    // After the first pass, the params describe the plot rectangle just found rather than the
    // outer one.
    f.params.rectIsPlot = true;
    f.params.outer = f.plot;
    f.previousView = view;
}

void LayOutHistogram(Dc *dc, TFrame frame, const QString &unit, double factor, const CRect &outer, const CRect &view,
                     unsigned rightFlags)
{
    frame.params.xUnit = QStringLiteral(" ") + unit;
    frame.params.yUnit = QStringLiteral("%");
    frame.params.xMin = 0;
    frame.params.xMax = 25 * factor;
    frame.params.yMin = 0;
    frame.params.yMax = 100;
    LayOut(dc, frame, outer, view, rightFlags);
}

void FitHistogram(Dc *dc, CGraphGridParams &params, double xMin, double xMax, double peak, double &previousTop,
                  double &previousSpanX)
{
    params.xMin = xMin;
    params.xMax = xMax;
    const double p = PercentTop(previousTop, peak);
    params.yMin = 0;
    params.yMax = p;
    const double spanX = xMax - xMin;
    // The layout and the stored values change only when the x span or the percent top moved beyond
    // rounding noise.
    if (std::abs(spanX - previousSpanX) > 1e-14 || std::abs(p - previousTop) > 1e-14) {
        CalcGraphLayout(params, dc);
        previousSpanX = spanX;
        previousTop = p;
    }
}

double CoverAxisMax(int smallest, int largest, int lower)
{
    // The axis runs 5 past the largest value, kept within 25..256, then raised to at least
    // smallest + 1 and lower + 5: largest 40, smallest 10 and lower 50 give 55.
    int base = std::clamp(largest + 5, 25, 256);
    base = std::max(base, smallest + 1);
    return std::max(base, lower + 5);
}

double PercentTop(double &previousTop, double peak)
{
    double m = previousTop;
    // The top lags the peak in 5 % steps: from 100 with peak 37 it drops to 40, and a peak of 40
    // then lifts it to 45. It is stored unclamped but returned within 20..100.
    while (m - peak > 5) {
        m -= 5;
    }
    while (peak >= m && m <= 1000) {
        m += 5;
    }
    previousTop = m;
    return std::clamp(m, 20.0, 100.0);
}

void DrawClasses(Dc *dc, const CGraphGrid &grid, const std::array<int, 256> &values, double divisor, double factor,
                 int lower, int filledUpTo)
{
    const CKardo6Scheme *scheme = GetColorScheme();
    for (int i = 0; i < 256; ++i) {
        const int xl = grid.ValueToX((i - 0.5) * factor);
        const int xr = grid.ValueToX((i + 0.5) * factor);
        int left = xl + 2;
        int right = xr - 1;
        // Bars are inset to leave a gap, unless less than 5 px would remain; then the class's full
        // width is used.
        if (xr - left < 5) {
            left = xl;
            right = xr;
        }
        const COLORREF colour = i < lower ? scheme->statisticsLineColor : scheme->dataColor;
        dc->SelectPen(DcPen{PS_SOLID, 1, colour});
        // Classes up to filledUpTo are filled and later ones only outlined.
        dc->SelectBrush(i <= filledUpTo ? DcBrush{colour} : DcBrush::Null());
        dc->Rectangle(left, grid.ValueToY(values[static_cast<std::size_t>(i)] / divisor), right, grid.ValueToY(0));
    }
}

void DrawLimitLine(Dc *dc, const CGraphGrid &grid, int lower, double factor, int topInset)
{
    const int x = grid.ValueToX(lower * factor);
    // No line is drawn for lower 0 or below, or where it would fall on or left of the plot's left
    // edge.
    if (lower > 0 && x > grid.PlotRect().left) {
        dc->SelectPen(DcPen{PS_DOT, 1, GetColorScheme()->statisticsLineColor});
        dc->MoveTo(x, grid.PlotRect().top + topInset);
        dc->LineTo(x, grid.PlotRect().bottom);
    }
}

void DrawOrigin(Dc *dc, const CGraphGrid &grid)
{
    dc->SelectPen(DcPen{PS_SOLID, 3, GetColorScheme()->originColor});
    dc->MoveTo(grid.ValueToX(0), grid.PlotRect().top);
    dc->LineTo(grid.ValueToX(0), grid.PlotRect().bottom);
}

void DrawEmptyNote(Dc *dc, const CGraphGrid &grid, const QString &text)
{
    CRect plot = grid.PlotRect();
    // An empty plot rectangle leaves the Dc untouched.
    if (plot.IsRectEmpty()) {
        return;
    }
    dc->SelectFont(GetColorScheme()->LabelFont());
    dc->SetTextColor(GetColorScheme()->textColor);
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &plot, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

} // namespace CoverChart

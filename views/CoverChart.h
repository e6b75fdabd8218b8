#pragma once

#include "platform/draw/DcTypes.h"

#include <QString>

#include <array>

class CGraphGrid;
class Dc;
struct CGraphGridParams;

// The frame every cover-meter view draws first, and the class bars the
// snapshot and statistics views share.
namespace CoverChart {

struct TSavedDc
{
    COLORREF text = 0;
    DcFont font;
    DcPen pen;
    DcBrush brush;
};
// Selects the label font, text colour and frame pen, and fills `whole`
// with the background.
TSavedDc Begin(Dc *dc, const CRect &whole);
void End(Dc *dc, const TSavedDc &saved);

struct TFrame
{
    CGraphGrid &grid;
    CGraphGridParams &params;
    CRect &plot;
    CRect &previousView;
    COLORREF &gridColourSeen;
};
bool NeedsLayout(const TFrame &frame, const CRect &view, bool force);
// Lays the axes out with the ranges and units already in the record and
// `outer` as outer rectangle, then keeps the plot where it is for later
// layouts.
void LayOut(Dc *dc, TFrame frame, const CRect &outer, const CRect &view, unsigned rightFlags);

// The first layout of a histogram: cover classes along X (0 to 25 mm in
// the unit), percent up to 100 along Y.
void LayOutHistogram(Dc *dc, TFrame frame, const QString &unit, double factor, const CRect &outer, const CRect &view,
                     unsigned rightFlags);
// A histogram's ranges for the data: X from xMin to xMax, Y up to the
// percent top for the highest class; the steps are laid out again when a
// span changed.
void FitHistogram(Dc *dc, CGraphGridParams &params, double xMin, double xMax, double peak, double &previousTop,
                  double &previousSpanX);

// Upper end of a cover axis in millimetres: 5 beyond the largest cover, at
// least 25 and at most 256, beyond the smallest and 5 beyond the limit.
double CoverAxisMax(int smallest, int largest, int lower);
// The percent axis top for a highest class of `peak` percent, moving from
// the previous top in steps of 5; the previous top is updated. Returns the
// top limited to 20..100.
double PercentTop(double &previousTop, double peak);
// One bar per 1-mm class of height values[i] / divisor percent; classes
// below the limit in the statistics line colour, classes above `filledUpTo`
// hollow.
void DrawClasses(Dc *dc, const CGraphGrid &grid, const std::array<int, 256> &values, double divisor, double factor,
                 int lower, int filledUpTo);
// The dotted limit line (when the limit is set and inside the plot) and the
// origin line.
void DrawLimitLine(Dc *dc, const CGraphGrid &grid, int lower, double factor, int topInset);
void DrawOrigin(Dc *dc, const CGraphGrid &grid);
// A chart without data says so in the middle of its plot, in the label
// font and text colour, instead of showing an empty frame.
void DrawEmptyNote(Dc *dc, const CGraphGrid &grid, const QString &text);

} // namespace CoverChart

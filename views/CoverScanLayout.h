#pragma once

#include "platform/draw/DcTypes.h"

#include <cstdint>

class CGraphGrid;
class CPanZoom;
class ICoverStore;
class Dc;
struct CGraphGridParams;

// The pan and zoom set-up the area, line and cross scans share. Ranges in
// display units; `current` is the instrument's current position there.
namespace CoverScanLayout {

void SetUpX(CPanZoom &pz, double xMin, double xMax, bool limitToData, double fx, double current);
void SetUpY(CPanZoom &pz, double yExtent, bool limitToData, double rowSpan, int currentLine);
// The store's millimetres per position count; the default scale for one
// that is not a positive number.
double ScaleOf(const ICoverStore *store);
// Floor of a value in position counts, 0 for NaN, kept within +-4e9.
std::int64_t FloorPosition(double v);
// Layout steps, the Y step rounded up to whole rows.
void FitSteps(CGraphGridParams &params, Dc *dc, double rowSpan);
// The set-up of a new view: 62 rows of `rowSpan`, no margins, elasticity,
// inertia or bounce.
void Reset(CPanZoom &pz, double fx, double rowSpan);

// A press on a view: it pans the controller once the pointer has moved
// more than 8 pixels from where the press began.
struct TDragGate
{
    int pressX = -1;
    int pressY = -1;
    bool pressed = false;

    // Passes the press on; `accepted` says whether it may start a drag.
    void Press(CPanZoom &pz, int x, int y, bool accepted);
    void Move(CPanZoom &pz, int x, int y) const;
    void Release(CPanZoom &pz, int x, int y);
};

// What the scans keep of their axes between draws.
struct TScanAxes
{
    CGraphGrid &grid;
    CGraphGridParams &params;
    CPanZoom &pz;
    CRect &plot;
    CRect &previousGraph;
    COLORREF &gridColourSeen;
    double &spanX;
    double &spanY;
};
// Applies the zoom factors, lays the axes out when the graph rectangle,
// the units, the data or the scheme's grid colour changed (then returns
// true) or only refits the steps when a visible span changed, and draws
// the axes. Leaves the Dc transparent and aligned top-left.
bool DrawAxes(Dc *dc, TScanAxes axes, const CRect &graph, bool force, int zoomX, int zoomY, const QString &xUnit,
              const QString &yUnit, double rowSpan, bool gridLines = true);

} // namespace CoverScanLayout

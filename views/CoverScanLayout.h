#pragma once

class CPanZoom;
class Dc;
struct CGraphGridParams;

// The pan and zoom set-up the area, line and cross scans share. Ranges in
// display units; `current` is the instrument's current position there.
namespace CoverScanLayout {

void SetUpX(CPanZoom &pz, double xMin, double xMax, bool limitToData, double fx, double current);
void SetUpY(CPanZoom &pz, double yExtent, bool limitToData, double rowSpan, int currentLine);
// Layout steps, the Y step rounded up to whole rows.
void FitSteps(CGraphGridParams &params, Dc *dc, double rowSpan);
// The set-up of a new view: 62 rows of `rowSpan`, no margins, elasticity,
// inertia or bounce.
void Reset(CPanZoom &pz, double fx, double rowSpan);

} // namespace CoverScanLayout

/*
 * Traces the two emblem outlines and places them in the drawing's lower-left corner as 3-D
 * polylines on the ReportURL layer. The outline is a superellipse of 517 points and the mark a
 * circle of 51 points, both in units of 0 to 100. AddEmblem measures the outline and stores
 * emblemMinX, emblemMinY and emblemScale; PlaceEmblemPoints applies these to both outlines, so
 * AddEmblem must run before AddEmblemMark.
 */
#include "export/ZevrakDXFExporter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

constexpr int kOutlinePoints = 517;
constexpr int kMarkPoints = 51;

void AppendPoint(DxfPolyline &polyline, double x, double y)
{
    // Emblem points have zero size and depth.
    DxfPoint point(x, y, 0.0);
    point.layer = polyline.layer;
    point.size = 0.0;
    point.depth = 0.0;
    point.height = -1.0;
    polyline.points.push_back(point);
}

} // namespace

// A plain rounded square, 100 units wide, traced once round and closed.
void GetEmblemOutline(DxfPolyline &polyline)
{
    const int steps = kOutlinePoints - 1;
    for (int i = 0; i <= steps; ++i) {
        // The `i % steps` makes the last point equal to the first exactly, so the outline closes
        // without a gap.
        const double angle = 2.0 * M_PI * (i % steps) / steps;
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        // A superellipse of exponent 4: |x|^4 + |y|^4 = 1.
        const double x = std::copysign(std::sqrt(std::abs(c)), c);
        const double y = std::copysign(std::sqrt(std::abs(s)), s);
        // Maps the range -1..1 to 0..100 on both axes.
        AppendPoint(polyline, 50.0 + 50.0 * x, 50.0 + 50.0 * y);
    }
}

// A circle in the middle of the outline, closed.
void GetEmblemMarkOutline(DxfPolyline &polyline)
{
    const int steps = kMarkPoints - 1;
    for (int i = 0; i <= steps; ++i) {
        const double angle = 2.0 * M_PI * (i % steps) / steps;
        // Radius 20 around (50, 50), so the mark stays inside the outline.
        AppendPoint(polyline, 50.0 + 20.0 * std::cos(angle), 50.0 + 20.0 * std::sin(angle));
    }
}

void ZevrakDXFExporter::PlaceEmblemPoints(DxfPolyline &polyline) const
{
    for (DxfPoint &point : polyline.points) {
        // With scale 0.5, emblemMinX 0 and bounds.min.x 10, a point at x 100 lands at 50 + 1 + 10
        // = 61. The 2 × scale term keeps the emblem two of its own units in from the corner.
        point.x = (point.x - emblemMinX) * emblemScale + 2.0 * emblemScale + bounds.min.x;
        point.y = (point.y - emblemMinY) * emblemScale + 2.0 * emblemScale + bounds.min.y;
        // In 2-D, z stays at the 0 that AppendPoint gave.
        if (threeD)
            point.z = bounds.min.z;
    }
}

void ZevrakDXFExporter::AddEmblem()
{
    DxfPolyline polyline;
    polyline.layer = FindOrAddLayer("ReportURL");
    GetEmblemOutline(polyline);
    double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
    for (const DxfPoint &point : polyline.points) {
        minX = std::min(minX, point.x);
        minY = std::min(minY, point.y);
        maxX = std::max(maxX, point.x);
        maxY = std::max(maxY, point.y);
    }
    emblemMinX = minX;
    emblemMinY = minY;
    // The emblem spans 5 % of the shorter side: bounds 200 by 100 give a scale of min(0.1, 0.05) =
    // 0.05, so a 100-unit outline becomes 5 wide. Bounds of zero width give scale 0.
    emblemScale = std::min(0.05 * (bounds.max.x - bounds.min.x) / (maxX - minX),
                           0.05 * (bounds.max.y - bounds.min.y) / (maxY - minY));
    PlaceEmblemPoints(polyline);
    polylines3D.push_back(std::move(polyline));
}

void ZevrakDXFExporter::AddEmblemMark()
{
    DxfPolyline polyline;
    polyline.layer = FindOrAddLayer("ReportURL");
    // Uses the origin and scale stored by AddEmblem, so the circle sits inside the outline.
    GetEmblemMarkOutline(polyline);
    PlaceEmblemPoints(polyline);
    polylines3D.push_back(std::move(polyline));
}

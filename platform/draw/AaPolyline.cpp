/*
 * Draws a thick polyline by building one closed outline and handing it to the Dc to fill. The left
 * edge is offset by +halfWidth along each segment's normal and the right edge by -halfWidth. Inner
 * corners sit where neighbouring offset lines cross. The left edge, followed by the reversed right
 * edge, forms the polygon. The colour is premultiplied by its alpha before the fill.
 */
#include "platform/draw/AaPolyline.h"

#include "platform/draw/Dc.h"

#include <QPointF>

#include <cmath>
#include <vector>

namespace {

QPointF Normal(QPointF from, QPointF to, double w)
{
    const QPointF d = to - from;
    const double length = std::hypot(d.x(), d.y());
    // The direction turned a quarter turn and scaled to length w: from (0,0) to (10,0) with w = 2
    // gives (0, 2). Repeated points are dropped before this is called, so the length is never
    // zero.
    return QPointF(-d.y(), d.x()) * (w / length);
}

double Cross(QPointF a, QPointF b)
{
    return a.x() * b.y() - a.y() * b.x();
}

// Where the offset lines of segments p0-p1 and p1-p2 meet; the plain offset
// point when the segments are (nearly) parallel, so straight runs get no
// spike.
QPointF OffsetJoin(QPointF p0, QPointF p1, QPointF p2, double w)
{
    const QPointF n1 = Normal(p0, p1, w);
    const QPointF n2 = Normal(p1, p2, w);
    const QPointF d1 = p1 - p0, d2 = p2 - p1;
    const double l1 = std::hypot(d1.x(), d1.y()), l2 = std::hypot(d2.x(), d2.y());
    const double det = Cross(d1 / l1, d2 / l2);
    if (std::abs(det) <= 1e-11) {
        return p1 + n1;
    }
    const QPointF a = p0 + n1, b = p1 + n2;
    // Solves a + d1·t = b + d2·s for t by crossing with d2; sharp turns put the point far out.
    const double t = Cross(b - a, d2) / Cross(d1, d2);
    return a + d1 * t;
}

} // namespace

void DrawAAPolyline(Dc *dc, const double *xs, const double *ys, int count, double halfWidth, std::uint32_t colour)
{
    const unsigned alpha = colour >> 24;
    if (dc == nullptr || xs == nullptr || ys == nullptr || count <= 0 || alpha == 0 || !std::isfinite(halfWidth)) {
        return;
    }
    std::vector<QPointF> points;
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
            continue;
        }
        const QPointF p(xs[i], ys[i]);
        // Only consecutive duplicates are dropped, so a path may revisit an earlier point.
        if (points.empty() || points.back() != p) {
            points.push_back(p);
        }
    }
    const std::size_t n = points.size();
    if (n < 2) {
        return;
    }
    std::vector<QPointF> left(n), right(n);
    left[0] = points[0] + Normal(points[0], points[1], halfWidth);
    right[0] = points[0] - Normal(points[0], points[1], halfWidth);
    for (std::size_t i = 1; i + 1 < n; ++i) {
        left[i] = OffsetJoin(points[i - 1], points[i], points[i + 1], halfWidth);
        right[i] = OffsetJoin(points[i - 1], points[i], points[i + 1], -halfWidth);
    }
    left[n - 1] = points[n - 1] + Normal(points[n - 2], points[n - 1], halfWidth);
    right[n - 1] = points[n - 1] - Normal(points[n - 2], points[n - 1], halfWidth);

    std::vector<QPointF> outline(left);
    outline.insert(outline.end(), right.rbegin(), right.rend());
    for (const QPointF &p : outline) {
        if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
            return;
        }
    }
    // Example: colour 0x80FF0000 (alpha 128, blue 255) gives blue 255·128/255 = 128, so rgba is
    // 0x80800000.
    auto premultiply = [alpha](unsigned c) { return c * alpha / 255; };
    const std::uint32_t rgba = premultiply(colour & 0xFF) | (premultiply((colour >> 8) & 0xFF) << 8) |
                               (premultiply((colour >> 16) & 0xFF) << 16) | (alpha << 24);
    dc->FillAaPolygon(outline, rgba);
}

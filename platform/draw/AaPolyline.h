#pragma once

#include <cstdint>

class Dc;

// A thick anti-aliased polyline through (xs[i], ys[i]), logical pixels,
// `halfWidth` on each side of the path, joins without a miter limit.
// `colour` holds red in the low byte, then green, then blue, and the
// opacity (0 transparent .. 255 opaque) in the high byte. Points that are
// not finite are skipped, repeated points dropped; it draws nothing with
// fewer than two distinct points.
void DrawAAPolyline(Dc *dc, const double *xs, const double *ys, int count, double halfWidth, std::uint32_t colour);

#pragma once

#include "platform/draw/DcTypes.h"

#include <QImage>
#include <QPointF>

#include <cstdint>
#include <vector>

// Rasterises a closed polygon with AGG's scanline anti-aliasing (24.8 fixed
// point, power gamma 1.3) straight into a 32-bit image's pixels, inside
// `clip` (image pixels). The points are moved by `shift` first. `rgba`
// holds red in the low byte and the opacity in the high byte, its colour
// already premultiplied. A premultiplied target blends as such; any other
// 32-bit target with AGG's plain BGRA blend.
void RenderAaPolygon(QImage &image, const CRect &clip, const std::vector<QPointF> &outline, QPointF shift,
                     std::uint32_t rgba, bool premultipliedTarget);

/*
 * Fills a polygon with AGG. RenderAaPolygon intersects the clip with the image, rejects outlines
 * of fewer than three points and images that are not 32-bit, and picks AGG's premultiplied or
 * plain BGRA pixel format. Render wraps the image's pixels in an AGG buffer, feeds the shifted
 * points to the scanline rasterizer in 24.8 fixed point, and blends the solid colour.
 */
#include "platform/draw/AaRaster.h"

#include <agg_basics.h>
#include <agg_gamma_functions.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>

namespace {

// Far enough outside any picture, and well inside the 24.8 fixed-point range.
constexpr double CoordinateLimit = 1 << 20;

int Subpixel(double v)
{
    // Example: 10.3 becomes lround(2636.8) = 2637 in 1/256-pixel units. Values beyond ±2^20 are
    // clamped first, so the product fits in an int.
    return static_cast<int>(std::lround(std::clamp(v, -CoordinateLimit, CoordinateLimit) * 256.0));
}

template <class PixFmt>
void Render(QImage &image, const CRect &clip, const std::vector<QPointF> &outline, QPointF shift, std::uint32_t rgba)
{
    // The caller made sure nobody else shares these pixels.
    auto *bits = const_cast<agg::int8u *>(image.constBits());
    agg::rendering_buffer buffer(bits, static_cast<unsigned>(image.width()), static_cast<unsigned>(image.height()),
                                 static_cast<int>(image.bytesPerLine()));
    PixFmt pixels(buffer);
    agg::renderer_base<PixFmt> renderer(pixels);
    // AGG's renderer clip is inclusive, hence right - 1 and bottom - 1; false means there is
    // nothing to draw.
    if (!renderer.clip_box(clip.left, clip.top, clip.right - 1, clip.bottom - 1)) {
        return;
    }
    agg::rasterizer_scanline_aa<> rasterizer;
    rasterizer.gamma(agg::gamma_power(1.3));
    rasterizer.clip_box(clip.left, clip.top, clip.right, clip.bottom);
    int lastX = 0, lastY = 0;
    bool first = true;
    for (const QPointF &p : outline) {
        const int x = Subpixel(p.x() + shift.x());
        const int y = Subpixel(p.y() + shift.y());
        if (first) {
            rasterizer.move_to(x, y);
            first = false;
        } else if (x != lastX || y != lastY) {
            rasterizer.line_to(x, y);
        }
        lastX = x;
        lastY = y;
    }
    rasterizer.close_polygon();
    agg::scanline_u8 scanline;
    const agg::rgba8 color(rgba & 0xFF, (rgba >> 8) & 0xFF, (rgba >> 16) & 0xFF, rgba >> 24);
    agg::render_scanlines_aa_solid(rasterizer, scanline, renderer, color);
}

} // namespace

void RenderAaPolygon(QImage &image, const CRect &clip, const std::vector<QPointF> &outline, QPointF shift,
                     std::uint32_t rgba, bool premultipliedTarget)
{
    const CRect c = clip.Intersect(CRect(0, 0, image.width(), image.height()));
    if (outline.size() < 3 || c.IsRectEmpty() || image.depth() != 32) {
        return;
    }
    if (premultipliedTarget) {
        Render<agg::pixfmt_bgra32_pre>(image, c, outline, shift, rgba);
    } else {
        Render<agg::pixfmt_bgra32>(image, c, outline, shift, rgba);
    }
}

/*
 * Draws the Dc's operations with a QPainter on an image, on a printer or through a borrowed
 * painter, and keeps the Dc's own pixel rules for thin lines, rectangles and fills by computing
 * those pixels itself. Sync pushes the Dc state (origin and clip) to the painter only when needed,
 * and Visible caches the logical rectangle that can show anything; StateChanged invalidates both.
 * The drawing methods that rely on the painter's transform call Sync first. On an owned 32-bit
 * image, solid fills, the thin lines built from them and stretched RGB32 images are written
 * straight into the pixels through m_bits. Text goes through a per-thread TextCache keyed by font
 * and device DPI, while Font keeps the QFont and QFontMetrics of the last font asked for.
 */
#include "platform/draw/QtDc.h"

#include "platform/draw/AaRaster.h"
#include "platform/draw/FontMapping.h"
#include "platform/draw/TextCache.h"

#include <QLinearGradient>
#include <QPrinter>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

// Clamps a 64-bit coordinate into the int range without overflowing.
int ClampInt(long long v)
{
    // Half the int range leaves room for the +1 and width arithmetic that callers do on the
    // result: 3,000,000,000 becomes 1,073,741,823, and adding 1 to that still fits.
    return static_cast<int>(std::clamp<long long>(v, INT_MIN / 2, INT_MAX / 2));
}

// True for the formats that store each pixel as one 32-bit word 0xAARRGGBB, the layout FillClamped
// and DoStretchedImage write; a null image gives false.
bool IsDirectSurface(const QImage *image)
{
    return image != nullptr && (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32 ||
                                image->format() == QImage::Format_ARGB32_Premultiplied);
}

} // namespace

QtDc::QtDc(QImage &image)
    : m_own(std::make_unique<QPainter>()), m_painter(m_own.get()), m_surface(&image), m_deviceSize(image.size())
{
    // The painter and the anti-aliased rasteriser must write into the same,
    // unshared pixels.
    image.detach();
    m_painter->begin(&image);
    if (IsDirectSurface(&image)) {
        // Only these formats get m_bits; any other image leaves it null, so its fills go through
        // the painter. The stride is counted in pixels, not bytes.
        m_bits = reinterpret_cast<std::uint32_t *>(const_cast<uchar *>(image.constBits()));
        m_stride = image.bytesPerLine() / 4;
    }
}

// A printer has no image, so m_surface and m_bits stay null. Fills use the painter, CopyImage
// returns an empty image, and anti-aliased polygons go through a tile. The device size is the
// printer's width and height in its own device units.
QtDc::QtDc(QPrinter &printer) : Dc(true), m_own(std::make_unique<QPainter>()), m_painter(m_own.get())
{
    m_painter->begin(&printer);
    m_deviceSize = QSize(printer.width(), printer.height());
}

// The painter is borrowed: m_own stays empty, and the destructor leaves the painter active. m_bits
// is never set here, so fills use the painter even when `surface` is a 32-bit image; FillAaPolygon
// and CopyImage are what use the surface.
QtDc::QtDc(QPainter &painter, QImage *surface, bool printing) : Dc(printing), m_painter(&painter), m_surface(surface)
{
    if (painter.device() != nullptr) {
        m_deviceSize = QSize(painter.device()->width(), painter.device()->height());
    }
}

QtDc::~QtDc()
{
    // Ending the owned painter finishes its drawing on the image or printer; a borrowed painter is
    // left to its owner.
    if (m_own && m_own->isActive()) {
        m_own->end();
    }
}

void QtDc::Sync()
{
    if (m_synced) {
        return;
    }
    // Translating by minus the origin puts logical point (org) at device (0, 0). The clip is kept
    // in device coordinates, so it is first cut to the device and then set in logical coordinates,
    // because setClipRect goes through the new transform. For example, origin (100, 50) and clip
    // (0, 0, 10, 10) give a painter clip of (100, 50, 10, 10), which maps back to device (0, 0,
    // 10, 10).
    const QPoint org = State().origin;
    m_painter->setTransform(QTransform::fromTranslate(-org.x(), -org.y()));
    if (State().clip) {
        const CRect c = State().clip->Intersect(CRect(0, 0, m_deviceSize.width(), m_deviceSize.height()));
        m_painter->setClipRect(QRect(c.left + org.x(), c.top + org.y(), c.Width(), c.Height()));
    } else {
        m_painter->setClipping(false);
    }
    m_synced = true;
}

const CRect &QtDc::Visible() const
{
    // Cached until StateChanged. The result is the device rectangle intersected with the clip,
    // then moved into logical coordinates by adding the origin, the inverse of Sync's transform.
    // An empty result means nothing can show, and callers return early.
    if (!m_visibleValid) {
        CRect v(0, 0, m_deviceSize.width(), m_deviceSize.height());
        if (State().clip) {
            v = v.Intersect(*State().clip);
        }
        v.OffsetRect(State().origin.x(), State().origin.y());
        m_visible = v;
        m_visibleValid = true;
    }
    return m_visible;
}

void QtDc::FillClamped(const CRect &r, const QColor &color)
{
    const CRect c = r.Intersect(Visible());
    if (c.IsRectEmpty()) {
        return;
    }
    if (m_bits != nullptr) {
        // The clip and the image bounds are already applied: write the
        // pixels as the painter would, without its per-call cost.
        const std::uint32_t pixel = 0xFF000000u | color.rgb();
        // Logical row y is image row y - origin.y, m_stride pixels after the previous one. Alpha
        // is forced to 255 whatever the colour carries.
        const QPoint org = State().origin;
        const qsizetype width = c.Width();
        for (int y = c.top; y < c.bottom; ++y) {
            std::uint32_t *start = m_bits + (y - org.y()) * m_stride + (c.left - org.x());
            std::fill(start, start + width, pixel);
        }
        return;
    }
    // The painter path, unlike the direct one, needs the origin and clip pushed to the painter
    // first.
    Sync();
    m_painter->fillRect(QRect(c.left, c.top, c.Width(), c.Height()), color);
}

void QtDc::DoFill(const CRect &r, COLORREF color)
{
    FillClamped(r, ToQColor(color));
}

// Draws a one-pixel line from `from` up to, but not including, `to`, using the pen's dots or
// dashes. In opaque background mode the gaps are drawn in the background colour. Every pixel goes
// through FillClamped.
void QtDc::Line1(QPoint from, QPoint to)
{
    const DcPen &pen = State().pen;
    const QColor on = ToQColor(pen.color);
    const bool opaque = State().bkMode == OPAQUE;
    const QColor off = ToQColor(State().bkColor);
    // PS_DOT repeats one pixel on and one off (period 2), PS_DASH six on and two off (period 8),
    // and any other style is solid. isOn is true while step mod period is below the on length; for
    // a dash, step 7 gives 7 % 8 = 7, which is not below 6, so that pixel is off.
    const int period = pen.style == PS_DOT ? 2 : pen.style == PS_DASH ? 8 : 1;
    const int onLength = pen.style == PS_DOT ? 1 : pen.style == PS_DASH ? 6 : 1;
    auto isOn = [&](long long step) { return step % period < onLength; };

    const long long x0 = from.x(), y0 = from.y(), x1 = to.x(), y1 = to.y();
    const CRect vis = Visible();
    if (vis.IsRectEmpty()) {
        return;
    }
    // Straight lines are runs of fills, clamped to what can show, so even a
    // line across the whole int range costs only the visible pixels.
    if (y0 == y1 || x0 == x1) {
        const bool horizontal = y0 == y1;
        const long long a = horizontal ? x0 : y0;
        const long long b = horizontal ? x1 : y1;
        if (a == b) {
            return;
        }
        const long long dir = b > a ? 1 : -1;
        const long long last = b - dir; // the end point is left out
        // lo..hi is the drawn run cut to the visible span. From x = 2 to 10 with vis.left 5, last
        // is 9, so pixels 5..9 are drawn. A line whose fixed row or column lies outside Visible
        // draws nothing.
        long long lo = std::min(a, last), hi = std::max(a, last);
        lo = std::max<long long>(lo, horizontal ? vis.left : vis.top);
        hi = std::min<long long>(hi, (horizontal ? vis.right : vis.bottom) - 1);
        const long long fixed = horizontal ? y0 : x0;
        if (lo > hi || fixed < (horizontal ? vis.top : vis.left) || fixed >= (horizontal ? vis.bottom : vis.right)) {
            return;
        }
        auto fill = [&](long long s, long long e, const QColor &c) {
            const int p = ClampInt(std::min(s, e)), q = ClampInt(std::max(s, e));
            if (horizontal) {
                FillClamped(CRect(p, ClampInt(fixed), q + 1, ClampInt(fixed) + 1), c);
            } else {
                FillClamped(CRect(ClampInt(fixed), p, ClampInt(fixed) + 1, q + 1), c);
            }
        };
        if (period == 1) {
            fill(lo, hi, on);
            return;
        }
        // Patterned runs go pixel by pixel. The phase is counted from `from` as |v - a|, so
        // clipping the start does not shift the pattern. Gaps are painted only when the background
        // is opaque.
        for (long long v = lo; v <= hi; ++v) {
            const bool lit = isOn(std::llabs(v - a));
            if (lit || opaque) {
                fill(v, v, lit ? on : off);
            }
        }
        return;
    }
    const long long dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    if (std::max(dx, -dy) > 65536) {
        // Far longer than any picture: leave the clipping to the painter.
        Sync();
        // This path strokes with a solid pen, so neither the dash pattern nor the opaque
        // background applies to it.
        m_painter->setPen(QPen(on, 1));
        m_painter->drawLine(from, to);
        return;
    }
    // Bresenham's algorithm with err = dx + dy, where dy is negative: x moves when 2·err >= dy,
    // and y moves when 2·err <= dx. The loop stops on reaching `to`, which is not drawn. step
    // counts every pixel along the line, including hidden ones, so the dash phase is kept.
    const long long sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    long long err = dx + dy, x = x0, y = y0, step = 0;
    while (x != x1 || y != y1) {
        const bool lit = isOn(step);
        if ((lit || opaque) && vis.PtInRect(static_cast<int>(x), static_cast<int>(y))) {
            FillClamped(
                CRect(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x) + 1, static_cast<int>(y) + 1),
                lit ? on : off);
        }
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
        ++step;
    }
}

void QtDc::DoLine(QPoint from, QPoint to)
{
    const DcPen &pen = State().pen;
    // Widths 0 and 1 take Line1 for exact pixels. Wider pens are stroked by the painter, solid
    // whatever the style, with round caps and joins and the width capped at 4096.
    if (pen.width <= 1) {
        Line1(from, to);
        return;
    }
    Sync();
    m_painter->setPen(QPen(ToQColor(pen.color), std::min(pen.width, 4096), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawLine(from, to);
}

void QtDc::DoPolygon(const QPoint *points, int count)
{
    Sync();
    const DcPen &pen = State().pen;
    // A null pen draws no outline; otherwise a width below 1 becomes 1 and one above 4096 is
    // capped. Odd-even filling leaves holes where a self-crossing outline overlaps itself an even
    // number of times.
    m_painter->setPen(pen.IsNull() ? QPen(Qt::NoPen) : QPen(ToQColor(pen.color), std::clamp(pen.width, 1, 4096)));
    m_painter->setBrush(State().brush.null ? QBrush(Qt::NoBrush) : QBrush(ToQColor(State().brush.color)));
    m_painter->drawPolygon(points, count, Qt::OddEvenFill);
}

void QtDc::DoRectangle(const CRect &r)
{
    const DcPen &pen = State().pen;
    const DcBrush &brush = State().brush;
    // With no pen, the filled area is one pixel smaller on the right and bottom: (0, 0, 10, 10)
    // fills (0, 0, 9, 9).
    if (pen.IsNull()) {
        if (!brush.null) {
            DoFill(CRect(r.left, r.top, r.right - 1, r.bottom - 1), brush.color);
        }
        return;
    }
    // With a pen, the fill is inset by one on every side, which leaves the border pixels to the
    // outline.
    if (!brush.null) {
        DoFill(CRect(r.left + 1, r.top + 1, r.right - 1, r.bottom - 1), brush.color);
    }
    if (pen.width <= 1) {
        // The outline covers the outermost pixels inside the rectangle.
        const int l = r.left, t = r.top, rr = r.right - 1, b = r.bottom - 1;
        // A one-pixel-wide or one-pixel-high outline is filled as a single solid rectangle, with
        // no dash pattern.
        if (rr == l || b == t) {
            DoFill(CRect(l, t, rr + 1, b + 1), pen.color);
            return;
        }
        // Each Line1 leaves out its end point, and the next side starts there, so the sides cover
        // every border pixel once. For (0, 0, 4, 3): the top draws x 0..2 at y 0, the right y 0..1
        // at x 3, the bottom x 3..1 at y 2, and the left y 2..1 at x 0.
        Line1(QPoint(l, t), QPoint(rr, t));
        Line1(QPoint(rr, t), QPoint(rr, b));
        Line1(QPoint(rr, b), QPoint(l, b));
        Line1(QPoint(l, b), QPoint(l, t));
        return;
    }
    // Wide outlines are stroked along the rectangle shrunk by one on the right and bottom, with
    // square caps and mitred corners, so the stroke straddles that path.
    Sync();
    m_painter->setPen(
        QPen(ToQColor(pen.color), std::min(pen.width, 4096), Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    m_painter->setBrush(Qt::NoBrush);
    m_painter->drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

void QtDc::DoEllipse(const CRect &r)
{
    Sync();
    const DcPen &pen = State().pen;
    m_painter->setPen(pen.IsNull() ? QPen(Qt::NoPen) : QPen(ToQColor(pen.color), std::clamp(pen.width, 1, 4096)));
    m_painter->setBrush(State().brush.null ? QBrush(Qt::NoBrush) : QBrush(ToQColor(State().brush.color)));
    // The ellipse is fitted to the same rectangle, shrunk by one on the right and bottom, that
    // DoRectangle strokes for wide pens.
    m_painter->drawEllipse(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
}

void QtDc::DoGradientH(const CRect &r, COLORREF left, COLORREF right)
{
    const CRect c = r.Intersect(Visible());
    if (c.IsRectEmpty()) {
        return;
    }
    Sync();
    // The gradient spans all of r, not just the visible part, so a partly hidden rectangle keeps
    // its colours in place. With r running from x 0 to 100 and only 50..100 showing, the fill
    // starts halfway between the two colours.
    QLinearGradient g(QPointF(r.left, 0), QPointF(r.right, 0));
    g.setColorAt(0, ToQColor(left));
    g.setColorAt(1, ToQColor(right));
    m_painter->fillRect(QRect(c.left, c.top, c.Width(), c.Height()), g);
}

void QtDc::DoGradientTriangle(const DcVertex &a, const DcVertex &b, const DcVertex &c)
{
    const CRect box = CRect(std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::max({a.x, b.x, c.x}),
                            std::max({a.y, b.y, c.y}))
                          .Intersect(Visible());
    // This is twice the triangle's signed area; zero means the corners are collinear, and nothing
    // is drawn. Dividing the barycentric weights by it cancels the winding sign, so either vertex
    // order works.
    const double area = double(b.x - a.x) * (c.y - a.y) - double(c.x - a.x) * (b.y - a.y);
    if (box.IsRectEmpty() || area == 0) {
        return;
    }
    QImage tile(box.Width(), box.Height(), QImage::Format_ARGB32);
    tile.fill(Qt::transparent);
    // A COLORREF keeps red in its low byte, then green, then blue, so mix(0), mix(8) and mix(16)
    // give red, green and blue. The weighted sums are truncated and clamped to 0..255.
    auto channel = [](COLORREF col, int shift) { return double((col >> shift) & 0xFF); };
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            // Each pixel is sampled at its centre and kept when all three weights are
            // non-negative, so pixels on an edge are drawn. The box's right and bottom come from
            // the largest corner coordinates and are exclusive.
            const double px = x + 0.5, py = y + 0.5;
            const double wa = ((b.x - px) * (c.y - py) - (c.x - px) * (b.y - py)) / area;
            const double wb = ((c.x - px) * (a.y - py) - (a.x - px) * (c.y - py)) / area;
            const double wc = 1.0 - wa - wb;
            if (wa < 0 || wb < 0 || wc < 0) {
                continue;
            }
            auto mix = [&](int shift) {
                return std::clamp(static_cast<int>(wa * channel(a.color, shift) + wb * channel(b.color, shift) +
                                                   wc * channel(c.color, shift)),
                                  0, 255);
            };
            tile.setPixel(x - box.left, y - box.top, qRgb(mix(0), mix(8), mix(16)));
        }
    }
    Sync();
    // The tile stays transparent outside the triangle, so drawing it over the picture changes only
    // the triangle's pixels.
    m_painter->drawImage(QPoint(box.left, box.top), tile);
}

const QFont &QtDc::Font(const DcFont &font) const
{
    // Only the last font is kept; asking for another replaces the QFont and its metrics. The
    // metrics are made for the painter's device, so a printer gets its own resolution. Callers
    // call this before reading m_metrics and before DrawLine, which draws with m_font.
    if (!m_metrics || !(m_fontKey == font)) {
        m_fontKey = font;
        m_font = MakeQFont(font);
        m_metrics = std::make_unique<QFontMetrics>(m_font, m_painter->device());
    }
    return m_font;
}

std::pair<int, int> QtDc::Dpi() const
{
    const QPaintDevice *device = m_painter->device();
    // Without a device, the key is (0, 0).
    return device != nullptr ? std::pair(device->logicalDpiX(), device->logicalDpiY()) : std::pair(0, 0);
}

QSize QtDc::MeasureText(const DcFont &font, const QString &text) const
{
    const auto [dpiX, dpiY] = Dpi();
    TextCache &cache = TextCache::ForThisThread();
    const int height = FontMetrics(font).height;
    // The height comes from FontMetrics, which is cached itself. The advance is cached per font,
    // DPI and text, and only a miss sets up the font and measures it.
    if (const std::optional<int> advance = cache.Advance(font, dpiX, dpiY, text)) {
        return QSize(*advance, height);
    }
    Font(font);
    const int advance = m_metrics->horizontalAdvance(text);
    cache.SetAdvance(font, dpiX, dpiY, text, advance);
    return QSize(advance, height);
}

DcTextMetrics QtDc::FontMetrics(const DcFont &font) const
{
    const auto [dpiX, dpiY] = Dpi();
    return TextCache::ForThisThread().Metrics(font, dpiX, dpiY, [&] {
        // Reading the metrics through Font also leaves m_font and m_metrics set to this font.
        Font(font);
        return DcTextMetrics{m_metrics->height(), m_metrics->ascent(), m_metrics->descent()};
    });
}

void QtDc::DrawLine(QPoint baseline, const QString &text)
{
    const QTransform &t = m_painter->transform();
    const QPaintDevice *device = m_painter->device();
    // Printers keep the plain path: their engines lay text out themselves.
    // So does decorated text: a kept layout draws its underline and
    // strike-out away from its glyphs.
    if (t.type() > QTransform::TxTranslate || device == nullptr || IsPrinting() || m_font.underline() ||
        m_font.strikeOut()) {
        // Rotated or scaled text also comes here, since its transform goes beyond a translation;
        // drawText takes the baseline point as it is.
        m_painter->drawText(baseline, text);
        return;
    }
    // Laid out once and kept, the text draws without being shaped again;
    // placed by the top of its line, it lands on the same pixels.
    const auto [dpiX, dpiY] = Dpi();
    // The kept layout is keyed by the Dc font and the DPI, and is laid out with m_font, the QFont
    // that Font made for that same font.
    const QStaticText &laid = TextCache::ForThisThread().Laid(State().font, dpiX, dpiY, text, m_font);
    // QStaticText is placed by the top-left of its line, so the baseline point is moved up by the
    // font's ascent, in fractional pixels.
    m_painter->drawStaticText(QPointF(baseline.x(), baseline.y() - QFontMetricsF(m_font, device).ascent()), laid);
}

void QtDc::DoTextOut(QPoint ref, const TextLine &line)
{
    Sync();
    const QFont &f = Font(State().font);
    const int ascent = m_metrics->ascent();
    const int height = m_metrics->height();
    // save and restore bracket the translation, rotation, font and pen, so afterwards the
    // transform and clip set by Sync hold again and m_synced stays true.
    m_painter->save();
    m_painter->translate(ref);
    // Escapement is in tenths of a degree, counter-clockwise, while Qt rotates clockwise on a
    // y-down device, hence the minus sign: 900 makes the text run upwards. Whole turns skip the
    // rotation, which keeps the transform a translation so DrawLine can use its kept layouts.
    if (State().font.escapement % 3600 != 0) {
        m_painter->rotate(-State().font.escapement / 10.0);
    }
    if (State().bkMode == OPAQUE) {
        // The opaque background covers the line's laid-out width and the font's full height,
        // starting at the line's offset.
        m_painter->fillRect(QRect(line.offset.x(), line.offset.y(), line.width, height), ToQColor(State().bkColor));
    }
    m_painter->setFont(f);
    m_painter->setPen(ToQColor(State().textColor));
    DrawLine(QPoint(line.offset.x(), line.offset.y() + ascent), line.text);
    m_painter->restore();
}

// `text` and `format` are not used here: the lines arrive already laid out and placed relative to
// `ref`.
void QtDc::DoDrawText(const QString &, const CRect &rect, unsigned, QPoint ref, const std::vector<TextLine> &lines,
                      bool clipToRect)
{
    Sync();
    const QFont &f = Font(State().font);
    const int ascent = m_metrics->ascent();
    const int height = m_metrics->height();
    m_painter->save();
    if (clipToRect) {
        const CRect c = rect.Intersect(Visible());
        // The extra clip is set before the translation, so it is in logical coordinates, and it
        // narrows the Dc's clip instead of replacing it.
        m_painter->setClipRect(QRect(c.left, c.top, c.Width(), c.Height()), Qt::IntersectClip);
    }
    m_painter->translate(ref);
    if (State().font.escapement % 3600 != 0) {
        m_painter->rotate(-State().font.escapement / 10.0);
    }
    m_painter->setFont(f);
    for (const TextLine &line : lines) {
        if (State().bkMode == OPAQUE) {
            m_painter->fillRect(QRect(line.offset.x(), line.offset.y(), line.width, height), ToQColor(State().bkColor));
        }
        m_painter->setPen(ToQColor(State().textColor));
        DrawLine(QPoint(line.offset.x(), line.offset.y() + ascent), line.text);
    }
    m_painter->restore();
}

void QtDc::DoImage(const CRect &target, const QImage &scaled)
{
    Sync();
    // `scaled` already has the target's size, so only the target's top-left corner is used.
    m_painter->drawImage(QPoint(target.left, target.top), scaled);
}

void QtDc::DoStretchedImage(const CRect &target, const QImage &part)
{
    // The direct copy needs an owned 32-bit image and an RGB32 source; anything else falls back to
    // Dc's own stretched drawing.
    if (m_bits == nullptr || part.format() != QImage::Format_RGB32) {
        Dc::DoStretchedImage(target, part);
        return;
    }
    const CRect c = target.Intersect(Visible());
    if (c.IsRectEmpty()) {
        return;
    }
    // Whole source pixels picked by the 16.16 steps the painter's fast
    // scaling takes, so the picture is the scaled copy's, written straight
    // into the visible pixels without making that copy.
    const auto step = [](int from, int to) {
        // The result is the source advance per target pixel in 16.16 fixed point, that is 65536 ·
        // from / to.
        return static_cast<std::int64_t>(65536.0 / (static_cast<double>(to) / from));
    };
    const std::int64_t ix = step(part.width(), target.Width());
    const std::int64_t iy = step(part.height(), target.Height());
    const auto source = [](std::int64_t i, std::int64_t inc, int size) {
        // Target pixel i takes source pixel (inc/2 + i·inc) >> 16, capped at the last one. A width
        // of 2 stretched to 4 gives inc 32768 and source columns 0, 0, 1, 1.
        return static_cast<int>(std::min<std::int64_t>((inc / 2 + i * inc) >> 16, size - 1));
    };
    // The column map is the same for every row, so it is worked out once. Indices count from
    // target.left, so a clipped start still picks the columns the whole picture would.
    std::vector<int> columns(static_cast<std::size_t>(c.Width()));
    for (int x = c.left; x < c.right; ++x) {
        columns[static_cast<std::size_t>(x - c.left)] = source(x - target.left, ix, part.width());
    }
    const QPoint org = State().origin;
    for (int y = c.top; y < c.bottom; ++y) {
        const auto *from =
            reinterpret_cast<const std::uint32_t *>(part.constScanLine(source(y - target.top, iy, part.height())));
        // As in FillClamped, the logical row is moved to its image row by the origin, and alpha is
        // forced to 255.
        std::uint32_t *to = m_bits + (y - org.y()) * m_stride + (c.left - org.x());
        for (const int column : columns) {
            *to++ = 0xFF000000u | from[column];
        }
    }
}

void QtDc::FillAaPolygon(const std::vector<QPointF> &outline, std::uint32_t rgba)
{
    // Fewer than three points enclose nothing, and an alpha of zero (the top byte of rgba) would
    // leave every pixel unchanged.
    if (outline.size() < 3 || (rgba >> 24) == 0) {
        return;
    }
    // Unlike Visible, this clip and the box below are in device coordinates; `shift` moves the
    // logical outline onto them.
    CRect clip(0, 0, m_deviceSize.width(), m_deviceSize.height());
    if (State().clip) {
        clip = clip.Intersect(*State().clip);
    }
    const QPointF shift(-State().origin.x(), -State().origin.y());
    if (IsDirectSurface(m_surface)) {
        RenderAaPolygon(*m_surface, clip, outline, shift, rgba, false);
        return;
    }
    // No image to write into (a printer, a widget): render into a
    // transparent tile and let the painter lay it over the picture.
    double minX = outline[0].x(), maxX = minX, minY = outline[0].y(), maxY = minY;
    for (const QPointF &p : outline) {
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    // Coordinates are clamped to ±1e9 before the int cast, so far-off outlines still convert; the
    // box is then cut to the clip.
    auto pixel = [](double v) { return static_cast<int>(std::clamp(v, -1e9, 1e9)); };
    // The box is widened beyond the outline's floor and ceiling, so partly covered edge pixels fit
    // in the tile.
    const CRect box = CRect(pixel(std::floor(minX + shift.x())) - 1, pixel(std::floor(minY + shift.y())) - 1,
                            pixel(std::ceil(maxX + shift.x())) + 2, pixel(std::ceil(maxY + shift.y())) + 2)
                          .Intersect(clip);
    if (box.IsRectEmpty()) {
        return;
    }
    QImage tile(box.Width(), box.Height(), QImage::Format_ARGB32_Premultiplied);
    tile.fill(Qt::transparent);
    // Subtracting the box's corner from the shift puts device pixel (box.left, box.top) at the
    // tile's (0, 0).
    RenderAaPolygon(tile, CRect(0, 0, box.Width(), box.Height()), outline, shift - QPointF(box.left, box.top), rgba,
                    true);
    m_painter->save();
    // The box is in device pixels and already inside the clip, so the tile is drawn with no
    // transform and no clipping.
    m_painter->resetTransform();
    m_painter->setClipping(false);
    m_painter->drawImage(QPoint(box.left, box.top), tile);
    m_painter->restore();
    // Clearing m_synced makes the next painter call set the origin and clip through Sync again.
    m_synced = false;
}

QImage QtDc::CopyImage(const CRect &logical) const
{
    if (m_surface == nullptr) {
        return QImage();
    }
    // LPtoDP maps the logical rectangle to device pixels, which are then cut to the surface. A
    // printer, or a rectangle wholly outside the surface, gives an empty image.
    const CRect r = LPtoDP(logical).Intersect(CRect(0, 0, m_surface->width(), m_surface->height()));
    if (r.IsRectEmpty()) {
        return QImage();
    }
    return m_surface->copy(r.left, r.top, r.Width(), r.Height());
}

bool ShowsPlainPixels(Dc &dc)
{
    // Any Dc that is not a QtDc, such as a RecordingDc, gives false. So does a device with a pixel
    // ratio other than 1, or a painter that rotates or scales.
    auto *screen = dynamic_cast<QtDc *>(&dc);
    const QPaintDevice *device = screen != nullptr ? screen->Painter().device() : nullptr;
    return device != nullptr && !dc.IsPrinting() && device->devicePixelRatio() == 1.0 &&
           screen->Painter().transform().type() <= QTransform::TxTranslate;
}

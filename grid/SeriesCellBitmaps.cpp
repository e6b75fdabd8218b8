/*
 * Draws, on first request, the small images series cells use for slider thumbs and buttons, and
 * caches them. SeriesCellBitmap picks the drawing routine by id and keys the cache by the font
 * scale in hundredths together with the id. A new font scale therefore gets freshly drawn buttons,
 * while earlier entries stay. The two thumb kinds keep a fixed size whatever the scale. An id with
 * no drawing routine gets a shared empty image and is not cached.
 */
#include "grid/SeriesCellBitmaps.h"

#include "platform/draw/FontScale.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <map>
#include <utility>

namespace {

// `w` x `h` at the default font, `scale` times that at the user's.
QImage Blank(int w, int h, double scale = 1.0)
{
    // Sizes are rounded: 20 x 18 at scale 1.25 gives 25 x 23.
    QImage image(static_cast<int>(std::lround(w * scale)), static_cast<int>(std::lround(h * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    // Transparent, so only what is painted covers the cell.
    image.fill(Qt::transparent);
    return image;
}

QImage Thumb(QChar letter)
{
    QImage image = Blank(16, 19);
    QPainter p(&image);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(QColor(225, 225, 225));
    // The half-pixel offset puts the one-pixel outline on pixel centres, inside the 16 x 19 image.
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 18), 3, 3);
    QFont font;
    font.setPixelSize(11);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(30, 60, 140));
    p.drawText(QRect(0, 0, 16, 19), Qt::AlignCenter, QString(letter));
    return image;
}

QImage ScrollThumb()
{
    QImage image = Blank(81, 16);
    QPainter p(&image);
    p.setPen(QColor(120, 120, 120));
    p.setBrush(QColor(205, 205, 205));
    // An unantialiased 80 x 15 outline covers 81 x 16 pixels, the full image.
    p.drawRect(0, 0, 80, 15);
    p.setPen(QColor(90, 90, 90));
    // Four grip lines, at x 34, 38, 42 and 46.
    for (int x = 34; x <= 46; x += 4) {
        p.drawLine(x, 4, x, 11);
    }
    return image;
}

// Zoom reset: a magnifier inside the four corners of a frame, "zoom to
// fit the whole measurement".
QImage ZoomToFit(const QColor &colour, double scale)
{
    QImage image = Blank(20, 18, scale);
    QPainter p(&image);
    // Scaling the painter lets every coordinate below stay in default-font units.
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    // l, t, r and b are the frame's edges; arm is the length of each corner bracket.
    const qreal l = 1.5, t = 1.5, r = 18.5, b = 16.5, arm = 4.5;
    p.drawPolyline(QPolygonF({QPointF(l, t + arm), QPointF(l, t), QPointF(l + arm, t)}));
    p.drawPolyline(QPolygonF({QPointF(r - arm, t), QPointF(r, t), QPointF(r, t + arm)}));
    p.drawPolyline(QPolygonF({QPointF(l, b - arm), QPointF(l, b), QPointF(l + arm, b)}));
    p.drawPolyline(QPolygonF({QPointF(r - arm, b), QPointF(r, b), QPointF(r, b - arm)}));
    p.setPen(QPen(colour, 1.5));
    // A half-transparent white lens over the frame.
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QPointF(9, 8), 3.6, 3.6);
    p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(11.7, 10.7), QPointF(14.2, 13.2));
    return image;
}

// The distributions' range switch: a span between two limits with arrows
// to both, "show the range from one end to the other".
QImage RangeSpan(const QColor &colour, double scale)
{
    QImage image = Blank(20, 18, scale);
    QPainter p(&image);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2));
    p.drawLine(QPointF(1.5, 3), QPointF(1.5, 15));
    p.drawLine(QPointF(18.5, 3), QPointF(18.5, 15));
    p.setPen(QPen(colour, 1.5));
    p.drawLine(QPointF(5, 9), QPointF(15, 9));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The two arrowheads point outward, at the two limit bars.
    p.drawPolygon(QPolygonF({QPointF(3, 9), QPointF(7.5, 5), QPointF(7.5, 13)}));
    p.drawPolygon(QPolygonF({QPointF(17, 9), QPointF(12.5, 5), QPointF(12.5, 13)}));
    return image;
}

// The merge step: a second grid laid over the first, with a plus.
QImage MergeGrids(double scale)
{
    QImage image = Blank(18, 18, scale);
    QPainter p(&image);
    p.scale(scale, scale);
    const QColor blue(30, 90, 200);
    p.setPen(QColor(110, 110, 110));
    p.setBrush(QColor(225, 225, 225));
    // The grey grid is drawn first, so the white one at (6, 6) lies over it.
    p.drawRect(0, 0, 10, 10);
    p.setPen(QColor(110, 110, 110));
    p.drawLine(5, 0, 5, 10);
    p.drawLine(0, 5, 10, 5);
    p.setPen(blue);
    p.setBrush(Qt::white);
    p.drawRect(6, 6, 11, 11);
    // The plus is two filled bars crossing at the centre of the second grid.
    p.fillRect(11, 8, 2, 8, blue);
    p.fillRect(8, 11, 8, 2, blue);
    return image;
}

QImage TurnArrow(bool back, double scale)
{
    QImage image = Blank(18, 18, scale);
    QPainter p(&image);
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(30, 90, 200);
    p.setPen(QPen(blue, 2));
    QPainterPath path;
    // Both arcs start at 0 or 180 degrees. Qt counts positive angles counter-clockwise, so +270
    // and -270 turn opposite ways.
    path.arcMoveTo(QRectF(3, 3, 12, 12), back ? 0 : 180);
    path.arcTo(QRectF(3, 3, 12, 12), back ? 0 : 180, back ? 270 : -270);
    p.drawPath(path);
    p.setBrush(blue);
    p.setPen(Qt::NoPen);
    const qreal x = back ? 9 : 9;
    p.drawPolygon(QPolygonF({QPointF(x, 0), QPointF(x + (back ? -5 : 5), 3), QPointF(x, 6)}));
    return image;
}

} // namespace

const QImage &SeriesCellBitmap(unsigned id)
{
    // The buttons grow with the text beside them; the thumbs keep the size
    // the sliders are laid out for.
    const double scale = FontScale();
    // For example, a font scale of 1.25 gives the key part 125.
    const auto key = std::make_pair(static_cast<int>(std::lround(scale * 100)), id);
    // Static, so the cache lives for the whole program and is shared by every cell.
    static std::map<std::pair<int, unsigned>, QImage> images;
    static const QImage none;
    if (images.find(key) == images.end()) {
        QImage image;
        switch (id) {
        case 5009: image = ScrollThumb(); break;
        case 5010: image = Thumb(QLatin1Char('G')); break;
        case 5011: image = Thumb(QLatin1Char('O')); break;
        case 5018: image = ZoomToFit(QColor(30, 90, 200), scale); break;
        case 5019: image = ZoomToFit(QColor(150, 150, 150), scale); break;
        case 5021: image = MergeGrids(scale); break;
        case 5033: image = TurnArrow(true, scale); break;
        case 5035: image = TurnArrow(false, scale); break;
        case SeriesCellRangeBitmap: image = RangeSpan(QColor(30, 90, 200), scale); break;
        default: return none;
        }
        // Only drawn images are stored.
        images.emplace(key, std::move(image));
    }
    // Entries are never erased and map nodes do not move, so the returned reference stays valid.
    return images.at(key);
}

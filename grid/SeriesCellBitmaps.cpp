#include "grid/SeriesCellBitmaps.h"

#include <QPainter>
#include <QPainterPath>

#include <map>

namespace {

QImage Blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

QImage Thumb(QChar letter)
{
    QImage image = Blank(16, 19);
    QPainter p(&image);
    p.setPen(QColor(90, 90, 90));
    p.setBrush(QColor(225, 225, 225));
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
    p.drawRect(0, 0, 80, 15);
    p.setPen(QColor(90, 90, 90));
    for (int x = 34; x <= 46; x += 4) {
        p.drawLine(x, 4, x, 11);
    }
    return image;
}

QImage FourArrows(const QColor &colour)
{
    QImage image = Blank(20, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2));
    p.drawLine(10, 2, 10, 16);
    p.drawLine(3, 9, 17, 9);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(10, 0), QPointF(6, 4), QPointF(14, 4)}));
    p.drawPolygon(QPolygonF({QPointF(10, 18), QPointF(6, 14), QPointF(14, 14)}));
    p.drawPolygon(QPolygonF({QPointF(1, 9), QPointF(5, 5), QPointF(5, 13)}));
    p.drawPolygon(QPolygonF({QPointF(19, 9), QPointF(15, 5), QPointF(15, 13)}));
    return image;
}

QImage PlusInBox()
{
    QImage image = Blank(18, 18);
    QPainter p(&image);
    const QColor blue(30, 90, 200);
    p.setPen(blue);
    p.drawRect(1, 1, 15, 15);
    p.fillRect(8, 4, 2, 10, blue);
    p.fillRect(4, 8, 10, 2, blue);
    return image;
}

QImage TurnArrow(bool back)
{
    QImage image = Blank(18, 18);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(30, 90, 200);
    p.setPen(QPen(blue, 2));
    QPainterPath path;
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
    static std::map<unsigned, QImage> images;
    static const QImage none;
    if (images.empty()) {
        images[5009] = ScrollThumb();
        images[5010] = Thumb(QLatin1Char('G'));
        images[5011] = Thumb(QLatin1Char('O'));
        images[5018] = FourArrows(QColor(30, 90, 200));
        images[5019] = FourArrows(QColor(160, 160, 160));
        images[5021] = PlusInBox();
        images[5033] = TurnArrow(true);
        images[5035] = TurnArrow(false);
    }
    const auto it = images.find(id);
    return it != images.end() ? it->second : none;
}

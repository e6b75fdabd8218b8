/*
 * Draws a 44-pixel square icon that is transparent outside a green framed area. The area holds
 * three left-to-right arrows and a red dot on its top-left corner, and the whole picture is turned
 * by the given degrees. Arrow draws a shaft and fills a triangular head in the pen's colour.
 */
#include "grid/MergeTurnPicture.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace {

constexpr int Side = 44;
constexpr int Lines = 3;

// An arrow from `from` to `to`, its head at `to`.
void Arrow(QPainter &painter, QPointF from, QPointF to)
{
    painter.drawLine(from, to);
    // This unit direction keeps the head 5 pixels long and 6 wide whatever the arrow's length;
    // from and to must differ.
    const QPointF along = (to - from) / std::hypot(to.x() - from.x(), to.y() - from.y());
    const QPointF across(-along.y(), along.x());
    QPainterPath head;
    head.moveTo(to);
    head.lineTo(to - 5 * along + 3 * across);
    head.lineTo(to - 5 * along - 3 * across);
    head.closeSubpath();
    painter.fillPath(head, painter.pen().color());
}

} // namespace

QPixmap MergeTurnPicture(int degrees)
{
    QPixmap pixmap(Side, Side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Turned about the centre, so every rotation keeps the same frame.
    painter.translate(Side / 2.0, Side / 2.0);
    painter.rotate(degrees);
    painter.translate(-Side / 2.0, -Side / 2.0);

    const QRectF area(6, 6, Side - 12, Side - 12);
    painter.setPen(QPen(QColor(150, 150, 150), 1));
    painter.setBrush(QColor(110, 205, 110));
    painter.drawRect(area);

    painter.setPen(QPen(QColor(20, 40, 110), 1.6));
    // Each arrow runs through the middle of its third of the area: with a step of 32/3 ≈ 10.67
    // from a top of 6, the arrows sit at y ≈ 11.3, 22 and 32.7.
    const double step = area.height() / Lines;
    for (int line = 0; line < Lines; ++line) {
        const double y = area.top() + step * (line + 0.5);
        Arrow(painter, QPointF(area.left() + 3, y), QPointF(area.right() - 3, y));
    }

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 0, 0));
    painter.drawEllipse(area.topLeft(), 3.5, 3.5);
    return pixmap;
}

/*
 * Paints the tree's folder, project and menu icons at run time instead of loading them. Each
 * public function hands a drawing lambda to Draw, which gives it an antialiased painter on a
 * transparent 16 x 16 pixmap and wraps the result in a QIcon. FolderShape and Sheet are shared
 * pieces that several icons build on, so a change there shows in every icon that calls them.
 */
#include "app/TreeIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace TreeIcons {
namespace {

constexpr int Size = 16;

// The painter is ended before the pixmap is wrapped, so the icon gets the finished picture;
// coordinates on .5 centre the 1-pixel pens over whole pixels despite antialiasing.
QIcon Draw(const std::function<void(QPainter &)> &paint)
{
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    painter.end();
    return QIcon(pixmap);
}

// A tab at the top left and a body from x 1.5 to 14.5, outlined in a shade darker than the fill,
// with a lighter line across the body at y 6.5.
void FolderShape(QPainter &p, const QColor &fill)
{
    QPainterPath path;
    path.moveTo(1.5, 3.5);
    path.lineTo(6.0, 3.5);
    path.lineTo(7.5, 5.0);
    path.lineTo(14.5, 5.0);
    path.lineTo(14.5, 13.5);
    path.lineTo(1.5, 13.5);
    path.closeSubpath();
    p.setPen(QPen(fill.darker(170), 1.0));
    p.setBrush(fill);
    p.drawPath(path);
    p.setPen(QPen(fill.lighter(130), 1.0));
    p.drawLine(QPointF(2.5, 6.5), QPointF(13.5, 6.5));
}

void Sheet(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(QColor(90, 90, 90), 1.0));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 150, 150), 1.0));
    // Ruled lines every 2 pixels, stopping short of the bottom edge: for the rectangle (1.5, 1.5,
    // 8, 10) the bottom is 11.5, so lines fall at y 4.5, 6.5 and 8.5, and 10.5 fails the test.
    for (qreal y = r.top() + 3; y < r.bottom() - 1; y += 2) {
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
    }
}

} // namespace

QIcon Folder()
{
    return Draw([](QPainter &p) { FolderShape(p, QColor(232, 190, 80)); });
}

QIcon Project()
{
    return Draw([](QPainter &p) {
        FolderShape(p, QColor(110, 150, 210));
        // A small bar grid: the project holds scans.
        p.setPen(QPen(Qt::white, 1.0));
        // Bars at x 5.5, 8.5 and 11.5; the next step, 14.5, ends the loop.
        for (qreal x = 5.5; x < 13; x += 3) {
            p.drawLine(QPointF(x, 8.0), QPointF(x, 12.0));
        }
    });
}

QIcon Menu(EMenuIcon icon)
{
    switch (icon) {
    case EMenuIcon::Cut:
        return Draw([](QPainter &p) {
            p.setPen(QPen(QColor(60, 60, 60), 1.3));
            p.drawLine(QPointF(5, 1.5), QPointF(10.5, 10));
            p.drawLine(QPointF(11, 1.5), QPointF(5.5, 10));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(200, 40, 40), 1.5));
            p.drawEllipse(QPointF(4.5, 12.5), 2.5, 2.5);
            p.drawEllipse(QPointF(11.5, 12.5), 2.5, 2.5);
        });
    case EMenuIcon::Copy:
        return Draw([](QPainter &p) {
            Sheet(p, QRectF(1.5, 1.5, 8, 10));
            Sheet(p, QRectF(6.5, 4.5, 8, 10));
        });
    case EMenuIcon::Paste:
        return Draw([](QPainter &p) {
            p.setPen(QPen(QColor(100, 70, 30), 1.0));
            p.setBrush(QColor(190, 140, 70));
            p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1.5, 1.5);
            p.setBrush(QColor(160, 160, 160));
            p.drawRect(QRectF(4.5, 1.5, 4, 2));
            Sheet(p, QRectF(7.5, 6.5, 7, 8));
        });
    case EMenuIcon::Delete:
        return Draw([](QPainter &p) {
            p.setPen(QPen(QColor(200, 30, 30), 2.4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
            p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
        });
    case EMenuIcon::Rename:
        return Draw([](QPainter &p) {
            p.setPen(QPen(QColor(60, 60, 60), 1.0));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(1.5, 5.5, 13, 6));
            p.setPen(QPen(QColor(30, 30, 160), 1.2));
            p.drawLine(QPointF(4, 7.5), QPointF(4, 9.5));
            p.drawLine(QPointF(6, 7.5), QPointF(9, 7.5));
            p.drawLine(QPointF(6, 9.5), QPointF(9, 9.5));
            p.setPen(QPen(QColor(60, 60, 60), 1.0));
            p.drawLine(QPointF(11.5, 3.5), QPointF(11.5, 13.5));
        });
    case EMenuIcon::NewFolder:
        return Draw([](QPainter &p) {
            FolderShape(p, QColor(232, 190, 80));
            p.setPen(QPen(QColor(20, 140, 40), 2.0));
            p.drawLine(QPointF(11.5, 0.5), QPointF(11.5, 6.5));
            p.drawLine(QPointF(8.5, 3.5), QPointF(14.5, 3.5));
        });
    }
    // A value outside the listed cases gives an empty icon.
    return {};
}

} // namespace TreeIcons

/*
 * Draws the graphics export's source tiles and its file symbol on transparent canvases, using the
 * colours shared through PictureInk. The three list tiles differ only in which rows carry a detail
 * curve. The data-only tile is a black square of coloured blocks, and the file symbol is a sheet
 * with a cut corner around a small landscape.
 */
#include "export/ui/GraphicPictures.h"

#include "export/ui/PictureInk.h"

#include <QPainter>
#include <QPainterPath>

namespace GraphicPictures {

namespace {

using PictureInk::Blank;
using PictureInk::Ink;
using PictureInk::Mark;
using PictureInk::Paper;
using PictureInk::Row;

// A list whose rows are summaries (false) or summaries with a detail (true).
QImage List(std::initializer_list<bool> details)
{
    QImage image = Blank(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Ink, 1));
    p.setBrush(Paper);
    // Half-pixel coordinates put the 1-pixel frame on pixel centres.
    p.drawRect(QRectF(3.5, 3.5, 25, 25));
    qreal y = 6;
    for (const bool detail : details) {
        p.fillRect(QRectF(6, y, 20, 2.5), Row);
        // Each summary advances 3.7 and each detail another 5, so in HeadersAndDetails the second
        // row starts at 6 + 8.7 = 14.7.
        y += 3.7;
        if (detail) {
            // The pen stays switched to Mark for the rest of the list; fillRect ignores the pen,
            // so rows are unaffected.
            p.setPen(QPen(Mark, 1));
            p.drawPolyline(QPolygonF({QPointF(7, y + 3), QPointF(12, y), QPointF(17, y + 2), QPointF(25, y)}));
            y += 5;
        }
    }
    return image;
}

} // namespace

QImage HeadersOnly()
{
    return List({false, false, false, false, false, false});
}

QImage AsIs()
{
    return List({false, true, false, false});
}

QImage HeadersAndDetails()
{
    return List({true, true, true});
}

QImage DataOnly()
{
    static constexpr QRgb Scale[] = {qRgb(111, 114, 247), qRgb(51, 153, 255), qRgb(5, 225, 220),
                                     qRgb(95, 215, 95),   qRgb(255, 158, 0),  qRgb(255, 0, 0)};
    QImage image = Blank(32, 32);
    QPainter p(&image);
    p.fillRect(QRect(4, 4, 24, 24), Qt::black);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            // Each row starts two colours further along the six-colour scale: row 1 begins with
            // index 2, row 3 wraps to index 0.
            p.fillRect(QRect(5 + col * 6, 5 + row * 6, 4, 4), QColor(Scale[(row * 2 + col) % 6]));
        }
    }
    return image;
}

QImage GraphicFile()
{
    QImage image = Blank(24, 28);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    // The outline cuts the top right corner from (17.5, 0.5) down to (23.5, 6.5).
    sheet.moveTo(0.5, 0.5);
    sheet.lineTo(17.5, 0.5);
    sheet.lineTo(23.5, 6.5);
    sheet.lineTo(23.5, 27.5);
    sheet.lineTo(0.5, 27.5);
    sheet.closeSubpath();
    p.setPen(QPen(Ink, 1));
    p.setBrush(Paper);
    p.drawPath(sheet);
    // A small landscape: sky, sun, hill.
    p.fillRect(QRectF(3, 9, 18, 14), QColor(200, 225, 250));
    // The sun and hill are drawn as fills without an outline.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 200, 60));
    p.drawEllipse(QPointF(16, 13), 2.5, 2.5);
    p.setBrush(QColor(90, 170, 90));
    p.drawPolygon(QPolygonF({QPointF(3, 23), QPointF(9, 15), QPointF(15, 23)}));
    return image;
}

} // namespace GraphicPictures

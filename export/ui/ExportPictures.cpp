/*
 * Draws the pictures of the export tiles and previews with QPainter into images made by Blank.
 * Shared helpers draw a sheet with a folded corner and table lines, a list of six rows of which
 * some are marked, a board with a clip, and a framed bar. The public functions combine these at
 * fixed sizes and add a curve, text or dots. Half-pixel coordinates put the antialiased one-pixel
 * lines on pixel centres.
 */
#include "export/ui/ExportPictures.h"

#include "export/ui/PictureInk.h"

#include <QPainter>
#include <QPainterPath>

namespace ExportPictures {

namespace {

using PictureInk::Blank;
using PictureInk::Ink;
using PictureInk::Mark;
using PictureInk::Paper;
using PictureInk::Row;

void Sheet(QPainter &p, const QRectF &r)
{
    QPainterPath path;
    // The fold is a quarter of the width and is cut off the top right corner; a sheet 19 wide gets
    // a fold of 4.75.
    const qreal fold = r.width() / 4;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.setPen(QPen(Ink, 1));
    p.setBrush(Paper);
    p.drawPath(path);
    p.setPen(QPen(Row, 1));
    // Table lines run every 3 pixels, from 3 below the fold to 2 above the bottom, inset 3 at each
    // side; for OneFile they start at y 10.25 and stop before 27.5.
    for (qreal y = r.top() + fold + 3; y < r.bottom() - 2; y += 3) {
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    }
}

void List(QPainter &p, const bool (&marked)[6])
{
    p.setPen(QPen(Ink, 1));
    p.setBrush(Paper);
    p.drawRect(QRectF(3.5, 3.5, 25, 25));
    for (int i = 0; i < 6; ++i) {
        // The six rows are 3.7 apart and 2.5 high, so the last one spans 24.5 to 27, inside the
        // frame that ends at 28.5.
        const QRectF row(6, 6 + i * 3.7, 20, 2.5);
        p.fillRect(row, marked[i] ? Mark : Row);
    }
}

QImage Rows(const bool (&marked)[6])
{
    QImage image = Blank(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    List(p, marked);
    return image;
}

void Board(QPainter &p, const QRectF &r)
{
    p.setPen(QPen(Ink, 1));
    p.setBrush(QColor(200, 160, 110));
    p.drawRoundedRect(r, 2, 2);
    p.setBrush(Paper);
    // The paper is inset 3 at the sides and bottom and 4 at the top, which leaves room for the
    // clip.
    p.drawRect(r.adjusted(3, 4, -3, -3));
    p.setBrush(QColor(160, 160, 170));
    // The clip is two fifths of the board wide, centred, and starts 1 pixel above the board's top
    // edge.
    p.drawRect(QRectF(r.center().x() - r.width() / 5, r.top() - 1, r.width() * 2 / 5, 4));
}

QImage Bar(int height, QColor fill)
{
    QImage image = Blank(40, height);
    QPainter p(&image);
    p.setPen(QPen(Ink, 1));
    p.setBrush(fill);
    // The half-pixel inset keeps the whole one-pixel frame inside the image.
    p.drawRect(QRectF(0.5, 0.5, 39, height - 1));
    return image;
}

} // namespace

QImage OneFile()
{
    QImage image = Blank(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Sheet(p, QRectF(6.5, 2.5, 19, 27));
    return image;
}

QImage SeparateFiles()
{
    QImage image = Blank(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 3; ++i) {
        // Each sheet sits 5 right of and 3 below the one before it; the third ends at x 28.5 and y
        // 30.5, inside 32 x 32.
        Sheet(p, QRectF(2.5 + i * 5, 2.5 + i * 3, 16, 22));
    }
    return image;
}

QImage Clipboard()
{
    QImage image = Blank(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Board(p, QRectF(5.5, 3.5, 21, 26));
    return image;
}

QImage AllRows()
{
    return Rows({true, true, true, true, true, true});
}

QImage SelectedRows()
{
    // The second and fifth of the six rows are marked.
    return Rows({false, true, false, false, true, false});
}

QImage DocumentHeader()
{
    QImage image = Bar(12, QColor(221, 231, 238));
    QPainter p(&image);
    p.fillRect(QRectF(3, 4, 20, 4), Ink);
    return image;
}

QImage SummaryRow()
{
    QImage image = Bar(8, Paper);
    QPainter p(&image);
    p.fillRect(QRectF(3, 3, 28, 2), Row);
    return image;
}

QImage DetailRow()
{
    QImage image = Bar(16, QColor(245, 248, 252));
    QPainter p(&image);
    p.setPen(QPen(Mark, 1));
    // A line that rises and falls across the bar, in the marked colour.
    p.drawPolyline(QPolygonF({QPointF(4, 12), QPointF(12, 6), QPointF(20, 10), QPointF(28, 4), QPointF(36, 8)}));
    return image;
}

QImage ContinuationMark()
{
    QImage image = Blank(40, 8);
    QPainter p(&image);
    for (int i = 0; i < 3; ++i) {
        // Three 2 x 2 dots at x 14, 19 and 24 span 14 to 26, around the bar's centre at 20.
        p.fillRect(QRectF(14 + i * 5, 3, 2, 2), Ink);
    }
    return image;
}

QImage CsvFile()
{
    QImage image = Blank(24, 28);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Sheet(p, QRectF(1.5, 0.5, 21, 27));
    QFont font = p.font();
    font.setPixelSize(7);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(20, 120, 60));
    // The bold 7-pixel text is centred in a band across the middle of the sheet, over its table
    // lines.
    p.drawText(QRectF(1, 10, 22, 10), Qt::AlignCenter, QStringLiteral("CSV"));
    return image;
}

QImage ClipboardSymbol()
{
    QImage image = Blank(24, 28);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Board(p, QRectF(1.5, 2.5, 21, 25));
    return image;
}

} // namespace ExportPictures

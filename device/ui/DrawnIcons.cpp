/*
 * Paints the program's own icons as vector shapes through a QIconEngine, so each one is drawn
 * fresh at whatever size and pixel ratio is asked for. DrawnIcon wraps a CDrawnIconEngine that
 * holds the chosen enum value. Qt calls its paint, or pixmap and scaledPixmap, which render into a
 * transparent pixmap through that same paint. paint maps the largest centred square of the target
 * onto a 32 x 32 unit box and dispatches to one Paint function. That function draws in those units
 * and may leave the pen and brush changed, because paint saves and restores the painter around it.
 */
#include "device/ui/DrawnIcons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace {

// Every shape is drawn in a 32 x 32 box scaled to the rectangle asked for.
void PaintCoverFile(QPainter &p)
{
    // The grey plate comes first so the bars land on top of it; the 2-unit inset keeps the 1.5
    // pen's outer edge (1.25 to 30.75) inside the 32 box.
    p.setPen(QPen(QColor(90, 90, 90), 1.5));
    p.setBrush(QColor(205, 205, 200));
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 3, 3);
    // Three bars one way over two the other, as the instrument sees a mesh.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(25, 70, 170));
    // The darker vertical bars are drawn before the horizontal pair, so at each crossing the
    // lighter bars cover them.
    for (const qreal x : {7.0, 14.5, 22.0}) {
        p.drawRect(QRectF(x, 4, 3.5, 24));
    }
    p.setBrush(QColor(60, 120, 220));
    for (const qreal y : {9.0, 19.5}) {
        p.drawRect(QRectF(4, y, 24, 3.5));
    }
}

void PaintCorrosionFile(QPainter &p)
{
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    const struct
    {
        qreal radius;
        QColor colour;
    } rings[] = {
        {14, QColor(40, 160, 70)},
        {9.5, QColor(240, 200, 40)},
        {5, QColor(210, 40, 30)},
    };
    // The largest ring is drawn first and each smaller one is painted over it; the pen is cleared
    // after the first pass, so only the outer ring gets the dark outline.
    for (const auto &ring : rings) {
        p.setBrush(ring.colour);
        p.drawEllipse(QPointF(16, 16), ring.radius, ring.radius);
        p.setPen(Qt::NoPen);
    }
}

void PaintDownload(QPainter &p)
{
    p.setPen(QPen(QColor(70, 70, 70), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // An open polyline gives the tray's sides and bottom with no lid.
    p.drawPolyline(QPolygonF({QPointF(4, 20), QPointF(4, 28), QPointF(28, 28), QPointF(28, 20)}));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 110, 200));
    // The shaft runs from 12.5 to 19.5, centred on x 16 like the head's apex, and the head's tip
    // at y 24 ends inside the tray, whose bottom is at 28.
    p.drawRect(QRectF(12.5, 3, 7, 11));
    p.drawPolygon(QPolygonF({QPointF(7, 13), QPointF(25, 13), QPointF(16, 24)}));
}

void PaintDelete(QPainter &p)
{
    // The strokes are 5 units wide with round caps; at 16 px the painter's scale of 0.5 shows them
    // 2.5 px wide.
    p.setPen(QPen(QColor(200, 30, 30), 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(7, 7), QPointF(25, 25));
    p.drawLine(QPointF(25, 7), QPointF(7, 25));
}

void PaintApplication(QPainter &p)
{
    // Concrete with one bar seen end on, and the instrument above it
    // showing the bar's peak.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(185, 185, 178));
    p.drawRoundedRect(QRectF(1, 16, 30, 15), 3, 3);
    p.setBrush(QColor(25, 70, 170));
    p.drawEllipse(QPointF(16, 25), 3.5, 3.5);
    p.setPen(QPen(QColor(20, 20, 20), 1.2));
    p.setBrush(QColor(240, 130, 20));
    p.drawRoundedRect(QRectF(4, 1, 24, 14), 3, 3);
    p.setBrush(QColor(20, 40, 60));
    p.drawRect(QRectF(7, 3.5, 18, 9));
    // The peak trace is a flat baseline, a quadratic bump and a flat line again; with its control
    // point at y 2 the curve tops out at y 6.25 (0.25*10.5 + 0.5*2 + 0.25*10.5), inside the screen
    // rect from 3.5 to 12.5.
    QPainterPath peak;
    peak.moveTo(8, 11);
    peak.lineTo(13, 10.5);
    peak.quadTo(16, 2, 19, 10.5);
    peak.lineTo(24, 11);
    p.setPen(QPen(QColor(90, 240, 120), 1.3));
    p.setBrush(Qt::NoBrush);
    p.drawPath(peak);
}

void PaintPrint(QPainter &p)
{
    const QPen outline(QColor(70, 70, 70), 1.3);
    // The paper waiting at the back.
    p.setPen(outline);
    p.setBrush(Qt::white);
    // Drawn before the body so that the body, starting at y 10, covers the paper's lower edge,
    // which ends at 12.
    p.drawRect(QRectF(9, 2, 14, 10));
    // The printer's body.
    p.setBrush(QColor(150, 155, 165));
    p.drawRoundedRect(QRectF(2, 10, 28, 13), 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 200, 90));
    p.drawEllipse(QPointF(25.5, 14), 1.4, 1.4);
    // The printed page coming out, with lines of text.
    p.setPen(outline);
    p.setBrush(Qt::white);
    // Drawn after the body so the page covers it from y 18 down and seems to come out of the slot.
    p.drawRect(QRectF(8, 18, 16, 12));
    p.setPen(QPen(QColor(40, 70, 160), 1.4));
    for (const qreal y : {21.5, 24.5, 27.5}) {
        // The last line ends at 17 instead of 21.5, like the end of a paragraph; the exact
        // comparison works because y takes the literal values of the list.
        p.drawLine(QPointF(10.5, y), QPointF(y == 27.5 ? 17.0 : 21.5, y));
    }
}

// The arrow that marks the three exports: out of the picture, to the
// lower right.
void PaintExportArrow(QPainter &p)
{
    // Its points reach x 31 and y 32 at the corner of the box, and each export icon draws it last
    // so it lies over the picture; the white outline sets it apart from what lies beneath.
    p.setPen(QPen(Qt::white, 1.2));
    p.setBrush(QColor(30, 150, 60));
    p.drawPolygon(QPolygonF({QPointF(17, 22), QPointF(24, 22), QPointF(24, 18), QPointF(31, 25), QPointF(24, 32),
                             QPointF(24, 28), QPointF(17, 28)}));
}

void PaintExportCsv(QPainter &p)
{
    // A sheet of a table: a header row and columns of values.
    p.setPen(QPen(QColor(90, 90, 90), 1.2));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(2, 2, 22, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 140, 70));
    // The header band is inset by 0.6, half the sheet's 1.2 pen, so it fills the inside of the
    // sheet without covering the outline.
    p.drawRect(QRectF(2.6, 2.6, 20.8, 5));
    p.setPen(QPen(QColor(150, 150, 150), 1));
    for (const qreal y : {12.5, 17.5, 22.5}) {
        p.drawLine(QPointF(3, y), QPointF(23.5, y));
    }
    for (const qreal x : {9.5, 16.5}) {
        p.drawLine(QPointF(x, 7.5), QPointF(x, 27.5));
    }
    PaintExportArrow(p);
}

void PaintExportGraphic(QPainter &p)
{
    // A picture: sky, sun and a hill in a frame.
    p.setPen(QPen(QColor(90, 90, 90), 1.2));
    p.setBrush(QColor(170, 210, 245));
    p.drawRect(QRectF(2, 3, 26, 21));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 200, 40));
    p.drawEllipse(QPointF(21, 9), 3, 3);
    p.setBrush(QColor(60, 150, 70));
    // The hill's corners at 2.6 and 27.4, with its base at 23.4, sit just inside the frame that
    // runs from 2 to 28 and down to 24.
    p.drawPolygon(
        QPolygonF({QPointF(2.6, 23.4), QPointF(11, 12), QPointF(17, 19), QPointF(20, 16), QPointF(27.4, 23.4)}));
    PaintExportArrow(p);
}

void PaintExportDxf(QPainter &p)
{
    // A construction drawing: a plan with a dimension line on blue paper.
    p.setPen(QPen(QColor(20, 50, 120), 1.2));
    p.setBrush(QColor(35, 85, 170));
    p.drawRect(QRectF(2, 2, 26, 24));
    p.setPen(QPen(Qt::white, 1.3));
    p.setBrush(Qt::NoBrush);
    // The outline ends on its first point (6, 18), so the plan is a closed L-shaped room.
    p.drawPolyline(QPolygonF({QPointF(6, 18), QPointF(6, 7), QPointF(18, 7), QPointF(18, 12), QPointF(24, 12),
                              QPointF(24, 18), QPointF(6, 18)}));
    p.drawEllipse(QPointF(12, 12.5), 2.2, 2.2);
    p.setPen(QPen(Qt::white, 0.9));
    // A dimension line spans the plan's full width from 6 to 24, with short ticks at each end.
    p.drawLine(QPointF(6, 22), QPointF(24, 22));
    p.drawLine(QPointF(6, 20.5), QPointF(6, 23.5));
    p.drawLine(QPointF(24, 20.5), QPointF(24, 23.5));
    PaintExportArrow(p);
}

class CDrawnIconEngine : public QIconEngine
{
public:
    explicit CDrawnIconEngine(EDrawnIcon which) : m_which(which) {}

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // For example, a 48 x 32 rect gives side 32, offsets of 8 on x and 0 on y, and scale 1, so
        // the icon is centred and never stretched.
        const qreal side = std::min(rect.width(), rect.height());
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 32.0, side / 32.0);
        // A disabled icon uses the same shapes at 40% opacity; the other modes and the state are
        // drawn alike.
        if (mode == QIcon::Disabled) {
            painter->setOpacity(0.4);
        }
        // Each of the nine enum values has a case here; a value without one paints nothing.
        switch (m_which) {
        case EDrawnIcon::CoverFile: PaintCoverFile(*painter); break;
        case EDrawnIcon::CorrosionFile: PaintCorrosionFile(*painter); break;
        case EDrawnIcon::Download: PaintDownload(*painter); break;
        case EDrawnIcon::Delete: PaintDelete(*painter); break;
        case EDrawnIcon::Application: PaintApplication(*painter); break;
        case EDrawnIcon::Print: PaintPrint(*painter); break;
        case EDrawnIcon::ExportCsv: PaintExportCsv(*painter); break;
        case EDrawnIcon::ExportGraphic: PaintExportGraphic(*painter); break;
        case EDrawnIcon::ExportDxf: PaintExportDxf(*painter); break;
        }
        // restore undoes the transform, the opacity and whatever pen and brush the Paint function
        // left, so the caller's painter is unchanged.
        painter->restore();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return scaledPixmap(size, mode, state, 1.0);
    }

    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        // For example, 24 x 24 at scale 2 gives a 48 x 48 pixmap painted at full resolution; the
        // device pixel ratio set afterwards makes it lay out as 24 x 24 again.
        QPixmap pixmap(size * scale);
        // The transparent fill is what shows outside the shapes and in the unused margin of a
        // non-square size.
        pixmap.fill(Qt::transparent);
        {
            // The inner scope ends the QPainter, so painting is finished before the pixmap is
            // tagged and returned.
            QPainter painter(&pixmap);
            paint(&painter, QRect(QPoint(), pixmap.size()), mode, state);
        }
        pixmap.setDevicePixelRatio(scale);
        return pixmap;
    }

    // Offered to window systems that pick from a list (a window's icon).
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        return {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(48, 48), QSize(64, 64), QSize(128, 128)};
    }

    // The enum value is the engine's only state, so a new engine built from it is a full copy.
    QIconEngine *clone() const override { return new CDrawnIconEngine(m_which); }

private:
    EDrawnIcon m_which;
};

} // namespace

QIcon DrawnIcon(EDrawnIcon which)
{
    // QIcon takes ownership of the engine.
    return QIcon(new CDrawnIconEngine(which));
}

/*
 * Gives cells a four-corner gradient background and an extent widened by scroll-bar widths.
 * DrawBackground uses the simplest fill the corner colours allow: solid, a horizontal gradient, or
 * two triangles.
 */
#include "grid/GridCellGradient.h"

#include "platform/draw/Dc.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>

int CGridCellGradient::ScrollBarWidth()
{
    // Without a QApplication, either no instance or only a core application, there is no style to
    // ask, so a fixed 17 pixels is used.
    return qobject_cast<QApplication *>(QCoreApplication::instance()) != nullptr
               ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent)
               : 17;
}

int CGridCellGradient::ScrollBarHeight()
{
    return ScrollBarWidth();
}

bool CGridCellGradient::DrawBackground(Dc *dc, int, int, CRect rect, bool)
{
    if (dc == nullptr) {
        return true;
    }
    COLORREF tl = m_topLeft;
    COLORREF tr = m_topRight;
    COLORREF bl = m_bottomLeft;
    COLORREF br = m_bottomRight;
    if (IsSelected() && GetInvertOnSelect()) {
        // Halves each byte channel: 0x00FF00 shifts to 0x007F80, and the mask clears the bit
        // carried into the lower byte, which gives 0x007F00.
        for (COLORREF *c : {&tl, &tr, &bl, &br}) {
            *c = (*c >> 1) & 0x7F7F7Fu;
        }
    }
    if (tl == tr && tl == bl && tl == br) {
        dc->FillSolidRect(rect, tl);
    } else if (tl == bl && tr == br) {
        dc->GradientFillH(rect, tl, tr);
    } else {
        // Top to bottom (tl == tr, bl == br) is the same pair of triangles
        // with equal colours along each edge.
        const DcVertex a{rect.left, rect.top, tl};
        const DcVertex b{rect.right, rect.top, tr};
        const DcVertex c{rect.right, rect.bottom, br};
        const DcVertex d{rect.left, rect.bottom, bl};
        dc->GradientFillTriangle(a, b, c);
        dc->GradientFillTriangle(a, c, d);
    }
    return true;
}

QSize CGridCellGradient::ExtentWithBars(Dc *dc, int bars) const
{
    QSize size = CGridCell::GetCellExtent(dc);
    // Example: a base extent of 40×12 with bars 2 and a bar width of 17 gives 74×17.
    size.setWidth(size.width() + bars * ScrollBarWidth());
    size.setHeight(std::max(size.height(), ScrollBarHeight()));
    return size;
}

QSize CGridCellGradient::GetCellExtent(Dc *dc) const
{
    return ExtentWithBars(dc, 1);
}

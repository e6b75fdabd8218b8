/*
 * Selects a solid pen for one MoveTo/LineTo line, then reselects the caller's pen.
 */
#include "platform/draw/DrawLine.h"

#include "platform/draw/Dc.h"

void DrawLine(Dc *dc, int x1, int y1, int x2, int y2, int width, COLORREF colour)
{
    if (dc == nullptr) {
        return;
    }
    const DcPen old = dc->SelectPen(DcPen{PS_SOLID, width, colour});
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    dc->SelectPen(old);
}

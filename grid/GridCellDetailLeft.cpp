/*
 * Paints only the gradient background, and skips a null DC or an empty rectangle.
 */
#include "grid/GridCellDetailLeft.h"

bool CGridCellDetailLeft::Draw(Dc *dc, int row, int col, CRect rect, bool, bool print)
{
    if (dc != nullptr && rect.top < rect.bottom) {
        DrawBackground(dc, row, col, rect, print);
    }
    return true;
}

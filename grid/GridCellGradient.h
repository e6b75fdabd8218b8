#pragma once

#include "grid/GridCell.h"

#include <utility>

// A text cell whose background is a gradient between its four corners.
class CGridCellGradient : public CGridCell
{
public:
    // Each returns the colour it replaces.
    COLORREF SetColor1(COLORREF c) { return std::exchange(m_topLeft, c); }
    COLORREF SetColor2(COLORREF c) { return std::exchange(m_topRight, c); }
    COLORREF SetColor3(COLORREF c) { return std::exchange(m_bottomLeft, c); }
    COLORREF SetColor4(COLORREF c) { return std::exchange(m_bottomRight, c); }

    bool DrawBackground(Dc *dc, int row, int col, CRect rect, bool print) override;
    QSize GetCellExtent(Dc *dc) const override;

    // The system's scroll-bar width, which the cells of the list leave free.
    static int ScrollBarWidth();
    static int ScrollBarHeight();

protected:
    // The base extent widened by `bars` scroll-bar widths.
    QSize ExtentWithBars(Dc *dc, int bars) const;

private:
    COLORREF m_topLeft = 0x0000FF;
    COLORREF m_topRight = 0x00FF00;
    COLORREF m_bottomLeft = 0x0000FF;
    COLORREF m_bottomRight = 0x00FF00;
};

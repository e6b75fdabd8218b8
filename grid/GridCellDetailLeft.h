#pragma once

#include "grid/GridCellGradient.h"

// The left edge of a detail row: its gradient and nothing else.
class CGridCellDetailLeft : public CGridCellGradient
{
public:
    bool Draw(Dc *dc, int row, int col, CRect rect, bool erase = true, bool print = false) override;
    QSize GetCellExtent(Dc *dc) const override { return ExtentWithBars(dc, 2); }
};

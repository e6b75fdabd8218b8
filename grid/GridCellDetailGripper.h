#pragma once

#include "grid/GridCellMultiBmp.h"

// The expand/collapse button of a summary row: image 0 shows while its
// detail row is collapsed, image 1 while expanded.
class CGridCellDetailGripper : public CGridCellMultiBmp
{
public:
    CGridCellDetailGripper();

    bool IsExpanded() const { return !m_collapsed; }
    void SetCollapsed(bool collapsed);

    QSize GetCellExtent(Dc *dc) const override;
    void OnClick(QPoint point) override;

private:
    bool m_collapsed = true;
};

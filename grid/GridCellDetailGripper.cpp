/*
 * Builds the expand/collapse gripper on the multi-image cell: four images at fixed, font-scaled
 * offsets, centred vertically and never printed. Images 0 and 1 swap visibility with the collapsed
 * state, whether it is set by SetCollapsed or by a click; images 2 and 3 keep their initial
 * states.
 */
#include "grid/GridCellDetailGripper.h"

#include "platform/draw/FontScale.h"

CGridCellDetailGripper::CGridCellDetailGripper()
{
    const struct
    {
        int image;
        bool hidden;
        double x;
    } slots[] = {{0, false, 5}, {1, true, 5}, {2, false, 30}, {3, true, 30}};
    for (const auto &s : slots) {
        MULTIBMPINFO slot;
        slot.image = s.image;
        slot.hidden = s.hidden;
        // The pictures grow with the row's font; they sit in the middle of
        // the row whatever its height.
        slot.x = ScaledPixels(static_cast<int>(s.x));
        slot.y = 50;
        slot.yInPercent = true;
        slot.yCentred = true;
        slot.print = false;
        InsertImage(slot);
    }
}

void CGridCellDetailGripper::SetCollapsed(bool collapsed)
{
    m_collapsed = collapsed;
    SetImageState(0, !collapsed);
    SetImageState(1, collapsed);
}

QSize CGridCellDetailGripper::GetCellExtent(Dc *dc) const
{
    return ExtentWithBars(dc, 1);
}

void CGridCellDetailGripper::OnClick(QPoint point)
{
    CGridCellMultiBmp::OnClick(point);
    const int clicked = GetClickedImage();
    // The base OnClick reports only visible images, so clicking image 0, shown while collapsed,
    // expands the row, and clicking image 1 collapses it.
    if (clicked == 0 || clicked == 1) {
        m_collapsed = clicked == 1;
        SetImageState(0, clicked != 1);
        SetImageState(1, m_collapsed);
    }
}

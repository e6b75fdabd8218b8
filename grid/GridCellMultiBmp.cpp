/*
 * Keeps a list of image slots, sorted by order, that are drawn over the gradient background and
 * hit-tested on click. Place turns a slot's anchor flags and offset into a top-left point. Draw
 * and OnClick both use it, so what is drawn and what is clicked agree. Hidden slots are neither
 * drawn nor clickable. The slot list is drawn in sequence, so later slots paint over earlier ones.
 */
#include "grid/GridCellMultiBmp.h"

#include "grid/GridCtrl.h"
#include "grid/ImageList.h"
#include "platform/draw/Dc.h"

#include <algorithm>

void CGridCellMultiBmp::InsertImage(const MULTIBMPINFO &slot)
{
    if (m_slots.capacity() == 0) {
        m_slots.reserve(4); // a gripper's four in one allocation
    }
    // upper_bound puts the new slot after every slot of equal order, so slots with equal orders
    // keep their insertion sequence.
    const auto at = std::upper_bound(m_slots.begin(), m_slots.end(), slot.order,
                                     [](int order, const MULTIBMPINFO &s) { return order < s.order; });
    m_slots.insert(at, slot);
}

void CGridCellMultiBmp::SetImageState(int image, bool hidden)
{
    const auto it = std::find_if(m_slots.begin(), m_slots.end(), [image](const auto &s) { return s.image == image; });
    if (it != m_slots.end()) {
        it->hidden = hidden;
    }
}

QPoint CGridCellMultiBmp::Place(const MULTIBMPINFO &slot, const CRect &rect) const
{
    const QSize size = m_images != nullptr ? m_images->ImageSize() : QSize();
    const int w = size.width();
    const int h = size.height();
    // The anchor sets what the offset points at: the image centre, its left edge, or its right
    // edge when xFromLeft is false.
    const int x0 = slot.xCentred ? rect.left - w / 2 : slot.xFromLeft ? rect.left : rect.left - w;
    const int y0 = slot.yCentred ? rect.top - h / 2 : slot.yFromTop ? rect.top : rect.top - h;
    // Example: with a row height of 40, an image height of 16, y = 50 and percent mode on, y0 =
    // top − 8 and dy = 20, so the image spans top+12 to top+28, centred.
    const double dx = slot.xInPercent ? rect.Width() / 100.0 * slot.x : slot.x;
    const double dy = slot.yInPercent ? rect.Height() / 100.0 * slot.y : slot.y;
    return QPoint(x0 + static_cast<int>(dx), y0 + static_cast<int>(dy));
}

bool CGridCellMultiBmp::Draw(Dc *dc, int row, int col, CRect rect, bool erase, bool print)
{
    if (dc == nullptr) {
        return true;
    }
    bool answer = true;
    if (!dc->IsPrinting()) {
        // On paper the gradient is skipped and only images marked for print are drawn.
        answer = CGridCellGradient::Draw(dc, row, col, rect, erase, false);
    }
    if (m_images != nullptr) {
        const bool blend = IsSelected() && GetInvertOnSelect();
        for (const MULTIBMPINFO &slot : m_slots) {
            const QImage *image = m_images->Get(slot.image);
            // A slot whose image index is not in the list is skipped, not drawn blank.
            if (slot.hidden || image == nullptr || (dc->IsPrinting() && !slot.print)) {
                continue;
            }
            const QPoint at = Place(slot, rect);
            DrawListImage(dc, *image, at.x(), at.y(), blend ? ImageStyle::Blend50 : ImageStyle::Normal, 0);
        }
    }
    if (!dc->IsPrinting()) {
        DrawBorder(dc, row, col, rect, print);
    }
    return answer;
}

QSize CGridCellMultiBmp::GetCellExtent(Dc *dc) const
{
    return ExtentWithBars(dc, 2);
}

bool CGridCellMultiBmp::PrintCell(Dc *dc, int row, int col, CRect rect)
{
    const bool answer = CGridCellGradient::PrintCell(dc, row, col, rect);
    // The printing DC makes Draw skip the background and border and filter slots by their print
    // flag.
    Draw(dc, row, col, rect, true, false);
    return answer;
}

void CGridCellMultiBmp::OnClick(QPoint point)
{
    // Reset first, so a click that misses every visible image reports −1.
    m_clicked = -1;
    GridCtrl *grid = GetGrid();
    const int width = grid != nullptr ? grid->GetMergedWidth(Row(), Column()) : 0;
    const int height = grid != nullptr ? grid->GetRowHeight(Row()) : -1;
    // The rectangle sits at the origin, so the point is tested relative to the cell's top-left
    // corner. With no grid the rectangle is 0 wide and −1 high.
    const CRect rect(0, 0, width, height);
    if (m_images == nullptr) {
        return;
    }
    const QSize size = m_images->ImageSize();
    for (const MULTIBMPINFO &slot : m_slots) {
        if (slot.hidden) {
            continue;
        }
        const QPoint at = Place(slot, rect);
        // The first visible slot in list sequence that contains the point wins, even when later
        // slots overlap it.
        if (CRect(at.x(), at.y(), at.x() + size.width(), at.y() + size.height()).PtInRect(point.x(), point.y())) {
            m_clicked = slot.image;
            return;
        }
    }
}

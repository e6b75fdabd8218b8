#include "views/AxisTextBoxes.h"

#include <algorithm>

void CAxisTextBoxes::Add(const CRect &box)
{
    if (box.IsRectEmpty()) {
        return;
    }
    CRect merged = box;
    auto it = m_boxes.upper_bound(Start(box));
    if (it != m_boxes.begin() && End(std::prev(it)->second) > Start(box)) {
        --it;
    }
    while (it != m_boxes.end() && it->first < End(merged)) {
        const CRect &other = it->second;
        merged = CRect(std::min(merged.left, other.left), std::min(merged.top, other.top),
                       std::max(merged.right, other.right), std::max(merged.bottom, other.bottom));
        it = m_boxes.erase(it);
    }
    m_boxes.emplace(Start(merged), merged);
}

bool CAxisTextBoxes::Overlaps(const CRect &box) const
{
    if (box.IsRectEmpty()) {
        return false;
    }
    // The boxes are apart along the axis: walking back from the last one
    // that starts before the box ends, the first that ends before it
    // starts closes the search.
    for (auto it = m_boxes.lower_bound(End(box)); it != m_boxes.begin();) {
        --it;
        if (End(it->second) <= Start(box)) {
            break;
        }
        if (!box.Intersect(it->second).IsRectEmpty()) {
            return true;
        }
    }
    return false;
}

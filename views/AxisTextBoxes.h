#pragma once

#include "platform/draw/DcTypes.h"

#include <map>

// The boxes of the texts drawn along one axis of a grid, for asking whether
// another text would overlap one of them. Texts that overlap along the axis
// are kept as one box around both, so the boxes stay apart along it and a
// question costs a search, not a walk past every label the axis has.
class CAxisTextBoxes
{
public:
    explicit CAxisTextBoxes(bool horizontal) : m_horizontal(horizontal) {}

    void Clear() { m_boxes.clear(); }
    // An empty box is not kept.
    void Add(const CRect &box);
    bool Overlaps(const CRect &box) const;

private:
    int Start(const CRect &box) const { return m_horizontal ? box.left : box.top; }
    int End(const CRect &box) const { return m_horizontal ? box.right : box.bottom; }

    bool m_horizontal;
    std::map<int, CRect> m_boxes; // by their start along the axis
};

/*
 * Rectangle normalising and intersection, and the pixel size of a logical font.
 */
#include "platform/draw/DcTypes.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

void CRect::NormalizeRect()
{
    // Swapping makes left <= right and top <= bottom, so Width, Height and IsRectEmpty behave.
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
}

CRect CRect::Intersect(const CRect &other) const
{
    const CRect r(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                  std::min(bottom, other.bottom));
    return r.IsRectEmpty() ? CRect() : r;
}

int DcFont::PixelHeight() const
{
    // INT_MIN has no positive counterpart; such a font is simply 1 pixel.
    if (height == 0) {
        // A zero height means 12 pixels; otherwise the magnitude is clamped to 1..4096, so -12
        // gives 12 and 5000 gives 4096.
        return 12;
    }
    const long long h = std::llabs(static_cast<long long>(height));
    return static_cast<int>(std::clamp<long long>(h, 1, 4096));
}

/*
 * Holds a tightly packed RGB buffer whose size IsAcceptable checks before any allocation. Create,
 * Row, SetPixel and FillRect refuse or clip out-of-range input instead of writing outside the
 * buffer. s_allocations counts every allocation attempt.
 */
#include "export/RgbImage.h"

#include <algorithm>
#include <cstring>
#include <new>

std::atomic<std::int64_t> CRgbImage::s_allocations{0};

bool CRgbImage::IsAcceptable(std::int64_t width, std::int64_t height)
{
    // Each side is bounded first, so the product below cannot overflow 64 bits. The pixel limit
    // then refuses 65536 x 10923, while 65536 x 10922 passes.
    if (width < 1 || height < 1 || width > MaxBytes || height > MaxBytes) {
        return false;
    }
    return width * height <= MaxBytes / 3;
}

bool CRgbImage::Create(std::int64_t width, std::int64_t height)
{
    m_pixels.reset();
    m_width = 0;
    m_height = 0;
    if (!IsAcceptable(width, height)) {
        return false;
    }
    const auto bytes = static_cast<std::size_t>(width * height * 3);
    // Counted before the allocation, so a failed one counts too.
    ++s_allocations;
    m_pixels.reset(new (std::nothrow) std::uint8_t[bytes]);
    if (m_pixels == nullptr) {
        return false;
    }
    std::memset(m_pixels.get(), 0, bytes);
    m_width = static_cast<int>(width);
    m_height = static_cast<int>(height);
    return true;
}

std::uint8_t *CRgbImage::Row(int y)
{
    return y >= 0 && y < m_height ? m_pixels.get() + static_cast<std::size_t>(y) * Stride() : nullptr;
}

const std::uint8_t *CRgbImage::Row(int y) const
{
    return y >= 0 && y < m_height ? m_pixels.get() + static_cast<std::size_t>(y) * Stride() : nullptr;
}

void CRgbImage::SetPixel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    if (x < 0 || x >= m_width) {
        return;
    }
    if (std::uint8_t *row = Row(y)) {
        std::uint8_t *p = row + static_cast<std::size_t>(x) * 3;
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
}

void CRgbImage::FillRect(int x, int y, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    const int left = std::max(x, 0);
    // Sums are taken in 64 bits; a negative w or h gives an empty range, so nothing is drawn.
    const int right = static_cast<int>(std::min<std::int64_t>(std::int64_t{x} + w, m_width));
    const int top = std::max(y, 0);
    const int bottom = static_cast<int>(std::min<std::int64_t>(std::int64_t{y} + h, m_height));
    for (int row = top; row < bottom; ++row) {
        std::uint8_t *p = Row(row) + static_cast<std::size_t>(left) * 3;
        for (int col = left; col < right; ++col, p += 3) {
            p[0] = r;
            p[1] = g;
            p[2] = b;
        }
    }
}

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

// A 24-bit colour image in memory, rows from the top, each row's pixels as
// red, green and blue bytes without padding. A new image is black.
class CRgbImage
{
public:
    // Encoders refuse larger images, so none is ever allocated.
    static constexpr std::int64_t MaxBytes = std::int64_t{1} << 31;
    static constexpr std::int64_t MaxJpegSide = 65500;
    // libpng's own limit on each side (PNG_USER_WIDTH_MAX and _HEIGHT_MAX).
    static constexpr std::int64_t MaxPngSide = 1000000;

    CRgbImage() = default;
    CRgbImage(CRgbImage &&) noexcept = default;
    CRgbImage &operator=(CRgbImage &&) noexcept = default;

    // A black image; false (and an empty image) for a side below 1 or more
    // than MaxBytes of pixels, before anything is allocated, or when the
    // memory cannot be had.
    bool Create(std::int64_t width, std::int64_t height);
    // Whether Create would accept these sides.
    static bool IsAcceptable(std::int64_t width, std::int64_t height);

    bool IsValid() const { return m_pixels != nullptr; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    std::size_t Stride() const { return static_cast<std::size_t>(m_width) * 3; }
    // Row y from the top; null outside the image.
    std::uint8_t *Row(int y);
    const std::uint8_t *Row(int y) const;

    void SetPixel(int x, int y, std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // The rectangle clipped to the image.
    void FillRect(int x, int y, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b);

    // How many pixel buffers were allocated since the start (tests watch
    // that refused sizes allocate nothing).
    static std::int64_t AllocationCount() { return s_allocations.load(); }

private:
    std::unique_ptr<std::uint8_t[]> m_pixels;
    int m_width = 0;
    int m_height = 0;
    static std::atomic<std::int64_t> s_allocations;
};

/*
 * Encodes an RGB image as an uncompressed 24-bit BMP in memory: a 54-byte header followed by
 * bottom-up rows of BGR triples, each row padded to four bytes.
 */
#include "export/ImageEncoder.h"
#include "export/RgbImage.h"

#include <new>

namespace {

void Put16(std::uint8_t *p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void Put32(std::uint8_t *p, std::uint32_t v)
{
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}

} // namespace

bool ImageEncoder::EncodeBmp(const CRgbImage &image, std::vector<std::uint8_t> &out)
{
    out.clear();
    if (!image.IsValid()) {
        return false;
    }
    constexpr std::uint32_t HeaderSize = 54;
    // Rows are padded to a multiple of 4: width 5 gives 15 bytes, rounded up to 16.
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(image.Width()) * 3 + 3) / 4 * 4;
    const std::uint64_t pixelBytes = rowBytes * static_cast<std::uint64_t>(image.Height());
    // The header's sizes are 32 bits wide.
    if (pixelBytes > 0xFFFFFFFFULL - HeaderSize) {
        return false;
    }
    try {
        // The zero fill also leaves the compression field and palette counts at 0, which means
        // uncompressed.
        out.assign(HeaderSize + pixelBytes, 0);
    } catch (const std::bad_alloc &) {
        out.clear();
        return false;
    }
    std::uint8_t *h = out.data();
    h[0] = 'B';
    h[1] = 'M';
    Put32(h + 2, static_cast<std::uint32_t>(out.size()));
    Put32(h + 10, HeaderSize);
    Put32(h + 14, 40);
    Put32(h + 18, static_cast<std::uint32_t>(image.Width()));
    Put32(h + 22, static_cast<std::uint32_t>(image.Height()));
    Put16(h + 26, 1);
    Put16(h + 28, 24);
    Put32(h + 34, static_cast<std::uint32_t>(pixelBytes));
    Put32(h + 38, ImageEncoder::PixelsPerMetre);
    Put32(h + 42, ImageEncoder::PixelsPerMetre);
    std::uint8_t *row = h + HeaderSize;
    const std::size_t width = static_cast<std::size_t>(image.Width());
    // BMP stores the bottom row first, so source rows are walked from the last one.
    for (int y = image.Height() - 1; y >= 0; --y, row += rowBytes) {
        const std::uint8_t *__restrict src = image.Row(y);
        std::uint8_t *__restrict dst = row;
        for (std::size_t x = 0; x < width; ++x) {
            // The source bytes are RGB and the file wants blue first, so the outer two bytes swap.
            dst[3 * x] = src[3 * x + 2];
            dst[3 * x + 1] = src[3 * x + 1];
            dst[3 * x + 2] = src[3 * x];
        }
    }
    return true;
}

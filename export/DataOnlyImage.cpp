/*
 * Draws a corrosion series as a block picture. PotentialClass maps a potential to a palette index.
 * Build scans the store twice: first it finds the position range over all lines and sizes the
 * image, then it fills one block per reading with its class colour. Sizes are checked before the
 * image is allocated, so a refused build allocates nothing.
 */
#include "export/DataOnlyImage.h"

#include "data/CorrosionData.h"
#include "export/ImageEncoder.h"
#include "export/RgbImage.h"

#include <algorithm>
#include <limits>

int CDataOnlyImage::PotentialClass(std::int32_t millivolts)
{
    if (millivolts > -100) {
        return 0;
    }
    // -100 .. -149 is class 1, ..., -450 and below class 8.
    const std::int64_t steps = (std::int64_t{-100} - millivolts) / 50 + 1;
    return static_cast<int>(std::min<std::int64_t>(steps, 8));
}

CDataOnlyImage::EResult CDataOnlyImage::Build(const CCorrosionData &store, const TPalette &palette, int format,
                                              CRgbImage &image, std::int64_t maxBytes)
{
    // Emptied first, so every early return leaves an empty image.
    image = CRgbImage();
    int lastLine = -1;
    if (!store.GetLastLine(&lastLine) || lastLine < 0) {
        return NoReadings;
    }
    std::int64_t smallest = std::numeric_limits<std::int32_t>::max();
    std::int64_t largest = std::numeric_limits<std::int32_t>::min();
    for (int line = 0; line <= lastLine; ++line) {
        int first = 0;
        int last = 0;
        if (store.GetLineRange(&first, &last, nullptr, nullptr, line)) {
            smallest = std::min<std::int64_t>(smallest, first);
            largest = std::max<std::int64_t>(largest, last);
        }
    }
    if (smallest > largest) {
        return NoReadings;
    }
    // Negative positions are shifted right: positions -3 to 7 give offset 3 and a width of (7 + 1
    // + 3) x 10 = 110 pixels.
    const std::int64_t offset = smallest < 0 ? -smallest : 0;
    const std::int64_t width = (largest + 1 + offset) * BlockSize;
    const std::int64_t height = (std::int64_t{lastLine} + 1) * BlockSize;
    // Three bytes per pixel, hence the limit of maxBytes / 3 pixels.
    if (!ImageEncoder::Accepts(format, width, height) || width * height > maxBytes / 3) {
        return TooLarge;
    }
    if (!image.Create(width, height)) {
        return NoMemory;
    }
    for (int line = 0; line <= lastLine; ++line) {
        int first = 0;
        int last = 0;
        if (!store.GetLineRange(&first, &last, nullptr, nullptr, line)) {
            continue;
        }
        for (std::int64_t p = first; p <= last; ++p) {
            const TCorrosionReading *reading = store.GetReading(static_cast<int>(p), line);
            if (reading == nullptr) {
                continue;
            }
            const std::int32_t value = reading->EvaluatedPotential();
            if (value == TCorrosionReading::NoValue) {
                continue;
            }
            const std::uint32_t colour = palette[static_cast<std::size_t>(PotentialClass(value))];
            image.FillRect(static_cast<int>((p + offset) * BlockSize), line * BlockSize, BlockSize, BlockSize,
                           static_cast<std::uint8_t>(colour & 0xFF), static_cast<std::uint8_t>((colour >> 8) & 0xFF),
                           static_cast<std::uint8_t>((colour >> 16) & 0xFF));
        }
    }
    // Drawn last, so it covers any reading colour there.
    image.FillRect(0, 0, 5, 5, 0, 0, 0);
    return Built;
}

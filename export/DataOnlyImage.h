#pragma once

#include <array>
#include <cstdint>

class CCorrosionData;
class CRgbImage;

// The plain picture of a corrosion series' potentials: a 10 x 10 pixel
// block per reading, line 0 at the top, positions from the smallest one
// (or 0) at the left, coloured by the reading's potential class; gaps and
// readings without a value stay black, and so does the 5 x 5 top-left
// corner.
class CDataOnlyImage
{
public:
    // Nine colours of the graded scale, each 0x00BBGGRR.
    using TPalette = std::array<std::uint32_t, 9>;

    enum EResult {
        Built,
        NoReadings, // nothing to draw
        TooLarge,   // refused before allocating: too large for the format
        NoMemory,
    };

    static constexpr int BlockSize = 10;

    // Class 0 above -100 mV, one class per 50 mV below that, class 8 at
    // -450 mV and below (each bound belongs to the lower class).
    static int PotentialClass(std::int32_t millivolts);

    // Builds the image of `store` for an encoder of `format` (the image
    // kit's code, which bounds the sides); an image of more than `maxBytes`
    // is refused too.
    static EResult Build(const CCorrosionData &store, const TPalette &palette, int format, CRgbImage &image,
                         std::int64_t maxBytes = std::int64_t{1} << 31);
};

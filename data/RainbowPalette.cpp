/*
 * Maps each index i to d = i/n and takes its colour from one of four linear bands.
 */
#include "data/RainbowPalette.h"

namespace {

std::uint32_t Rgb(int red, int green, int blue)
{
    // Each channel is clamped to 0..255, so no value can spill into the neighbouring byte.
    auto byte = [](int v) { return static_cast<std::uint32_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); };
    return byte(red) | (byte(green) << 8) | (byte(blue) << 16);
}

} // namespace

std::vector<std::uint32_t> MakeRainbowPalette(int n, bool whiteBelow)
{
    std::vector<std::uint32_t> colours;
    if (n <= 0) {
        return colours;
    }
    colours.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double d = static_cast<double>(i) / n;
        if (whiteBelow && d < 0.05) {
            colours.push_back(Rgb(255, 255, 255));
        } else if (d < 0.25) {
            // For example, d = 0.125 gives (25, 0, 135): red rises towards 50 and blue climbs from
            // 15.
            colours.push_back(Rgb(static_cast<int>(200 * d), 0, 15 + static_cast<int>(960 * d)));
        } else if (d < 0.5) {
            colours.push_back(Rgb(0, static_cast<int>((d - 0.25) * 1020), 255));
        } else if (d < 0.75) {
            colours.push_back(Rgb(static_cast<int>((d - 0.5) * 1020), 255, static_cast<int>((0.75 - d) * 1020)));
        } else {
            // At d = 0.75, green starts at 15 + 240 = 255 and then falls towards 15.
            colours.push_back(Rgb(255, 15 + static_cast<int>((1 - d) * 960), 0));
        }
    }
    return colours;
}

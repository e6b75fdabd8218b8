#pragma once

#include <cstdint>
#include <vector>

// n colours of the cover scale from dark blue over green and yellow to red,
// each as red in the low byte, then green, then blue. With whiteBelow the
// lowest twentieth is white.
std::vector<std::uint32_t> MakeRainbowPalette(int n, bool whiteBelow);

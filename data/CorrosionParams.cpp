/*
 * Holds the default parameter values, the clamping applied to values read from a block, and the
 * fallbacks that keep the histogram class width and the grid spacing usable whatever a file holds.
 */
#include "data/CorrosionParams.h"

#include <algorithm>
#include <cmath>
#include <limits>

void TCorrosionParams::SetDefaults()
{
    copiedValue = 0;
    storedValue = 0;
    probeType = 0;
    text1.clear();
    text2.clear();
    gridSpacingX = 150.0;
    gridSpacingY = 150.0;
    gridLimitsOn = false;
    gridLimitX = 5.0;
    gridLimitY = 5.0;
    flags = {false, false, false, false};
    halfCellAgAgCl = false;
    coarseGridFactor = 5;
    autoSave = true;
    extraFlag1 = false;
    extraChoice = 0;
    extraFlag2 = false;
    lowestThreshold = -600.0;
    highestThreshold = 100.0;
    palette = 0;
    minPassiveLimit = -100.0;
    // By default the active limit (-400 mV) lies below the passive limit (-100 mV).
    maxActiveLimit = -400.0;
    distributionResolution = DefaultResolution;
    rangeLow = -1000;
    rangeHigh = 1000;
    orientation = 3;
    extraFlag3 = true;
    metric = true;
}

void TCorrosionParams::ApplyLoadRanges()
{
    // The first three are tested as unsigned words, so negative values are
    // out of range too; the orientation is tested signed and keeps them.
    if (static_cast<uint32_t>(probeType) > 2) {
        probeType = 0;
    }
    if (static_cast<uint32_t>(extraChoice) > 2) {
        extraChoice = 0;
    }
    if (static_cast<uint32_t>(palette) > 3) {
        palette = 0;
    }
    // An orientation of -1 survives loading and shows as a dash in OrientationText. Other
    // negatives show as "Unknown".
    if (orientation > 3) {
        orientation = 0;
    }
    distributionResolution = SanitizeResolution(distributionResolution);
}

double TCorrosionParams::SanitizeResolution(double resolution)
{
    // beyondInt is 2147483648, so every accepted value truncates to a valid int. For example, 0.5,
    // NaN and 3e9 all give 10.
    constexpr double beyondInt = static_cast<double>(std::numeric_limits<int>::max()) + 1.0;
    if (!std::isfinite(resolution) || resolution < 1.0 || resolution >= beyondInt) {
        return DefaultResolution;
    }
    return resolution;
}

int TCorrosionParams::SanitizeClassWidth(int width)
{
    // Zero or a negative width gives 10. Any positive width is kept.
    return width >= 1 ? width : static_cast<int>(DefaultResolution);
}

double UsableGridSpacing(double spacingMm)
{
    // NaN and infinities give 1 mm. Otherwise 0.2 clamps to 1 and 100000 clamps to 65535.
    if (!std::isfinite(spacingMm)) {
        return 1.0;
    }
    return std::clamp(spacingMm, 1.0, 65535.0);
}

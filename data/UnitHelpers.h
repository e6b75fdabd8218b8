#pragma once

#include <cstdint>

// Small conversions between the stored millimetres and the unit systems
// (0 metric, 1 metric Japanese, 2 imperial, 3 imperial diameter with metric
// cover and distance).

// A bar diameter as the settings show it: unit system 1 the Japanese size,
// 2 and 3 eighths of an inch (a bar number, not rounded to whole eighths:
// 16 mm gives 15 x 8/25.4), others the millimetres unchanged.
double BarDiameterInUnit(int unitSystem, uint8_t diameterMm);

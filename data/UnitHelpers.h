#pragma once

#include <QString>

#include <cstdint>

// Small conversions between the stored millimetres and the unit systems
// (0 metric, 1 metric Japanese, 2 imperial, 3 imperial diameter with metric
// cover and distance).

// A bar diameter as the settings show it: unit system 1 the Japanese size,
// 2 and 3 eighths of an inch (a bar number, not rounded to whole eighths:
// 16 mm gives 15 x 8/25.4), others the millimetres unchanged.
double BarDiameterInUnit(int unitSystem, uint8_t diameterMm);

// A length in the unit system: inches for 2, millimetres for the others.
double MmToUnit(int unitSystem, uint16_t mm);
double MmToUnitF(int unitSystem, double mm);

// The name of a unit system; "--" for an unknown one.
QString GetUnitText(int unitSystem);

#pragma once

// Settings of a corrosion series straight from the fuzzer's bytes: any
// spacing, threshold, limit, palette and resolution, NaN included.
#include "FuzzBytes.h"

#include "data/CorrosionParams.h"

inline void TakeCorrosionSettings(FuzzBytes &in, TCorrosionParams &p)
{
    p.gridSpacingX = in.Take<double>();
    p.gridSpacingY = in.Take<double>();
    p.lowestThreshold = in.Take<double>();
    p.highestThreshold = in.Take<double>();
    p.maxActiveLimit = in.Take<double>();
    p.minPassiveLimit = in.Take<double>();
    p.distributionResolution = in.Take<double>();
    p.palette = in.Take<std::int8_t>();
    p.probeType = in.Take<std::uint8_t>() % 3;
    const auto bits = in.Take<std::uint8_t>();
    p.metric = bits & 1;
    p.gridLimitsOn = bits & 2;
    p.gridLimitX = in.Take<double>();
    p.gridLimitY = in.Take<double>();
    p.rangeLow = in.Take<std::int32_t>();
    p.rangeHigh = in.Take<std::int32_t>();
}

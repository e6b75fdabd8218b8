#pragma once

#include <QString>

#include <array>
#include <cstdint>

// Evaluation and display parameters of one corrosion series. Potentials in
// mV, grid spacings in mm, grid limits in m. Copied field by field; the two
// texts travel with a copy but never reach a file.
struct TCorrosionParams
{
    TCorrosionParams() { SetDefaults(); }

    void SetDefaults();

    // Brings values read from a block back into the ranges the program can
    // show; everything else is taken as read.
    void ApplyLoadRanges();

    // The histogram class width must truncate to a whole number of at least
    // 1 mV: anything else (0, negative, fractions below 1, NaN, values beyond
    // an int) falls back to the default, so no class division can go wrong.
    static double SanitizeResolution(double resolution);
    static int SanitizeClassWidth(int width);

    static constexpr double DefaultResolution = 10.0;

    int32_t copiedValue; // copied with the record, never persisted
    int32_t storedValue; // persisted, no meaning of its own here
    int32_t probeType;   // 0 rod, 1 one wheel, 2 four wheels (four channels)
    QString text1;
    QString text2;
    double gridSpacingX; // also the length of one position step
    double gridSpacingY; // distance between lines
    bool gridLimitsOn;
    double gridLimitX;
    double gridLimitY;
    std::array<bool, 4> flags; // the first two go to the settings display
    bool halfCellAgAgCl;       // false Cu/CuSO4
    uint8_t coarseGridFactor;
    bool autoSave;
    bool extraFlag1;
    int32_t extraChoice; // 0..2, persisted
    bool extraFlag2;
    double lowestThreshold;
    double highestThreshold;
    int32_t palette; // 0 multicolour, 1 blue, 2 grey, 3 red
    double minPassiveLimit;
    double maxActiveLimit;
    double distributionResolution; // mV per histogram class
    int32_t rangeLow;
    int32_t rangeHigh;
    int32_t orientation; // 0 right, 1 left, 2 top, 3 down
    bool extraFlag3;
    bool metric; // false imperial
};

// A grid spacing as the map and the drawing use it: 1..65,535 mm, 1 mm when
// not finite. A damaged file may hold any value here.
double UsableGridSpacing(double spacingMm);

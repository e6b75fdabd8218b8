#pragma once

#include "data/PositionMap.h"

#include <cstdint>

// Records of the cover-meter store. Covers are tenths of a millimetre with
// CoverNoValue meaning "none"; extremes and limits are whole millimetres.

inline constexpr std::uint16_t CoverNoValue = 2550;
inline constexpr int CoverLineCount = 124;
inline constexpr int CoverXLineCount = 62; // lines 0..61 run along X, 62..123 along Y
inline constexpr std::uint8_t BarStatePeak = 0;
inline constexpr std::uint8_t BarStateNone = 128;
inline constexpr std::uint8_t LinkNone = 255;

// Covers at or above the sentinel carry no usable value (an evaluation with
// the keep flag may produce more than 2550 for a signal beyond the range).
constexpr bool IsCoverValue(unsigned cover)
{
    return cover < CoverNoValue;
}
// Whole millimetres of a cover in tenths, rounded half up.
constexpr int CoverToMm(unsigned cover)
{
    return static_cast<int>((cover + 5) / 10);
}

// Signals that are not numbers, or smaller in magnitude than 2^-22, are noise
// and stored as 0.
inline float CleanSignal(float v)
{
    return v != v || (v < 2.384185791015625e-07f && v > -2.384185791015625e-07f) ? 0.0f : v;
}

// Mark flags of a reading.
enum NCoverMark : std::uint8_t {
    MarkNotLive = 0x01,     // not taken into the live state; counts as flagged
    MarkListed = 0x08,      // kept by the listed-reading walk even when no bar
    MarkOwnDiameter = 0x10, // the reading carries its own bar diameter
    MarkLinkBefore = 0x20,  // snapped bar, source peak link counts before it
    MarkLinkAfter = 0x40,   // snapped bar, source peak link counts after it
    MarkMasked = 0x80,      // masked by the user
    MarkLinked = MarkLinkBefore | MarkLinkAfter,
};

// Bits of the flags word (low byte: probe code).
enum NProbeFlag : std::uint16_t {
    ProbeFlagBit1 = 0x0002,
    ProbeFlagBit2 = 0x0004,
    ProbeFlagBit3 = 0x0008,
    ProbeFamilyMask = 0x00C0,
};

constexpr int ProbeClassOf(std::uint16_t flags)
{
    return flags >> 14;
}
constexpr int ReadingTypeOf(std::uint16_t flags)
{
    return (flags >> 10) & 7;
}

struct TCoverReading
{
    std::uint16_t flags = 0; // probe code; probe class bits 14..15, reading type bits 10..12
    std::uint8_t marks = 0;
    std::uint8_t spare = 0;
    std::uint16_t cover = 0;
    std::uint16_t extraOffset = 0; // tenths of a millimetre
    std::uint8_t ownDiameter = 0;
    std::uint8_t barState = BarStateNone;
    std::uint8_t reserved = 0; // the byte after the bar state, kept as read
    std::uint8_t link = LinkNone;
    float signal1 = 0.0f;
    float signal2 = 0.0f;
    std::uint32_t tick = 0; // never stored in files

    float MeanSignal() const { return (signal1 + signal2) * 0.5f; }
    bool IsPeak() const { return barState == BarStatePeak; }
};

struct TSnapshotReading
{
    std::uint8_t diameter = 0;
    std::uint16_t cover = 0;
    std::uint16_t probeCode = 0;
    std::uint8_t reserved = 0;
    float signal1 = 0.0f;
    float signal2 = 0.0f;

    float MeanSignal() const { return (signal1 + signal2) * 0.5f; }
};

// A line of readings or snapshot records, sorted by position.
using TReadingMap = CPositionMap<TCoverReading>;
using TSnapshotMap = CPositionMap<TSnapshotReading>;
using TReadingEntry = TReadingMap::value_type;
using TSnapshotEntry = TSnapshotMap::value_type;

struct TCoverEvalSettings
{
    bool neighbourCorrection = false;
    bool calibrationOn = false;
    std::uint8_t diameterX = 6;
    std::uint16_t spacingX = 0;
    std::uint8_t diameterY = 6;
    std::uint16_t spacingY = 0;
    std::int32_t measuringRange = 0; // 0 Standard, 1 Large, 2 Spot, 3 Auto
    std::uint16_t lineHeight = 50;
    std::uint16_t gridWidth = 50;
    std::int32_t unitSystem = 0; // 0 metric, 1 metric Japanese, 2 imperial, 3 imperial diameter
    std::uint8_t minLimit = 0;   // 0: off
    std::uint8_t maxLimit = 255; // 255: automatic
    bool alignRebars = true;
    std::uint8_t coverOffset = 0;
    bool sharpening = false;
    double signalGain = 0.0;
    double signalOffset = 0.0;
    std::int32_t probeClass = 1;
    double positionScale = 2.749;
    bool correctionAvailable = false;
    std::uint8_t measuredCover = 0;
    std::uint8_t calibrationDiameter = 0;
    std::uint8_t referenceCover = 0;
    std::uint8_t estimatedDiameter = 0;
    std::uint8_t correctionModel = 1;  // 1: the neighbouring-bar network
    std::int32_t coverCalculation = 0; // 0 conservative, 1 progressive

    bool operator==(const TCoverEvalSettings &) const = default;
};

struct TCoverLiveState
{
    std::int32_t lastPosition = 0;
    bool movingForward = true;
    std::uint16_t averagedCover = 0;
    float signal1 = 0.0f;
    float signal2 = 0.0f;
    bool probeBit3 = false;
    bool probeBit1 = true;
    bool probeBit2 = false;
    std::uint8_t barMarker = BarStateNone;
    std::uint8_t line = 0;
    std::int32_t storedValue = 360; // only stored and restored
    std::int32_t readingType = -1;
    std::uint8_t probeClassBits = 64;
    std::uint8_t lastBarDiameter = 0;
    std::uint16_t lastSnapshotCover = 0;
    std::uint8_t largestSnapshotCover = 0;
    bool spacingDeviation = false;
    std::uint8_t largestCover = 0;
    std::uint16_t lastBarCover = 0;
    // results of the last cover statistics
    double statMedian = 0.0;
    double statMean = 0.0;
    double statDeviation = 0.0;
    std::uint8_t statSmallest = 0;
    std::uint8_t statLargest = 0;
    std::int32_t statCount = 0;

    bool operator==(const TCoverLiveState &) const = default;
};

// Per-line summary kept beside the line maps.
struct TLineSummary
{
    std::int32_t offset = 0; // alignment offset, position counts
    std::uint8_t largestCover = 0;
    std::uint8_t smallestCover = 255;
    float largestSignal = 0.0f;
    double signalSum = 0.0;
    std::int32_t readingCount = 0;
    std::int32_t snapshotCount = 0;

    bool operator==(const TLineSummary &) const = default;
};

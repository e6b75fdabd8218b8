#pragma once

#include <array>
#include <cstdint>

// Result of the last statistics run, kept with channel 0.
struct TCorrosionSummary
{
    double median = 0.0;
    double mean = 0.0;
    double deviation = 0.0;
    int16_t smallest = 0;
    int16_t largest = 0;
    int32_t count = 0;

    bool operator==(const TCorrosionSummary &) const = default;
};

// What one measuring channel saw with its most recent reading. Several
// members mean nothing to this program; they are kept because a block
// stores and restores them.
struct TCorrosionChannelState
{
    // Back to the state of a fresh channel; the last position survives.
    void Reset()
    {
        const int32_t keep = lastPosition;
        *this = TCorrosionChannelState();
        lastPosition = keep;
    }

    int32_t position = 0; // hundredths of a grid step
    bool movingForward = true;
    int32_t potential = 0; // as given, before the store clamps it
    int32_t secondValue = 0;
    uint8_t byteBeforeWheel = 0;
    bool wheelFlag = true;
    bool probeFlag = false;
    uint8_t byteAfterProbe = 128;
    uint16_t lineOfLastReading = 0;
    int32_t storedValue = 360;
    int32_t readingType = -1; // -1 for a rod probe
    std::array<uint8_t, 2> pairBytes{0, 0};
    uint8_t resetByte = 255;
    int32_t resetValue = 0;
    std::array<uint8_t, 3> tripleBytes{0, 0, 0}; // the middle one is a flag in files
    int32_t lastPosition = 0;
    int32_t farValue = 0x7FFFFFFF;
    TCorrosionSummary summary;
};

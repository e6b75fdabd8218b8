#pragma once

#include <QString>

#include <cstdint>

// One potential reading of a line. The store owns it; its position along
// the line is its key in the line's array (only fillers carry it
// themselves).
struct TCorrosionReading
{
    // Flags word.
    static constexpr uint16_t ProbeFlag = 0x0004;     // copied into the channel state
    static constexpr uint16_t FillerFlag = 0x0100;    // stands in for a skipped position
    static constexpr uint16_t AlternateFlag = 0x0800; // evaluate the alternate potential
    static constexpr int TypeShift = 10;              // bits 10..12: reading type 0..7
    static constexpr uint16_t TypeMask = 0x7;
    // Status byte.
    static constexpr uint8_t KeepChannelState = 0x01;
    static constexpr uint8_t Excluded = 0x80; // left out of the statistics

    static constexpr int32_t NoValue = 2550;

    int Type() const { return (flags >> TypeShift) & TypeMask; }
    bool IsFiller() const { return (flags & FillerFlag) != 0; }
    bool IsExcluded() const { return (status & Excluded) != 0; }
    // The value the statistics count: the user's alternate potential when
    // the flags ask for it.
    int32_t EvaluatedPotential() const { return (flags & AlternateFlag) != 0 ? alternatePotential : potential; }

    uint16_t flags = 0;
    uint8_t status = 0;
    uint8_t spare = 0;
    int32_t potential = 0; // mV, -1000..1000 once stored, NoValue for none
    int32_t alternatePotential = 0;
    uint8_t extraByte = 0;
    int32_t secondValue = 0;
    uint32_t tickCount = 0; // when it was added; never written to files
    int32_t position = 0;
    uint16_t commentId = 0; // 0 none
    QString text;           // never written to files
};

// One entry of the comment table that readings refer to by id.
struct TCorrosionComment
{
    int32_t flag = 1;
    uint16_t id = 0;
    QString text;
};

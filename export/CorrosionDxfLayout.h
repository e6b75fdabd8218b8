#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ZevrakDXFExporter;

// The drawing of one corrosion series' potential map: a filled cell per
// reading and a coordinate label at each corner of the measured area. The
// series' store and its colour scale are read by the caller; this places
// what they give.
struct CorrosionDxfLayout
{
    struct Cell
    {
        int line = 0;
        std::int64_t position = 0; // a stored position may be the largest 32-bit number
        std::string text;          // the reading's label in the cell; may be empty
        uint32_t colorRef = 0;     // Windows colour value: red in the low byte
    };

    // Grid spacings as the map draws them (UsableGridSpacing).
    // The most cells a drawing is made of: each costs some hundred bytes
    // in memory and in the file, and a CAD program would not open more.
    static constexpr std::size_t MaxCells = std::size_t{1} << 19;

    double spacingXmm = 0.0;
    double spacingYmm = 0.0;
    bool feet = false;             // unit system 2
    bool lineZeroAtBottom = false; // data of the KR3500 instrument
    int lastLine = -1;             // last line holding readings; -1 when none
    std::int64_t firstPosition = 0;
    std::int64_t lastPosition = -1; // no readings: the labels span one cell width from 0
    std::vector<Cell> cells;

    // The length of one millimetre in the drawing's unit.
    double UnitFactor() const;
    // "00RRGGBB" of a Windows colour value.
    static std::string ColourText(uint32_t colorRef);
    // "%.3fm / %.3fm", or with "'" after each number in feet.
    std::string Label(double x, double y) const;

    // Labels and cells into a fresh writer (axis mode 0), which it sets up
    // as every drawing of a series is: no emblem, layer "Data" in colour 0.
    void AddTo(ZevrakDXFExporter &writer) const;
};

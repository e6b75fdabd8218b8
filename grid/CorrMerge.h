#pragma once

#include <QString>

#include "resources/StringIds.h"

#include <cstdint>
#include <functional>

class CCorrosionData;

// The steps of merging one corrosion series into a merged one, over the two
// stores alone: checking the placement the user typed, turning the source's
// readings into the merged grid, testing for overlaps and building the new
// merged grid. The settings dialog only gathers the input and asks.
namespace CorrMerge {

// An offset beyond this many cells is never a placement on a real site, and
// stays far from the int range in every sum below.
constexpr std::int64_t MaxOffsetCells = std::int64_t{1} << 30;

enum class EOverlapPolicy { KeepExisting = 0, Overwrite = 1 };

struct TGridPoint
{
    std::int64_t position = 0;
    std::int64_t line = 0;
    bool operator==(const TGridPoint &) const = default;
};

// Where a source reading lands in the merged grid: the rotation, the
// offsets in cells and the source's extents (first and last position F and
// P over all lines, last line L). KR3500 data counts its lines from the
// bottom edge, so its quarter turns go the other way.
struct TTransform
{
    int rotation = 0;
    int ox = 0;
    int oy = 0;
    int first = 0;
    int last = 0;
    int lastLine = -1;
    bool kr3500 = false;

    // Before the shift that keeps the merged grid at non-negative
    // coordinates.
    TGridPoint Apply(int position, int line) const;
    // What every coordinate of the merged grid moves by in a later step.
    std::int64_t ShiftX() const { return ox < 0 ? -std::int64_t{ox} : 0; }
    std::int64_t ShiftY() const { return oy < 0 ? -std::int64_t{oy} : 0; }
};

// The source's extents with rotation and offsets set.
TTransform MakeTransform(const CCorrosionData &source, int rotation, int ox, int oy);

// Both texts are numbers with a finite value (metres for unit system 0,
// else feet).
bool AreOffsetsNumbers(const QString &x, const QString &y, double *valueX, double *valueY);
// Whether both offsets lie within 0.01 cells of a grid point of the merged
// grid; the nearest grid points go into cellsX and cellsY (still doubles:
// they may be far beyond any int).
bool AreOffsetsOnGrid(const CCorrosionData &merged, int unitSystem, double x, double y, double *cellsX, double *cellsY);
// Grid spacings of the two stores agree once the source is turned.
bool IsSameSpacing(const CCorrosionData &merged, const CCorrosionData &source, int rotation);
// A source reading with a value lands on a merged reading with a value.
bool HasOverlap(const CCorrosionData &merged, const CCorrosionData &source, const TTransform &transform);
// Every reading of the result lies on lines 0..9999 and positions
// 0..MaxFillGap, so the store takes all of them.
bool FitsGrid(const CCorrosionData &merged, const CCorrosionData &source, const TTransform &transform, bool firstStep);

// The first step merges a series with its own copy: a turned copy starts
// from an empty grid whose spacings are turned as well.
void PrepareFirstStep(CCorrosionData &merged, int rotation);
// Moves the merged readings so that no coordinate is negative, adds the
// source's readings and comments (their numbers raised past the merged
// ones). A reading without a value never hides one with a value.
void BuildMergedGrid(CCorrosionData &merged, CCorrosionData &source, const TTransform &transform, bool firstStep,
                     EOverlapPolicy policy);

struct TCheck
{
    StringId message{}; // none when the input is accepted
    TTransform transform;
};
// The dialog's checks in their order: numbers, compatible data, grid
// points, equal spacings (later steps), then the range of the result. Reads
// both stores and changes neither.
TCheck CheckInput(const CCorrosionData &merged, const CCorrosionData &source, int unitSystem, const QString &x,
                  const QString &y, int rotation, bool firstStep);

struct TStepInput
{
    QString x;
    QString y;
    int rotation = 0;
    int unitSystem = 0;
    bool firstStep = false;
};
enum class EStepOutcome { Built, Refused, Returned };
struct TStepResult
{
    EStepOutcome outcome = EStepOutcome::Built;
    StringId message{}; // what refused the input
};
// What OK in the settings dialog does: the checks, then (later steps) the
// question about overlapping readings, answered by askOverlap with 0 keep,
// 1 overwrite or 2 back to the dialog, then the build. Nothing changes
// unless the outcome is Built.
TStepResult ApplyStep(CCorrosionData &merged, CCorrosionData &source, const TStepInput &input,
                      const std::function<int()> &askOverlap);

} // namespace CorrMerge

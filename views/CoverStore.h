#pragma once

#include "data/CoverTypes.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The settings of a cover-meter series the views draw by.
struct TCoverViewSettings
{
    int lowerLimit = 0;     // whole millimetres, 0 = off
    int upperLimit = 255;   // whole millimetres, 255 = automatic; at least lower + 10
    int lineSpacing = 100;  // millimetres between X lines
    int fieldSpacing = 100; // millimetres between Y lines; an area scan's field length
    int diameterX = 6;
    int diameterY = 6;
    int probeMode = 0; // 0 standard, 1 large, 2 spot, 3 auto
    bool sharpening = false;
    double signalGain = 0.0;
    double signalOffset = 0.0;

    friend bool operator==(const TCoverViewSettings &, const TCoverViewSettings &) = default;
};

// One line of a store as a view walks it: readings and bar records in
// position order. The spans stay valid while the walk object lives (it
// holds the store's read lock); nothing may evaluate the store meanwhile.
struct TCoverLineWalk
{
    std::span<const TReadingEntry> readings;
    std::span<const TSnapshotEntry> bars;
    std::shared_ptr<void> hold;
};

// The first reading at or after a position.
inline std::span<const TReadingEntry>::iterator FirstAtOrAfter(std::span<const TReadingEntry> readings,
                                                               std::int64_t position)
{
    return std::lower_bound(readings.begin(), readings.end(), position,
                            [](const TReadingEntry &e, std::int64_t p) { return e.first < p; });
}

// The diameter of the first bar record at or after position - 4, when it
// lies no further than position + 4; 0 otherwise.
int BarDiameterNear(std::span<const TSnapshotEntry> bars, std::int64_t position);

// Cover statistics of a line selection: per-mille shares of the 1-mm
// classes, the largest share (class 255 not counted), the largest class,
// the DBV value (255 outside DBV evaluation) and the smallest class.
struct TCoverStatistics
{
    std::array<int, 256> perMille{};
    int largestPerMille = 0;
    int largestClass = 0;
    int dbv = 255;
    int smallestClass = 0;
};

// Snapshot statistics: count, smallest cover above 0, largest cover (whole
// millimetres) and the count per 1-mm class.
struct TSnapshotStatistics
{
    int count = 0;
    int smallest = 0;
    int largest = 0;
    std::array<int, 256> counts{};
};

// What the cover-meter views read from (and the few settings they write
// back to) a series' store. Lines are 0..123; anything else reads as empty.
class ICoverStore
{
public:
    virtual ~ICoverStore() = default;

    virtual double PositionScale() const = 0;
    virtual TCoverViewSettings Settings() const = 0;
    // Advances with every change of the readings; 0 for a store that does
    // not count its changes (nothing drawn from it may then be kept).
    virtual std::uint64_t Revision() const { return 0; }
    virtual int AutoScaleMax() const = 0;
    virtual int CurrentLine() const = 0;
    // The position of the store's current reading.
    virtual std::int32_t CurrentPosition() const = 0;
    // First and last position of a line, 0 and 0 without readings; with
    // the covers asked, its smallest and largest evaluated cover in whole
    // millimetres (255 and 0 without).
    virtual void LineRange(int line, std::int32_t *first, std::int32_t *last, int *smallest = nullptr,
                           int *largest = nullptr) const = 0;
    virtual std::int32_t LineOffset(int line) const = 0;
    // The largest per-line peak of the mean signal over a selector (-3 the
    // X lines); 0 when none.
    virtual float LargestSignal(int selector) const = 0;
    virtual TCoverLineWalk Walk(int line) const = 0;
    // The number shown for a bar diameter in the series' unit system, and
    // its unit text ("mm" or "#").
    virtual int FormatDiameter(int diameter, QString *unitText) const = 0;
    // Snapshots with a value over all lines, and the largest snapshot
    // cover in whole millimetres.
    virtual int SnapshotCount(int *largestCover) const = 0;
    // Covers (whole millimetres) and displayed diameters of the snapshots
    // with a value, in stored order, at most maxCount; false for none.
    virtual bool BarRecords(std::vector<std::uint8_t> *covers, std::vector<std::uint8_t> *diameters,
                            int maxCount) const = 0;
    virtual bool SnapshotStatistics(TSnapshotStatistics *out) const = 0;
    // selector -2 all lines, -3 X lines, -4 Y lines; split: the cover under
    // the statistics view's cursor.
    virtual bool CoverStatistics(int selector, int split, TCoverStatistics *out) = 0;

    virtual void SetSignalGain(double value) = 0;
    virtual void SetSignalOffset(double value) = 0;
    virtual void SetSharpening(bool on) = 0;
    virtual void MarkLinkedReadings(std::int32_t from, std::int32_t to, int line) = 0;
};

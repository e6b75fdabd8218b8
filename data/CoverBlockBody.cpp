// The cover-meter body of a measurement-file block: evaluation settings,
// the live state of the last reading, the scan lines and the snapshot
// records.
//
// Loading reads the whole body into a staging copy first and hands it to
// the store only when the block is complete, so a refused, truncated or
// damaged block leaves the store as it was.
#include "data/CovermeterData.h"
#include "data/MeasBlock.h"

#include "platform/VectorState.h"
#include "streams/ZVArchive.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

using StreamIO::CZVArchive;

namespace {

constexpr float SmallestSignal = 2.384185791015625e-07f; // 2^-22: anything smaller is noise
// Scales outside this band come from a damaged block, not from any probe:
// distances would collapse or explode.
constexpr double SmallestScale = 1.0;
constexpr double LargestScale = 10.0;
constexpr int YNumberingShift = 54; // old mode-4 blocks numbered Y lines from 8

// NaN and magnitudes below 2^-22 become 0. Both readers and writers pass signals through here, so
// a block never carries such values.
float CleanSignal(float signal)
{
    return std::isnan(signal) || std::fabs(signal) < SmallestSignal ? 0.0f : signal;
}

using MeasBlock::ReadFlag;
using MeasBlock::Refuse;
using MeasBlock::TEntries;
using MeasBlock::TRefused;

// Clamps in long long, so large unsigned or negative inputs are limited before narrowing instead
// of wrapping.
template <typename T>
std::uint8_t ClampByte(T value, int low, int high)
{
    return static_cast<std::uint8_t>(std::clamp<long long>(value, low, high));
}

// Anything outside 0..1 becomes 0, NaN included, since both comparisons fail.
double UnitInterval(double value)
{
    return value >= 0.0 && value <= 1.0 ? value : 0.0;
}

// One scan line as read from the block, held until Commit copies it into the store's line summary.
// slot comes from CLinePlacer, and signalSum is accumulated from the readings as they are parsed.
struct TStagedLine
{
    int slot = 0;
    std::int32_t offset = 0;
    std::uint8_t largest = 0;
    std::uint8_t smallest = 255;
    float largestSignal = 0.0f;
    double signalSum = 0.0;
    std::int32_t count = 0;
    TEntries<TCoverReading> readings;
};

// hasCount is set only for mode-0 blocks, where the snapshot count is derived from the records.
struct TStagedSnapshots
{
    int slot = 0;
    std::int32_t offset = 0;
    std::uint8_t largest = 0;
    std::uint8_t smallest = 255;
    bool hasCount = false;
    std::int32_t snapshotCount = 0;
    TEntries<TSnapshotReading> records;
};

// settings and live start as copies of the store's, so fields that a block does not carry keep
// their current values. currentLine stays -1 when no line was read, and then Commit leaves the
// store's current line alone.
struct TStagedBody
{
    TCoverEvalSettings settings;
    double scale = CPositionScale::Default;
    TCoverLiveState live;
    std::int32_t mode = 0;
    std::vector<TStagedLine> lines;
    std::vector<TStagedSnapshots> snapshots;
    int currentLine = -1;
};

// Gives each line of a section its slot: indices must rise. Versions 13 and
// 14 in mode 4 numbered the Y lines from 8, which are the slots from 62.
class CLinePlacer
{
public:
    explicit CLinePlacer(bool oldYNumbering) : m_oldY(oldYNumbering) {}

    // The slot, or -1 to refuse the block.
    int Place(std::uint32_t index)
    {
        // Example with old numbering: indices 0, 3, 8, 9 give slots 0, 3, CoverXLineCount, 63. A
        // repeated or falling index is refused, because it ends up below m_expected.
        long long slot = -1;
        if (m_oldY && !m_inY && index == 8) {
            m_inY = true;
            slot = CoverXLineCount;
        } else {
            const long long wanted = m_inY ? static_cast<long long>(index) + YNumberingShift : index;
            if (wanted >= m_expected) {
                slot = wanted;
            }
        }
        // Also refuses slots past the last line and an index-8 switch that would land below a slot
        // already used.
        if (slot < m_expected || slot >= CoverLineCount) {
            return -1;
        }
        m_expected = static_cast<int>(slot) + 1;
        return static_cast<int>(slot);
    }

private:
    bool m_oldY;
    bool m_inY = false;
    int m_expected = 0;
};

// Field order must match WriteSettings. Gates: v18 brings separate Y diameter and spacing, v19 the
// maximum limit, v20 the probe class, v21 16-bit spacings, the scale and the correction fields,
// and v22 the cover calculation. From v21, estimatedDiameter keeps the store's value.
void ReadSettings(CZVArchive &ar, unsigned v, TCoverEvalSettings &s, double &scale)
{
    s.diameterX = ClampByte(ar.Read<std::uint8_t>(), 6, 40);
    s.diameterY = v >= 18 ? ClampByte(ar.Read<std::uint8_t>(), 6, 40) : s.diameterX;
    const auto range = ar.Read<std::uint32_t>();
    // An out-of-range measuring range is capped at 3. An unknown unit system below falls back to
    // 0.
    s.measuringRange = range > 3 ? 3 : static_cast<std::int32_t>(range);
    auto spacing = [&]() -> unsigned { return v >= 21 ? ar.Read<std::uint16_t>() : ar.Read<std::uint8_t>(); };
    const unsigned rawSpacingX = spacing();
    s.spacingX = static_cast<std::uint16_t>(std::clamp(rawSpacingX, 50U, 300U));
    s.spacingY = v >= 18 ? static_cast<std::uint16_t>(std::clamp(spacing(), 50U, 300U)) : s.spacingX;
    s.lineHeight = static_cast<std::uint16_t>(std::clamp<unsigned>(ar.Read<std::uint16_t>(), 50, 2032));
    s.gridWidth = static_cast<std::uint16_t>(std::clamp<unsigned>(ar.Read<std::uint16_t>(), 50, 2032));
    // A minimum of 0 is kept, 1–9 is raised to 10 and anything above 142 is capped at 142.
    unsigned minimum = ar.Read<std::uint8_t>();
    if (minimum >= 1 && minimum <= 9) {
        minimum = 10;
    } else if (minimum > 142) {
        minimum = 142;
    }
    // A maximum below 20 is raised to 20, 191–254 is lowered to 190, and 255 is kept. Blocks
    // before v19 get 255. The final maximum is at least minimum + 10: minimum 142 with maximum 150
    // gives 152.
    unsigned maximum = 255;
    if (v >= 19) {
        maximum = ar.Read<std::uint8_t>();
        if (maximum < 20) {
            maximum = 20;
        } else if (maximum >= 191 && maximum <= 254) {
            maximum = 190;
        }
    }
    s.minLimit = static_cast<std::uint8_t>(minimum);
    s.maxLimit = static_cast<std::uint8_t>(std::max(maximum, minimum + 10));
    const auto unit = ar.Read<std::uint32_t>();
    s.unitSystem = unit > 3 ? 0 : static_cast<std::int32_t>(unit);
    s.alignRebars = ReadFlag(ar);
    s.coverOffset = std::min<std::uint8_t>(ar.Read<std::uint8_t>(), 50);
    s.sharpening = v >= 16 && ReadFlag(ar);
    s.signalGain = v >= 16 ? UnitInterval(ar.Read<double>()) : 0.0;
    s.signalOffset = v >= 17 ? UnitInterval(ar.Read<double>()) : 0.0;
    s.probeClass = 1;
    if (v >= 20) {
        const auto probeClass = ar.Read<std::uint32_t>();
        s.probeClass = probeClass > 2 ? 1 : static_cast<std::int32_t>(probeClass);
    }
    if (v >= 21) {
        scale = ar.Read<double>();
        if (!std::isfinite(scale) || scale < SmallestScale || scale > LargestScale) {
            scale = CPositionScale::ForProbeClass(s.probeClass);
        }
        s.correctionModel = ar.Read<std::uint8_t>();
        s.correctionAvailable = ReadFlag(ar);
        s.neighbourCorrection = ReadFlag(ar);
        s.calibrationOn = ReadFlag(ar);
        s.measuredCover = ar.Read<std::uint8_t>();
        s.calibrationDiameter = ar.Read<std::uint8_t>();
        s.referenceCover = ar.Read<std::uint8_t>();
    } else {
        scale = CPositionScale::ForProbeClass(s.probeClass);
        s.estimatedDiameter = 6;
        s.correctionModel = 1;
        s.correctionAvailable = false;
        // This uses the X spacing as read, before the 50..300 clamp.
        s.neighbourCorrection = rawSpacingX != 0;
        s.calibrationOn = false;
        s.measuredCover = 1;
        s.calibrationDiameter = 6;
        s.referenceCover = 1;
    }
    s.coverCalculation = 0;
    if (v >= 22) {
        const auto calculation = ar.Read<std::uint32_t>();
        s.coverCalculation = calculation > 1 ? 0 : static_cast<std::int32_t>(calculation);
    }
}

// Writes every field in the order ReadSettings reads the newest layout. estimatedDiameter is not
// written.
void WriteSettings(CZVArchive &ar, const TCoverEvalSettings &s, double scale)
{
    ar.Write(s.diameterX);
    ar.Write(s.diameterY);
    ar.Write(static_cast<std::uint32_t>(s.measuringRange));
    ar.Write(s.spacingX);
    ar.Write(s.spacingY);
    ar.Write(s.lineHeight);
    ar.Write(s.gridWidth);
    ar.Write(s.minLimit);
    ar.Write(s.maxLimit);
    ar.Write(static_cast<std::uint32_t>(s.unitSystem));
    ar.Write<std::uint8_t>(s.alignRebars);
    ar.Write(s.coverOffset);
    ar.Write<std::uint8_t>(s.sharpening);
    ar.Write(s.signalGain);
    ar.Write(s.signalOffset);
    ar.Write(static_cast<std::uint32_t>(s.probeClass));
    ar.Write(scale);
    ar.Write(s.correctionModel);
    ar.Write<std::uint8_t>(s.correctionAvailable);
    ar.Write<std::uint8_t>(s.neighbourCorrection);
    ar.Write<std::uint8_t>(s.calibrationOn);
    ar.Write(s.measuredCover);
    ar.Write(s.calibrationDiameter);
    ar.Write(s.referenceCover);
    ar.Write(static_cast<std::uint32_t>(s.coverCalculation));
}

// Reads into the staging copy, and for blocks before v21 may override the probe class that
// ReadSettings just read.
void ReadLiveState(CZVArchive &ar, unsigned v, TStagedBody &body)
{
    TCoverLiveState &live = body.live;
    live.averagedCover = v >= 21 ? ar.Read<std::uint16_t>() : ar.Read<std::uint8_t>();
    live.signal1 = CleanSignal(ar.Read<float>());
    live.signal2 = CleanSignal(ar.Read<float>());
    live.probeBit1 = ReadFlag(ar);
    if (live.probeBit1 && v < 21) {
        body.settings.probeClass = 1;
    }
    live.probeBit2 = ReadFlag(ar);
    live.barMarker = ar.Read<std::uint8_t>();
    const auto line = ar.Read<std::uint8_t>();
    // A line byte of 128 or more becomes 0; smaller values are capped at the last line slot.
    live.line = line >= 128 ? 0 : std::min<std::uint8_t>(line, CoverLineCount - 1);
    live.storedValue = static_cast<std::int32_t>(ar.Read<std::uint32_t>());
    const auto type = ar.Read<std::uint32_t>();
    // A reading type above 6 becomes -1, and a mode above 6 becomes 1 further down.
    live.readingType = type > 6 ? -1 : static_cast<std::int32_t>(type);
    live.probeClassBits = ar.Read<std::uint8_t>();
    live.lastBarDiameter = ar.Read<std::uint8_t>();
    live.lastSnapshotCover = v >= 21 ? ar.Read<std::uint16_t>() : 0;
    live.largestSnapshotCover = ar.Read<std::uint8_t>();
    live.spacingDeviation = ReadFlag(ar);
    live.largestCover = ar.Read<std::uint8_t>();
    live.lastPosition = 0;
    live.movingForward = true;
    // Blocks before v14 carry no last position; ReadLines then takes it from the last reading.
    if (v >= 14) {
        live.lastPosition = ar.Read<std::int32_t>();
        live.movingForward = ReadFlag(ar);
        (void)ar.Read<std::uint8_t>(); // the writer's current line; loading sets its own
    }
    const auto mode = ar.Read<std::uint32_t>();
    body.mode = mode > 6 ? 1 : static_cast<std::int32_t>(mode);
}

// The byte for currentLine mirrors the one that ReadLiveState reads and drops.
void WriteLiveState(CZVArchive &ar, const TCoverLiveState &live, int currentLine, std::int32_t mode)
{
    ar.Write(live.averagedCover);
    ar.Write(live.signal1);
    ar.Write(live.signal2);
    ar.Write<std::uint8_t>(live.probeBit1);
    ar.Write<std::uint8_t>(live.probeBit2);
    ar.Write(live.barMarker);
    ar.Write(live.line);
    ar.Write(static_cast<std::uint32_t>(live.storedValue));
    ar.Write(static_cast<std::uint32_t>(live.readingType));
    ar.Write(live.probeClassBits);
    ar.Write(live.lastBarDiameter);
    ar.Write(live.lastSnapshotCover);
    ar.Write(live.largestSnapshotCover);
    ar.Write<std::uint8_t>(live.spacingDeviation);
    ar.Write(live.largestCover);
    ar.Write(live.lastPosition);
    ar.Write<std::uint8_t>(live.movingForward);
    ar.Write(static_cast<std::uint8_t>(currentLine));
    ar.Write(static_cast<std::uint32_t>(mode));
}

// memcpy reads the value from any alignment, and the pointer is advanced past it for the next
// field.
template <typename T>
T Decode(const std::uint8_t *&at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    at += sizeof(T);
    return value;
}

// Fast path: when Buffered hands out all bytes of a reading at once (24 bytes, or 22 before v18),
// the fields are decoded in place and Skip then advances the archive by the same size. Otherwise
// the same fields are read one by one. Both paths and WriteReading must keep the same field order.
TCoverReading ReadReading(CZVArchive &ar, unsigned v, std::int32_t &position)
{
    TCoverReading r;
    // Nearly every reading lies whole in the archive's buffer.
    constexpr std::uint32_t Size = 4 + 2 + 2 + 1 + 1 + 1 + 2 + 1 + 1 + 4 + 4 + 1;
    const std::uint32_t size = v >= 18 ? Size : Size - 2; // the extra offset came with version 18
    if (const std::uint8_t *at = ar.Buffered(size)) {
        position = Decode<std::int32_t>(at);
        r.cover = Decode<std::uint16_t>(at);
        r.extraOffset = v >= 18 ? Decode<std::uint16_t>(at) : 0;
        r.barState = Decode<std::uint8_t>(at);
        r.reserved = Decode<std::uint8_t>(at);
        r.link = Decode<std::uint8_t>(at);
        r.flags = Decode<std::uint16_t>(at);
        r.marks = Decode<std::uint8_t>(at);
        r.ownDiameter = Decode<std::uint8_t>(at);
        r.signal1 = CleanSignal(Decode<float>(at));
        r.signal2 = CleanSignal(Decode<float>(at));
        r.spare = Decode<std::uint8_t>(at);
        ar.Skip(size);
        return r;
    }
    ar.Read(position);
    ar.Read(r.cover);
    r.extraOffset = v >= 18 ? ar.Read<std::uint16_t>() : 0;
    ar.Read(r.barState);
    ar.Read(r.reserved);
    ar.Read(r.link);
    ar.Read(r.flags);
    ar.Read(r.marks);
    ar.Read(r.ownDiameter);
    r.signal1 = CleanSignal(ar.Read<float>());
    r.signal2 = CleanSignal(ar.Read<float>());
    ar.Read(r.spare);
    return r;
}

// Always writes extraOffset, which is the v18-and-later reading layout.
void WriteReading(CZVArchive &ar, std::int32_t position, const TCoverReading &r)
{
    ar.Write(position);
    ar.Write(r.cover);
    ar.Write(r.extraOffset);
    ar.Write(r.barState);
    ar.Write(r.reserved);
    ar.Write(r.link);
    ar.Write(r.flags);
    ar.Write(r.marks);
    ar.Write(r.ownDiameter);
    ar.Write(CleanSignal(r.signal1));
    ar.Write(CleanSignal(r.signal2));
    ar.Write(r.spare);
}

// The cover is 16 bits from v21 and a byte before.
TSnapshotReading ReadSnapshot(CZVArchive &ar, unsigned v, std::int32_t &position)
{
    TSnapshotReading r;
    ar.Read(position);
    r.cover = v >= 21 ? ar.Read<std::uint16_t>() : ar.Read<std::uint8_t>();
    ar.Read(r.diameter);
    ar.Read(r.probeCode);
    ar.Read(r.reserved);
    r.signal1 = CleanSignal(ar.Read<float>());
    r.signal2 = CleanSignal(ar.Read<float>());
    return r;
}

void WriteSnapshot(CZVArchive &ar, std::int32_t position, const TSnapshotReading &r)
{
    ar.Write(position);
    ar.Write(r.cover);
    ar.Write(r.diameter);
    ar.Write(r.probeCode);
    ar.Write(r.reserved);
    ar.Write(CleanSignal(r.signal1));
    ar.Write(CleanSignal(r.signal2));
}

// The line section; returns the tag that ended it.
std::uint32_t ReadLines(CZVArchive &ar, unsigned v, bool oldYNumbering, TStagedBody &body)
{
    // Line slots must rise within this section; the snapshot section gets its own placer.
    CLinePlacer placer(oldYNumbering);
    bool anyReading = false;
    std::int32_t lastReadingPosition = 0;
    auto tag = ar.Read<std::uint32_t>();
    // Reading stops after CoverLineCount lines or at a terminator tag. Any tag other than a line
    // marker refuses the block, and Load turns that TRefused into a false return.
    while (body.lines.size() < std::size_t{CoverLineCount} && tag != MeasBlock::LineSectionEnd &&
           tag != MeasBlock::BlockEnd && tag != MeasBlock::SnapshotLineMarker) {
        if (tag != MeasBlock::LineMarker) {
            Refuse();
        }
        TStagedLine line;
        line.slot = placer.Place(ar.Read<std::uint32_t>());
        if (line.slot < 0) {
            Refuse();
        }
        ar.Read(line.offset);
        ar.Read(line.largest);
        ar.Read(line.smallest);
        ar.Read(line.largestSignal);
        // Lines of a series are about equally long: the previous one is the
        // guess that spares regrowing a long line.
        MeasBlock::ReadEntries(ar, MeasBlock::ReadingMarker, MeasBlock::LineEnd, line.readings,
                               body.lines.empty() ? 0 : body.lines.back().readings.size(), [&](std::int32_t &position) {
                                   TCoverReading r = ReadReading(ar, v, position);
                                   line.signalSum += r.MeanSignal();
                                   return r;
                               });
        line.count = static_cast<std::int32_t>(line.readings.size());
        if (!line.readings.empty()) {
            anyReading = true;
            lastReadingPosition = line.readings.back().first;
        }
        // The last line read becomes the current line. With old numbering the live line follows it
        // too.
        body.currentLine = line.slot;
        if (oldYNumbering) {
            body.live.line = static_cast<std::uint8_t>(line.slot);
        }
        body.lines.push_back(std::move(line));
        tag = ar.Read<std::uint32_t>();
    }
    // For blocks before v14, the position comes from the last reading of the last non-empty line.
    if (v < 14 && anyReading) {
        body.live.lastPosition = lastReadingPosition;
    }
    return tag;
}

// The snapshot section from its first tag, and the block end.
void ReadSnapshots(CZVArchive &ar, unsigned v, bool oldYNumbering, std::uint32_t tag, TStagedBody &body)
{
    CLinePlacer placer(oldYNumbering);
    // A BlockEnd inside the section ends it at once. After SnapshotSectionEnd, or after
    // CoverLineCount lines, one more BlockEnd tag is required.
    while (body.snapshots.size() < std::size_t{CoverLineCount} && tag != MeasBlock::SnapshotSectionEnd) {
        if (tag == MeasBlock::BlockEnd) {
            return;
        }
        if (tag != MeasBlock::SnapshotLineMarker) {
            Refuse();
        }
        TStagedSnapshots line;
        line.slot = placer.Place(ar.Read<std::uint32_t>());
        if (line.slot < 0) {
            Refuse();
        }
        ar.Read(line.offset);
        ar.Read(line.largest);
        ar.Read(line.smallest);
        MeasBlock::ReadEntries(ar, MeasBlock::SnapshotRecordMarker, MeasBlock::SnapshotLineEnd, line.records, 0,
                               [&](std::int32_t &position) { return ReadSnapshot(ar, v, position); });
        // In mode 0 the count is the last record's position + 1, saturated at the int32 maximum: a
        // last position of 41 gives 42.
        if (body.mode == 0 && !line.records.empty()) {
            line.hasCount = true;
            line.snapshotCount = static_cast<std::int32_t>(std::min<std::int64_t>(
                static_cast<std::int64_t>(line.records.back().first) + 1, std::numeric_limits<std::int32_t>::max()));
        }
        body.snapshots.push_back(std::move(line));
        tag = ar.Read<std::uint32_t>();
    }
    if (ar.Read<std::uint32_t>() != MeasBlock::BlockEnd) {
        Refuse();
    }
}

// mode is set before a possible refusal, so the caller learns the mode of a refused mode-5 block,
// reported as -1. Mode 0 has no line section and goes straight to snapshots.
void ReadBody(CZVArchive &ar, unsigned v, TStagedBody &body, std::int32_t &mode)
{
    ReadSettings(ar, v, body.settings, body.scale);
    ReadLiveState(ar, v, body);
    mode = body.mode;
    if (body.mode == 5) {
        mode = -1;
        Refuse();
    }
    // Since Load refuses versions below 13, old numbering applies only to mode-4 blocks of
    // versions 13 and 14.
    const bool oldYNumbering = v <= 14 && body.mode == 4;
    std::uint32_t tag = 0;
    if (body.mode != 0) {
        tag = ReadLines(ar, v, oldYNumbering, body);
        if (tag == MeasBlock::BlockEnd) {
            return;
        }
        // After LineSectionEnd the next tag opens the snapshot section. If the line loop already
        // stopped on a snapshot marker, that tag is used as it is.
        if (tag != MeasBlock::SnapshotLineMarker) {
            tag = ar.Read<std::uint32_t>();
        }
    } else {
        tag = ar.Read<std::uint32_t>();
    }
    ReadSnapshots(ar, v, oldYNumbering, tag, body);
}

// Line and snapshot sections share the slot's summary. Snapshots are applied after lines, so their
// offset and cover limits win for a slot that has both.
void Commit(CCovermeterData &store, TStagedBody &body, const TMeasBlockFrame &frame)
{
    store.Settings() = body.settings;
    store.SetPositionScale(body.scale);
    store.LiveState() = body.live;
    store.SetComment(frame.comment);
    store.InstrumentInfo() = frame.texts;
    store.SetTimeStamp(frame.timeStamp);
    store.SetMeasurementMode(body.mode);
    for (TStagedLine &line : body.lines) {
        TLineSummary &summary = *store.LineSummary(line.slot);
        summary.offset = line.offset;
        summary.largestCover = line.largest;
        summary.smallestCover = line.smallest;
        summary.largestSignal = line.largestSignal;
        summary.signalSum = line.signalSum;
        summary.readingCount = line.count;
        store.InsertReadings(line.slot, std::move(line.readings));
        // Puts the moved-from container into a known empty state.
        line.readings = {};
    }
    for (TStagedSnapshots &line : body.snapshots) {
        TLineSummary &summary = *store.LineSummary(line.slot);
        summary.offset = line.offset;
        summary.largestCover = line.largest;
        summary.smallestCover = line.smallest;
        if (line.hasCount) {
            summary.snapshotCount = line.snapshotCount;
        }
        store.InsertSnapshots(line.slot, std::move(line.records));
    }
    if (body.currentLine >= 0) {
        store.SetCurrentLineIndex(body.currentLine);
    }
}

// The frame is read before the lock is taken. The load is refused for a wrong magic, a version
// below 13 or a store that already holds readings. Every refusal returns false with the store
// untouched; only Commit changes it.
bool Load(CCovermeterData &store, CZVArchive &ar, std::int32_t &mode, bool evaluate)
{
    CleanVectorState();
    TMeasBlockFrame frame;
    MeasBlock::ReadFrame(ar, frame);
    MeasBlock::CExclusiveHold hold(store.Lock());
    if (frame.magic != MeasBlock::Magic || frame.version < 13 || store.HasReadings()) {
        return false;
    }
    TStagedBody body;
    body.settings = store.Settings(); // keeps what the block does not carry
    body.live = store.LiveState();
    try {
        ReadBody(ar, frame.version, body, mode);
    } catch (const TRefused &) {
        return false;
    }
    try {
        // If Commit throws, the hold is released, the store is cleared and the exception rethrown.
        // Recalculate also runs only after the hold is released.
        Commit(store, body, frame);
    } catch (...) {
        // Out of memory half-way: an empty store is still a sound one.
        hold.Release();
        store.Clear();
        throw;
    }
    hold.Release();
    if (evaluate) {
        store.Recalculate();
    }
    return true;
}

// Writes the newest layout: settings, live state, the line section (skipped in mode 0, as ReadBody
// expects), the snapshot section, then the BlockEnd that ReadSnapshots requires. A zero time stamp
// is replaced by the current one first.
void Store(CCovermeterData &store, CZVArchive &ar, std::int32_t mode)
{
    if (store.TimeStamp() == 0) {
        store.SetTimeStamp(MeasBlock::CurrentTimeStamp());
    }
    MeasBlock::WriteFrame(ar, store.VersionToWrite(), store.FileTexts(), store.TimeStamp(), store.Comment());
    WriteSettings(ar, store.Settings(), store.GetPositionScale());
    TCoverLiveState &live = store.LiveState();
    // The store's own live signals are cleaned as well, not just the written copy.
    live.signal1 = CleanSignal(live.signal1);
    live.signal2 = CleanSignal(live.signal2);
    WriteLiveState(ar, live, store.GetCurrentLine(), mode);

    {
        CSharedLockGuard hold(store.Lock());
        // Writes the header fields that both sections share; the line section appends
        // largestSignal after them.
        auto writeHeader = [&](int index) -> const TLineSummary & {
            const TLineSummary &summary = *store.LineSummary(index);
            ar.Write(summary.offset);
            ar.Write(summary.largestCover);
            ar.Write(summary.smallestCover);
            return summary;
        };
        if (mode != 0) {
            MeasBlock::WriteLineSection(
                ar, CoverLineCount, MeasBlock::LineSection, [&](int index) { return store.LineReadings(index); },
                [&](int index) { ar.Write(writeHeader(index).largestSignal); },
                [&](std::int32_t position, const TCoverReading &reading) { WriteReading(ar, position, reading); });
        }
        MeasBlock::WriteLineSection(
            ar, CoverLineCount, MeasBlock::SnapshotSection, [&](int index) { return store.LineSnapshots(index); },
            [&](int index) { writeHeader(index); },
            [&](std::int32_t position, const TSnapshotReading &record) { WriteSnapshot(ar, position, record); });
    }
    ar.Write(MeasBlock::BlockEnd);
}

} // namespace

// Hands MeasBlock::Serialize one lambda that loads this store and one that stores it.
bool CCovermeterData::Serialize(StreamIO::CZVArchive &archive, std::int32_t &mode, bool evaluate)
{
    return MeasBlock::Serialize(
        archive, mode, [&] { return Load(*this, archive, mode, evaluate); }, [&] { Store(*this, archive, mode); });
}

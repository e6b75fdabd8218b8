/*
 * Holds one cover-meter series: per-line position-sorted maps of readings and of snapshot records,
 * made on first use, beside the evaluation settings, live state, per-line summaries and texts.
 * Insertions create a line's map under the map lock, and getters resolve a line selector to one
 * line or a span of lines. Getters take the shared lock first and the map lock inside it, then
 * write their results through out-pointers. The two resumable walks, over listed readings and over
 * export records, keep a position rather than an iterator, so a line may grow between steps.
 * Setters clamp values into the field ranges and advance the revision with Touch, and many of them
 * can run Recalculate. The physics calls build a fresh CCoverCalculator from the current settings
 * each time.
 */
#include "data/CovermeterData.h"

#include "platform/OutParam.h"

#include "data/CoverCalculator.h"
#include "data/CoverPhysics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Clamps before narrowing, so 300 becomes 255 and -5 becomes 0 instead of wrapping around.
std::uint8_t ToByte(int value)
{
    return static_cast<std::uint8_t>(std::clamp(value, 0, 255));
}

// Position arithmetic is done in 64 bits and clamped back into the int32 range, so INT32_MAX + 4
// gives INT32_MAX rather than a wrapped negative position.
std::int32_t ToPosition(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

// Clear takes the exclusive lock and the map lock in the same order as an explicit call, and
// releases every line.
CCovermeterData::~CCovermeterData()
{
    Clear();
}

// Delegates with fixed default version and text strings and the model text; the sixth constructor
// argument is left out.
CCovermeterData::CCovermeterData()
    : CCovermeterData(QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"), QStringLiteral("-"), QStringLiteral("-"),
                      QStringLiteral("RA-6VA"))
{
}

// The sixth argument is ignored, and the last two file texts start empty.
CCovermeterData::CCovermeterData(const QString &version1, const QString &version2, const QString &text3,
                                 const QString &text4, const QString &model, const QString & /*unused*/)
    : m_fileTexts{version1, version2, text3, text4, model, QString(), QString()}
{
    m_scale.Set(m_settings.positionScale);
    // Computes the bar half-widths from the default diameters and writes the normalised scale back
    // into the settings.
    DerivePositionConstants();
    // An average of zeros would pull the first live covers towards 0; with no
    // value in it the first cover starts the average.
    m_liveCoverAverage.Reset(CoverNoValue);
}

// The exclusive lock is the outer lock and the map lock the inner one; every method that takes
// both uses this order.
void CCovermeterData::Clear()
{
    m_lock.LockExclusive(true);
    ResetLineSummaries();
    // The listed walk keeps a raw pointer to a line map, so it must end before the maps are
    // released below.
    EndListedReadings();
    // With the line past the end, GetNextExportReading returns false until it is called with
    // restart.
    m_exportLine = CoverLineCount;
    {
        std::lock_guard guard(m_mapLock);
        for (auto &line : m_lines) {
            line.reset();
        }
        for (auto &snapshots : m_snapshots) {
            snapshots.reset();
        }
    }
    m_live = TCoverLiveState{};
    m_previousLive = TCoverLiveState{};
    m_liveCoverAverage.Reset(CoverNoValue);
    m_instrumentInfo.Reset();
    m_comment.clear();
    m_timeStamp = 0;
    // The revision moves on while the exclusive lock is still held, so no reader sees emptied data
    // under the old revision.
    Touch();
    m_lock.UnlockExclusive();
}

// Replaces all FileTextCount texts at once, including the two the constructor leaves empty.
void CCovermeterData::SetInstrumentInfo(const std::array<QString, FileTextCount> &texts)
{
    Touch();
    m_fileTexts = texts;
}

void CCovermeterData::ResetLineSummaries()
{
    for (TLineSummary &s : m_summaries) {
        s = TLineSummary{};
    }
}

// Null for any index outside 0..CoverLineCount-1; the summary itself always exists, even for a
// line never measured.
TLineSummary *CCovermeterData::LineSummary(int line)
{
    return line >= 0 && line < CoverLineCount ? &m_summaries[line] : nullptr;
}

const TLineSummary *CCovermeterData::LineSummary(int line) const
{
    return line >= 0 && line < CoverLineCount ? &m_summaries[line] : nullptr;
}

// Null both for an index out of range and for a line whose map was never created; callers that
// search the map hold the map lock.
TReadingMap *CCovermeterData::Line(int line)
{
    return line >= 0 && line < CoverLineCount ? m_lines[line].get() : nullptr;
}

const TReadingMap *CCovermeterData::Line(int line) const
{
    return line >= 0 && line < CoverLineCount ? m_lines[line].get() : nullptr;
}

const TReadingMap *CCovermeterData::LineReadings(int line) const
{
    return Line(line);
}

const TSnapshotMap *CCovermeterData::LineSnapshots(int line) const
{
    return line >= 0 && line < CoverLineCount ? m_snapshots[line].get() : nullptr;
}

// A missing or out-of-range line gives an empty span, so callers can iterate without a null check.
std::span<const TReadingEntry> CCovermeterData::ReadingsOf(int line) const
{
    const TReadingMap *map = Line(line);
    return map ? map->Entries() : std::span<const TReadingEntry>{};
}

std::span<TReadingEntry> CCovermeterData::ReadingsOf(int line)
{
    TReadingMap *map = Line(line);
    return map ? map->Entries() : std::span<TReadingEntry>{};
}

std::span<const TSnapshotEntry> CCovermeterData::SnapshotsOf(int line) const
{
    const TSnapshotMap *snaps = LineSnapshots(line);
    return snaps ? snaps->Entries() : std::span<const TSnapshotEntry>{};
}

// Counts each map object plus its reserved capacity; a line never created adds 0. For example, one
// reading map with 4096 bytes reserved and no snapshot maps gives sizeof(TReadingMap) + 4096.
std::size_t CCovermeterData::LineBytes() const
{
    std::lock_guard guard(m_mapLock);
    std::size_t bytes = 0;
    for (int l = 0; l < CoverLineCount; ++l) {
        bytes += m_lines[l] ? sizeof(TReadingMap) + m_lines[l]->CapacityBytes() : 0;
        bytes += m_snapshots[l] ? sizeof(TSnapshotMap) + m_snapshots[l]->CapacityBytes() : 0;
    }
    return bytes;
}

namespace {

// The line of a slot, made on first use; the caller holds the map lock.
template <typename Slot>
auto &EnsureSlot(Slot &slot)
{
    if (!slot) {
        slot = std::make_unique<typename Slot::element_type>();
    }
    return *slot;
}

} // namespace

// The line is used as an index without a range check, so the caller must pass 0..CoverLineCount-1.
TReadingMap &CCovermeterData::EnsureLine(int line)
{
    std::lock_guard guard(m_mapLock);
    return EnsureSlot(m_lines[line]);
}

TSnapshotMap &CCovermeterData::EnsureSnapshots(int line)
{
    std::lock_guard guard(m_mapLock);
    return EnsureSlot(m_snapshots[line]);
}

// try_emplace keeps an existing reading at that position unchanged and yields false. The revision
// is advanced even when the position was already taken.
bool CCovermeterData::InsertReading(int line, std::int32_t position, const TCoverReading &reading)
{
    if (line < 0 || line >= CoverLineCount) {
        return false;
    }
    std::lock_guard guard(m_mapLock);
    Touch();
    return EnsureSlot(m_lines[line]).try_emplace(position, reading).second;
}

bool CCovermeterData::InsertSnapshot(int line, std::int32_t position, const TSnapshotReading &record)
{
    if (line < 0 || line >= CoverLineCount) {
        return false;
    }
    std::lock_guard guard(m_mapLock);
    Touch();
    return EnsureSlot(m_snapshots[line]).try_emplace(position, record).second;
}

// A line with no map yet has the run copied into an entry container, which AdoptRun moves into a
// new map. Otherwise entries go in one by one under a single map lock, and taken positions keep
// their old value. True means only that the line index was valid.
template <typename Slots, typename Entries>
bool CCovermeterData::InsertRun(Slots &slots, int line, const Entries &entries)
{
    if (line < 0 || line >= CoverLineCount) {
        return false;
    }
    if (!slots[line]) {
        using TMap = typename Slots::value_type::element_type;
        return AdoptRun(slots, line, typename TMap::TEntries(entries.begin(), entries.end()));
    }
    // An empty run into an existing line neither locks nor advances the revision.
    if (!entries.empty()) {
        std::lock_guard guard(m_mapLock);
        Touch();
        auto &map = *slots[line];
        for (const auto &[position, value] : entries) {
            map.try_emplace(position, value);
        }
    }
    return true;
}

// Each of InsertRun and AdoptRun hands over only in the case the other one handles (slot present
// or absent), so a call passes across at most once.
template <typename Slots, typename Entries>
bool CCovermeterData::AdoptRun(Slots &slots, int line, Entries &&entries)
{
    if (line < 0 || line >= CoverLineCount) {
        return false;
    }
    if (slots[line]) {
        // Passed as an lvalue, so InsertRun copies the entries into the existing map one at a
        // time.
        return InsertRun(slots, line, entries); // a second run for one line
    }
    // The map is built outside the lock and only the pointer is stored under it, which keeps the
    // lock short. An empty run leaves the slot null, so the line still counts as never measured.
    if (!entries.empty()) {
        auto adopted = std::make_unique<typename Slots::value_type::element_type>(std::move(entries));
        std::lock_guard guard(m_mapLock);
        Touch();
        slots[line] = std::move(adopted);
    }
    return true;
}

bool CCovermeterData::InsertReadings(int line, std::span<const std::pair<std::int32_t, TCoverReading>> readings)
{
    return InsertRun(m_lines, line, readings);
}

bool CCovermeterData::InsertReadings(int line, TReadingMap::TEntries &&readings)
{
    return AdoptRun(m_lines, line, std::move(readings));
}

bool CCovermeterData::InsertSnapshots(int line, TSnapshotMap::TEntries &&records)
{
    return AdoptRun(m_snapshots, line, std::move(records));
}

bool CCovermeterData::InsertSnapshots(int line, std::span<const std::pair<std::int32_t, TSnapshotReading>> records)
{
    return InsertRun(m_snapshots, line, records);
}

bool CCovermeterData::HasReadings() const
{
    // Only reading lines count, not snapshot lines, and a created map that holds no reading does
    // not count either.
    return std::any_of(m_lines.begin(), m_lines.end(), [](const auto &line) { return line && !line->empty(); });
}

void CCovermeterData::SetCurrentLineIndex(int line)
{
    Touch();
    // Out-of-range indices are clamped, not refused: -1 becomes 0 and 200 becomes
    // CoverLineCount-1.
    m_currentLine = std::clamp(line, 0, CoverLineCount - 1);
}

void CCovermeterData::SetPositionScale(double scale)
{
    Touch();
    m_settings.positionScale = scale;
    // The raw value is stored first; DerivePositionConstants then replaces it with what
    // CPositionScale accepted.
    DerivePositionConstants();
}

void CCovermeterData::DerivePositionConstants()
{
    Touch();
    // The settings then hold the scale as CPositionScale normalised it, so GetPositionScale and
    // the settings agree.
    m_scale.Set(m_settings.positionScale);
    m_settings.positionScale = m_scale.Scale();
    auto halfWidth = [this](int diameter) {
        // The +0.9 rounds a fraction above 0.1 up, and +1 adds a margin. With diameter 16 and
        // Inverse() 0.5: 16·0.5·0.5 = 4, 4.9 truncates to 4, plus 1 gives 5.
        return ToByte(static_cast<int>(diameter * 0.5 * m_scale.Inverse() + 0.9) + 1);
    };
    // Index 0 is the X axis and index 1 the Y axis, as BarHalfWidth reads them.
    m_halfWidth[0] = halfWidth(m_settings.diameterX);
    m_halfWidth[1] = halfWidth(m_settings.diameterY);
}

// ---------------------------------------------------------------- selectors

CCovermeterData::TLineSpan CCovermeterData::ResolveSelector(int selector) const
{
    // Returns an inclusive span of lines. Unknown selectors get the default span {0, -1}, so every
    // loop of the form first..last runs zero times.
    switch (selector) {
    case -1:
    // 255 is the byte form of -1 and also means the current line.
    case 255: return {m_currentLine, m_currentLine};
    case -2: return {0, CoverLineCount - 1};
    case -3: return {0, CoverXLineCount - 1};
    case -4: return {CoverXLineCount, CoverLineCount - 1};
    default:
        if (selector >= 0 && selector < CoverLineCount) {
            return {selector, selector};
        }
        return {};
    }
}

// Only single-line selectors resolve. -2, -3 and -4 give -1, so methods taking one line do nothing
// for them.
int CCovermeterData::ResolveLine(int selector) const
{
    if (selector == -1 || selector == 255) {
        return m_currentLine;
    }
    return selector >= 0 && selector < CoverLineCount ? selector : -1;
}

int CCovermeterData::AxisDiameter(int line) const
{
    // Lines below CoverXLineCount are X lines; all the rest use the Y settings.
    return line < CoverXLineCount ? m_settings.diameterX : m_settings.diameterY;
}

int CCovermeterData::AxisSpacing(int line) const
{
    // With neighbour correction off the spacing is reported as 0.
    if (!m_settings.neighbourCorrection) {
        return 0;
    }
    return line < CoverXLineCount ? m_settings.spacingX : m_settings.spacingY;
}

int CCovermeterData::EvaluationDiameter(const TCoverReading &reading, int line) const
{
    // Order of precedence: a reading's own diameter, then the estimated diameter while calibration
    // is on, then the diameter of the line's axis.
    if (reading.marks & MarkOwnDiameter) {
        return reading.ownDiameter;
    }
    if (m_settings.calibrationOn) {
        return m_settings.estimatedDiameter;
    }
    return AxisDiameter(line);
}

// ---------------------------------------------------------------- getters

TCoverEvalSettings CCovermeterData::GetSettings(bool *spacingDeviation) const
{
    TCoverEvalSettings s = m_settings;
    // Only the copy is raised; the stored settings keep their value. Example: minLimit 20 and
    // maxLimit 25 return 30, and minLimit 250 returns 255 because ToByte(260) clamps.
    s.maxLimit = std::max<std::uint8_t>(s.maxLimit, ToByte(s.minLimit + 10));
    SetOut(spacingDeviation, m_live.spacingDeviation);
    return s;
}

bool CCovermeterData::IsNeighbourCorrectionApplicable() const
{
    // All four conditions must hold: correction on and available, Y diameter not below X, and
    // measuring range 0.
    return m_settings.neighbourCorrection && m_settings.correctionAvailable &&
           m_settings.diameterY >= m_settings.diameterX && m_settings.measuringRange == 0;
}

std::int32_t CCovermeterData::GetLineOffset(int selector) const
{
    const int line = ResolveLine(selector);
    // Multi-line and invalid selectors give offset 0.
    return line < 0 ? 0 : m_summaries[line].offset;
}

void CCovermeterData::GetSignalPair(float *signal1, float *signal2) const
{
    SetOut(signal1, m_live.signal1);
    SetOut(signal2, m_live.signal2);
}

void CCovermeterData::GetCurrentReadingInfo(double *cover, std::int32_t *position, bool *nearerEnd, int *rangeClass,
                                            std::uint8_t *line) const
{
    // The shared lock keeps the live state consistent. The map lock is taken only to read the ends
    // of the current line.
    CSharedLockGuard lock(m_lock);
    double value = m_live.averagedCover;
    const double mean = (m_live.signal1 + m_live.signal2) * 0.5f;
    // CheckSignalRange may change value in place, so the cover written out below is the checked
    // one.
    const int range = CCoverCalculator(m_settings)
                          .CheckSignalRange(&value, m_live.probeClassBits, m_settings.diameterX, m_settings.spacingX,
                                            mean, m_live.probeBit1);
    SetOut(cover, value);
    SetOut(position, m_live.lastPosition);
    if (nearerEnd) {
        std::int64_t first = 0;
        std::int64_t last = 0;
        {
            std::lock_guard guard(m_mapLock);
            if (const TReadingMap *map = Line(m_currentLine); map && !map->empty()) {
                first = map->begin()->first;
                last = map->rbegin()->first;
            }
        }
        const std::int64_t p = m_live.lastPosition;
        *nearerEnd = std::llabs(p - first) >= std::llabs(p - last);
    }
    SetOut(rangeClass, range);
    SetOut(line, m_live.line);
}

void CCovermeterData::GetLineRange(int selector, std::int32_t *first, std::int32_t *last, std::uint8_t *smallest,
                                   std::uint8_t *largest) const
{
    // With no line in the span that holds readings, positions come out as 0 and 0. Cover extremes
    // come out as 255 and 0 when no map exists at all.
    CSharedLockGuard lock(m_lock);
    const TLineSpan span = ResolveSelector(selector);
    bool any = false;
    std::int32_t lo = 0;
    std::int32_t hi = 0;
    std::uint8_t small = 255;
    std::uint8_t large = 0;
    std::lock_guard guard(m_mapLock);
    for (int l = span.first; l <= span.last; ++l) {
        const TReadingMap *map = Line(l);
        if (!map) {
            continue;
        }
        // A created map with no readings still adds its summary's cover extremes, though it adds
        // no positions.
        small = std::min(small, m_summaries[l].smallestCover);
        large = std::max(large, m_summaries[l].largestCover);
        if (map->empty()) {
            continue;
        }
        lo = any ? std::min(lo, map->begin()->first) : map->begin()->first;
        hi = any ? std::max(hi, map->rbegin()->first) : map->rbegin()->first;
        any = true;
    }
    SetOut(first, lo);
    SetOut(last, hi);
    SetOut(smallest, small);
    SetOut(largest, large);
}

// Takes no lock. Both outputs come from each line's largestSignal, so smallest is the least of the
// per-line largest signals, and FLT_MAX when no line has readings.
void CCovermeterData::GetLineValueRange(int selector, float *largest, float *smallest) const
{
    const TLineSpan span = ResolveSelector(selector);
    float large = 0.0f;
    float small = std::numeric_limits<float>::max();
    for (int l = span.first; l <= span.last; ++l) {
        const TReadingMap *map = Line(l);
        if (!map || map->empty()) {
            continue;
        }
        large = std::max(large, m_summaries[l].largestSignal);
        small = std::min(small, m_summaries[l].largestSignal);
    }
    SetOut(largest, large);
    SetOut(smallest, small);
}

const TCoverReading *CCovermeterData::GetReading(int line, std::int32_t position) const
{
    std::lock_guard guard(m_mapLock);
    const TReadingMap *map = Line(line);
    if (!map) {
        return nullptr;
    }
    auto it = map->find(position);
    // The pointer points into the line's sorted array, so an insertion into that line can move it.
    return it == map->end() ? nullptr : &it->second;
}

TCoverReading *CCovermeterData::GetReading(int line, std::int32_t position)
{
    // The const_cast is sound because this overload runs on a non-const object.
    return const_cast<TCoverReading *>(std::as_const(*this).GetReading(line, position));
}

void CCovermeterData::GetLineLayout(int *xLines, int *yLines, int *direction) const
{
    CSharedLockGuard lock(m_lock);
    std::lock_guard guard(m_mapLock);
    int highestX = -1;
    int highestY = -1;
    for (int l = 0; l < CoverLineCount; ++l) {
        const TReadingMap *map = Line(l);
        // Lines whose first and last positions are both 0 are treated as unscanned.
        if (!map || map->empty() || (map->begin()->first == 0 && map->rbegin()->first == 0)) {
            continue;
        }
        (l < CoverXLineCount ? highestX : highestY) = l;
    }
    // xLines is the highest X index plus one. yLines counts Y lines from the first Y line: highest
    // Y index 64 gives 64 - 61 = 3 when CoverXLineCount is 62.
    SetOut(xLines, highestX + 1);
    if (yLines) {
        *yLines = highestY < 0 ? 0 : highestY - (CoverXLineCount - 1);
    }
    if (direction) {
        *direction = highestY >= 0 ? 2 : (highestX >= 0 ? 1 : 0);
    }
}

int CCovermeterData::GetPredominantReadingType() const
{
    CSharedLockGuard lock(m_lock);
    // ReadingTypeOf must return 0..7, since its result indexes this array directly.
    std::array<int, 8> types{};
    std::lock_guard guard(m_mapLock);
    for (int l = 0; l < CoverLineCount; ++l) {
        if (const TReadingMap *map = Line(l)) {
            for (const auto &[position, reading] : *map) {
                ++types[ReadingTypeOf(reading.flags)];
            }
        }
        if (const TSnapshotMap *snaps = LineSnapshots(l)) {
            for (const auto &[position, record] : *snaps) {
                ++types[ReadingTypeOf(record.probeCode)];
            }
        }
    }
    const int none = types[0] + types[7];
    const int wall = types[1] + types[2] + types[3] + types[4];
    const int floor = types[5];
    const int ceiling = types[6];
    // "None" (types 0 and 7) wins every tie.
    if (none >= wall && none >= floor && none >= ceiling) {
        return 0;
    }
    // Example: wall 10, floor 3, ceiling 8: ceiling < wall, and floor is not above wall, so the
    // result is 1. With ceiling 12 both tests fail and the result is 6.
    if (floor >= ceiling || ceiling < wall) {
        return floor > wall ? 5 : 1;
    }
    return 6;
}

void CCovermeterData::GetLineInfo(int selector, int *snapshots, std::uint16_t *cover, std::uint8_t *largestSnapshot,
                                  std::uint8_t *diameter) const
{
    // Only the snapshot count takes the locks; the live fields below are read without them.
    if (snapshots) {
        CSharedLockGuard lock(m_lock);
        std::lock_guard guard(m_mapLock);
        const TLineSpan span = ResolveSelector(selector);
        int count = 0;
        for (int l = span.first; l <= span.last; ++l) {
            if (const TSnapshotMap *snaps = LineSnapshots(l)) {
                count += static_cast<int>(std::count_if(
                    snaps->begin(), snaps->end(), [](const auto &entry) { return IsCoverValue(entry.second.cover); }));
            }
        }
        *snapshots = count;
    }
    // A nonzero measurement mode reports the last bar's cover, mode 0 the last snapshot's cover.
    SetOut(cover, m_measurementMode != 0 ? m_live.lastBarCover : m_live.lastSnapshotCover);
    SetOut(largestSnapshot, m_live.largestSnapshotCover);
    if (diameter) {
        *diameter = ToByte(DiameterInUnits(m_live.lastBarDiameter, m_settings.unitSystem));
    }
}

std::uint8_t CCovermeterData::GetDiameterNear(std::int32_t position, bool inUnits, int selector) const
{
    const int line = ResolveLine(selector);
    CSharedLockGuard lock(m_lock);
    std::lock_guard guard(m_mapLock);
    const TSnapshotMap *snaps = LineSnapshots(line);
    if (!snaps) {
        return 0;
    }
    // The window is ±4 positions, computed in 64 bits so positions near the int32 limits do not
    // overflow.
    const std::int64_t from = static_cast<std::int64_t>(position) - 4;
    const std::int64_t to = static_cast<std::int64_t>(position) + 4;
    auto it = snaps->lower_bound(ToPosition(from));
    // This takes the first record in the window, not the nearest one. For position 100 with
    // records at 97 and 100 it returns 97. With records only at 90 and 106, lower_bound(96) finds
    // 106, which is above 104, so the result is 0.
    if (it == snaps->end() || it->first < from || it->first > to) {
        return 0;
    }
    const int d = it->second.diameter;
    return inUnits ? ToByte(DiameterInUnits(d, m_settings.unitSystem)) : it->second.diameter;
}

void CCovermeterData::GetScannedLineStats(int *lines, std::int64_t *lengthMm) const
{
    CSharedLockGuard lock(m_lock);
    std::lock_guard guard(m_mapLock);
    int count = 0;
    std::int64_t total = 0;
    for (int l = 0; l < CoverLineCount; ++l) {
        const TReadingMap *map = Line(l);
        // Lines with two readings or fewer are not counted as scanned.
        if (!map || map->size() <= 2) {
            continue;
        }
        ++count;
        const double span = static_cast<double>(map->rbegin()->first) - map->begin()->first;
        // The length is truncated after scaling. Example: first 0, last 1000, scale 0.5 gives 500.
        total += static_cast<std::int64_t>(span * m_scale.Scale());
    }
    SetOut(lines, count);
    SetOut(lengthMm, total);
}

int CCovermeterData::GetAutoScaleMax() const
{
    // Example: largestCover 60, coverOffset 5, probe class 2 with probeBit1 set gives 54. A
    // negative result is returned as 0.
    int value = m_live.largestCover - m_settings.coverOffset;
    if (m_settings.probeClass == 2 && m_live.probeBit1) {
        value -= 1;
    }
    return value > 0 ? value : 0;
}

int CCovermeterData::FormatDiameter(int diameter, QString *unitText) const
{
    const bool barNumbers = m_settings.unitSystem == 2 || m_settings.unitSystem == 3;
    if (unitText) {
        *unitText = barNumbers ? QStringLiteral("#") : QStringLiteral("mm");
    }
    const int shown = DiameterInUnits(diameter, m_settings.unitSystem);
    // Unit systems 2 and 3 show bar numbers, capped at 12. Every other unit system shows the
    // converted value in mm with no cap.
    return barNumbers ? std::min(shown, 12) : shown;
}

// ---------------------------------------------------------------- walks

bool CCovermeterData::BeginListedReadings(std::int32_t *position, int selector)
{
    // m_busy refuses a second walk until EndListedReadings. A null position, a multi-line
    // selector, a missing line or no reading at or after *position all return false without
    // starting a walk.
    if (m_busy || !position) {
        return false;
    }
    CSharedLockGuard lock(m_lock);
    std::lock_guard guard(m_mapLock);
    TReadingMap *map = Line(ResolveLine(selector));
    if (!map) {
        return false;
    }
    auto it = map->lower_bound(*position);
    if (it == map->end()) {
        return false;
    }
    m_listMap = map;
    // Writes back the position where the walk actually starts, which is the first reading at or
    // after the requested one.
    m_listNext = it->first;
    *position = it->first;
    m_iterating = true;
    m_busy = true;
    return true;
}

const TCoverReading *CCovermeterData::GetNextListedReading(std::int32_t *position, const TCoverReading **next,
                                                           bool skipMarked)
{
    CSharedLockGuard lock(m_lock);
    std::lock_guard guard(m_mapLock);
    // m_listNext is 64-bit, so the end marker EndPosition + 1 fits and stops the walk on the next
    // call.
    const bool running = m_iterating && m_listMap && m_listNext <= std::numeric_limits<std::int32_t>::max();
    // Resuming with lower_bound on the stored position picks up readings inserted between steps at
    // or after it.
    auto node = running ? m_listMap->lower_bound(static_cast<std::int32_t>(m_listNext)) : TReadingMap::iterator{};
    if (!running || node == m_listMap->end()) {
        SetOut(position, EndPosition);
        SetOut(next, nullptr);
        return nullptr;
    }
    const TCoverReading *current = &node->second;
    SetOut(position, node->first);
    ++node;
    // Skipping applies only to the look-ahead. It passes over readings that are neither a peak bar
    // nor marked MarkListed, and the reading returned now is never skipped.
    if (skipMarked) {
        while (node != m_listMap->end() && node->second.barState != BarStatePeak &&
               !(node->second.marks & MarkListed)) {
            ++node;
        }
    }
    // After the last reading, the next call reports EndPosition and returns null.
    m_listNext = node != m_listMap->end() ? node->first : static_cast<std::int64_t>(EndPosition) + 1;
    SetOut(next, node != m_listMap->end() ? &node->second : nullptr);
    return current;
}

// Takes no lock; Clear calls it under the exclusive lock.
void CCovermeterData::EndListedReadings()
{
    m_iterating = false;
    m_busy = false;
    m_listMap = nullptr;
}

bool CCovermeterData::GetNextExportReading(bool restart, std::uint8_t *line, std::int32_t *position,
                                           std::uint16_t *cover, std::uint8_t *diameter, float *signal1, float *signal2)
{
    CSharedLockGuard lock(m_lock);
    std::lock_guard guard(m_mapLock);
    if (restart) {
        m_exportLine = 0;
        m_exportNext = std::numeric_limits<std::int32_t>::min();
    }
    // Moving to the next line also resets the resume position to the lowest value.
    for (; m_exportLine < CoverLineCount; ++m_exportLine, m_exportNext = std::numeric_limits<std::int32_t>::min()) {
        const TSnapshotMap *snaps = LineSnapshots(m_exportLine);
        // A resume position above INT32_MAX means the last record of this line was already given.
        if (!snaps || m_exportNext > std::numeric_limits<std::int32_t>::max()) {
            continue;
        }
        auto it = snaps->lower_bound(static_cast<std::int32_t>(m_exportNext));
        if (it == snaps->end()) {
            continue;
        }
        if (line) {
            *line = static_cast<std::uint8_t>(m_exportLine);
        }
        SetOut(position, it->first);
        SetOut(cover, it->second.cover);
        SetOut(diameter, it->second.diameter);
        SetOut(signal1, it->second.signal1);
        SetOut(signal2, it->second.signal2);
        // Stored in 64 bits so a record at INT32_MAX does not wrap the resume position.
        m_exportNext = static_cast<std::int64_t>(it->first) + 1;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- setters

void CCovermeterData::SetDiameter(int axis, int mm, bool recalculate)
{
    (axis == 1 ? m_settings.diameterX : m_settings.diameterY) = ToByte(mm);
    // Axis 1 sets X and any other value sets Y. The half-widths depend on the diameters, so they
    // are derived again here.
    DerivePositionConstants();
    Touch();
    if (recalculate) {
        Recalculate();
    }
}

// Axis 1 sets X and any other value sets Y; the spacing is clamped to 0..65535.
void CCovermeterData::SetSpacing(int axis, int mm, bool recalculate)
{
    (axis == 1 ? m_settings.spacingX : m_settings.spacingY) = static_cast<std::uint16_t>(std::clamp(mm, 0, 0xFFFF));
    Touch();
    if (recalculate) {
        Recalculate();
    }
}

void CCovermeterData::SetLowerLimit(int mm, bool recalculate)
{
    Touch();
    m_settings.minLimit = ToByte(mm);
    // Example: minLimit 50 with maxLimit 55 pushes maxLimit to 60.
    m_settings.maxLimit = std::max(m_settings.maxLimit, ToByte(m_settings.minLimit + 10));
    if (recalculate) {
        Recalculate();
    }
}

void CCovermeterData::SetUpperLimit(int mm, bool recalculate)
{
    Touch();
    // A requested maximum below minLimit + 10 is raised. Example: minLimit 20 with a request of 25
    // stores 30.
    m_settings.maxLimit = std::max(ToByte(mm), ToByte(m_settings.minLimit + 10));
    if (recalculate) {
        Recalculate();
    }
}

void CCovermeterData::SetCoverOffset(int mm, bool recalculate)
{
    m_settings.coverOffset = ToByte(mm);
    Touch();
    if (recalculate) {
        Recalculate();
    }
}

void CCovermeterData::SetNeighbourCorrection(bool on, bool recalculate)
{
    m_settings.neighbourCorrection = on;
    Touch();
    if (recalculate) {
        Recalculate();
    }
}

void CCovermeterData::SetSizeCorrection(int value, bool recalculate)
{
    m_settings.coverCalculation = value;
    Touch();
    if (recalculate) {
        Recalculate();
    }
}

void CCovermeterData::SetLineAlignment(bool on)
{
    // An unchanged value neither touches nor recalculates.
    if (m_settings.alignRebars == on) {
        return;
    }
    m_settings.alignRebars = on;
    if (on) {
        AlignAllLines();
    } else {
        for (TLineSummary &s : m_summaries) {
            s.offset = 0;
        }
    }
    Touch();
    // Unlike the other setters, it always recalculates, because either aligning or zeroing the
    // offsets changes every line.
    Recalculate();
}

namespace {

// Runs the estimation for the calibration setters: a result of 41 or more
// is stored as 40 and reported as failure.
template <typename Store>
bool EstimateAndStore(Store &store, TCoverEvalSettings &settings, bool estimate)
{
    // Without estimate the value is only stored; nothing is estimated or recalculated, and the
    // call reports success.
    if (!estimate) {
        return true;
    }
    const int d = store.EstimateDiameter(settings.measuredCover, settings.calibrationDiameter, settings.referenceCover);
    const bool ok = d < CCoverCalculator::EstimateFailed;
    settings.estimatedDiameter = static_cast<std::uint8_t>(ok ? d : 40);
    // Recalculates whether or not the estimate succeeded, since a failure still changes
    // estimatedDiameter.
    store.Recalculate();
    return ok;
}

} // namespace

bool CCovermeterData::SetMeasuredCover(int mm, bool estimate)
{
    Touch();
    m_settings.measuredCover = ToByte(mm);
    // The value is clamped to a byte before the estimate reads it from the settings.
    return EstimateAndStore(*this, m_settings, estimate);
}

bool CCovermeterData::SetKnownCover(int mm, bool estimate)
{
    Touch();
    m_settings.referenceCover = ToByte(mm);
    return EstimateAndStore(*this, m_settings, estimate);
}

bool CCovermeterData::SetEstimationDiameter(int mm, bool estimate)
{
    Touch();
    m_settings.calibrationDiameter = ToByte(mm);
    return EstimateAndStore(*this, m_settings, estimate);
}

bool CCovermeterData::SetUseEstimatedDiameter(bool on, bool estimate)
{
    Touch();
    m_settings.calibrationOn = on;
    return EstimateAndStore(*this, m_settings, estimate);
}

void CCovermeterData::MarkLinkedReadings(std::int32_t from, std::int32_t to, int selector)
{
    CSharedLockGuard lock(m_lock);
    std::lock_guard guard(m_mapLock);
    TReadingMap *map = Line(ResolveLine(selector));
    if (!map) {
        return;
    }
    auto it = map->lower_bound(from);
    if (it == map->end() || it->first > to) {
        return;
    }
    // The first reading in the range decides the action for the whole range: if it is masked,
    // everything is unmasked, otherwise everything is masked.
    const bool mask = !(it->second.marks & MarkMasked);
    auto apply = [mask](TCoverReading &r) {
        r.marks = static_cast<std::uint8_t>(mask ? (r.marks | MarkMasked) : (r.marks & ~MarkMasked));
    };
    for (; it != map->end() && it->first <= to; ++it) {
        TCoverReading &r = it->second;
        apply(r);
        if (r.marks & MarkLinked) {
            // The link partner lies link positions before or after this reading. For example, a
            // reading at 100 with link 5 and MarkLinkBefore has its partner at 95, which gets the
            // same state even when it lies outside from..to.
            const std::int64_t source = static_cast<std::int64_t>(it->first) +
                                        ((r.marks & MarkLinkBefore) ? -static_cast<int>(r.link) : r.link);
            // Comparing with the unclamped source keeps a clamped position from matching the wrong
            // reading.
            if (auto other = map->find(ToPosition(source)); other != map->end() && other->first == source) {
                apply(other->second);
            }
        }
    }
    // An empty range returns earlier without advancing the revision.
    Touch();
}

// ---------------------------------------------------------------- physics

double CCovermeterData::ComputeCover(std::uint16_t flags, int diameter, int spacing, bool noOffset, double meanSignal,
                                     bool keepOutOfRange, bool noNetwork, bool subtractOffset, int extraOffset) const
{
    // A calculator is built from the current settings on every call, so settings changes take
    // effect at once.
    return CCoverCalculator(m_settings)
        .ComputeCover(flags, diameter, spacing, noOffset, meanSignal, keepOutOfRange, noNetwork, subtractOffset,
                      extraOffset);
}

int CCovermeterData::EstimateDiameter(int measuredCover, int diameterSetting, int referenceCover) const
{
    return CCoverCalculator(m_settings).EstimateDiameter(measuredCover, diameterSetting, referenceCover);
}

int CCovermeterData::CheckSignalRange(double *cover, unsigned probeCode, int diameter, int spacing, double meanSignal,
                                      bool noOffset) const
{
    return CCoverCalculator(m_settings).CheckSignalRange(cover, probeCode, diameter, spacing, meanSignal, noOffset);
}

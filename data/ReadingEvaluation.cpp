// Evaluation of the readings of a cover-meter series: covers, per-line
// extremes, bar detection, snapshot records and the snapping of bars onto
// the bars of the line before.

#include "data/BarScan.h"
#include "platform/OutParam.h"
#include "platform/VectorState.h"
#include "data/CoverCalculator.h"
#include "data/CoverMemo.h"
#include "data/CoverPhysics.h"
#include "data/CovermeterData.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>
#include <tuple>
#include <vector>

namespace {

constexpr double NoSignal = 0.0005;
constexpr int ExtraClass2 = 13; // tenths added for the ruggedised probe's sensor height
constexpr int ReplacementTolerance = 50;
constexpr std::array<int, 5> SmoothingWeight{1, 2, 4, 2, 1};

float FiniteOrZero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}

float FlushTiny(float v)
{
    return std::isfinite(v) ? CleanSignal(v) : 0.0f;
}

std::uint16_t ToCover(double tenths)
{
    return static_cast<std::uint16_t>(std::clamp(static_cast<int>(tenths + 0.5), 0, 0xFFFF));
}

std::uint32_t TickNow()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool InPositionRange(std::int64_t p)
{
    return p >= std::numeric_limits<std::int32_t>::min() && p <= std::numeric_limits<std::int32_t>::max();
}

// Whether a window of BarWindow values, the last of them at index i of a
// line's values, can hold a bar. Every fall of the scan lies below the value
// before it, and a candidate needs four falls and more than four rises: a
// window with fewer descents or records is passed over without a scan.
class CBarWindowFilter
{
public:
    void Push(const double *values, int i)
    {
        if (i > 0 && values[i] < values[i - 1]) {
            ++m_descents;
        }
        // The pair that leaves the window; the line's first value has none.
        if (i > BarWindow - 1 && values[i - BarWindow + 1] < values[i - BarWindow]) {
            --m_descents;
        }
    }
    bool MayHoldBar(const double *values, int i) const
    {
        // A candidate needs its falls after it inside the window, so its
        // rises, all records, lie among the values before the last falls.
        return i >= BarWindow - 1 && m_descents >= BarFalls &&
               CountRecords(values + i - (BarWindow - 1), BarWindow - BarFalls) >= BarMinRises;
    }

private:
    int m_descents = 0; // neighbouring pairs of the window where the later value is the smaller
};

} // namespace

// ---------------------------------------------------------------- one reading

bool CCovermeterData::EvaluateReading(const TCoverReading &reading, std::int32_t position, bool extendOnly, int line)
{
    CSharedLockGuard lock(m_lock);
    CCoverCalculator calc(m_settings);
    return EvaluateReadingLocked(reading, position, extendOnly, line, calc);
}

bool CCovermeterData::EvaluateReadingLocked(const TCoverReading &reading, std::int32_t position, bool extendOnly,
                                            int line, CCoverCalculator &calc)
{
    if (line == 255) {
        line = m_currentLine;
    }
    if (line < 0 || line >= CoverLineCount) {
        return false;
    }
    TCoverReading r = reading;
    const int probeClass = ProbeClassOf(r.flags);
    m_settings.probeClass = probeClass;
    if (m_scale.SwitchToProbeClass(probeClass)) {
        m_settings.positionScale = m_scale.Scale();
        DerivePositionConstants();
    }
    r.tick = TickNow();
    TReadingMap &map = EnsureLine(line);
    const int spacing = AxisSpacing(line);

    std::int64_t first = 0;
    std::int64_t last = 0;
    bool reject = false;
    {
        std::lock_guard guard(m_mapLock);
        if (extendOnly && map.size() > 2) {
            first = map.begin()->first;
            last = map.rbegin()->first;
            reject = position - first > 5 && last - position > 5;
        }
    }
    const bool replacement =
        (r.flags & ProbeFlagBit1) && position == m_live.lastPosition && (position == first || position == last);

    m_live.line = static_cast<std::uint8_t>(line);
    r.signal1 = FiniteOrZero(r.signal1);
    r.signal2 = FiniteOrZero(r.signal2);
    const int extra = m_settings.probeClass == 2 && m_live.probeBit1 ? ExtraClass2 : 0;
    r.link = LinkNone;

    const float m = r.MeanSignal();
    bool outOfRange = true;
    std::uint16_t cover = CoverNoValue;
    if (m > NoSignal) {
        r.extraOffset = 0;
        cover = ToCover(calc.ComputeCover(r.flags, EvaluationDiameter(r, line), spacing, r.flags & ProbeFlagBit1, m,
                                          true, false, true, extra));
        outOfRange = m < FamilyMinSignal(FamilyOfCode(r.flags & 0xFFu));
    }
    if (outOfRange) {
        m_live.barMarker = BarStateNone;
    } else if (!(r.marks & MarkNotLive)) {
        m_live.barMarker = r.barState;
    }
    r.cover = cover;
    r.barState = BarStateNone;

    if (!(r.marks & MarkNotLive)) {
        m_live.movingForward = position >= m_live.lastPosition;
        m_live.lastPosition = position;
        if (cover == CoverNoValue) {
            m_liveCoverAverage.Reset(CoverNoValue);
            m_live.averagedCover = CoverNoValue;
        } else if (m_liveCoverAverage.Value() == CoverNoValue) {
            m_liveCoverAverage.Reset(cover);
            m_live.averagedCover = cover;
        } else {
            m_live.averagedCover = static_cast<std::uint16_t>(m_liveCoverAverage.Add(cover));
        }
        m_live.signal1 = r.signal1;
        m_live.signal2 = r.signal2;
        m_live.probeBit3 = r.flags & ProbeFlagBit3;
        m_live.probeBit1 = r.flags & ProbeFlagBit1;
        m_live.probeBit2 = r.flags & ProbeFlagBit2;
        m_live.readingType = ReadingTypeOf(r.flags);
        m_live.probeClassBits = static_cast<std::uint8_t>(r.flags & ProbeFamilyMask);
    }
    if (reject) {
        return false;
    }

    TReadingMap::iterator node;
    bool inserted = false;
    {
        std::lock_guard guard(m_mapLock);
        std::tie(node, inserted) = map.try_emplace(position, r);
    }
    Touch();
    if (!inserted) {
        if (!replacement || std::abs(static_cast<int>(cover) - m_replacementReference) >= ReplacementTolerance) {
            return false;
        }
        TCoverReading &existing = node->second;
        existing.cover = m_replacementCover.Add(cover);
        existing.signal1 = FlushTiny(m_replacementSignal1.Add(r.signal1));
        existing.signal2 = FlushTiny(m_replacementSignal2.Add(r.signal2));
    } else {
        m_replacementReference = cover;
        m_replacementCover.Reset(cover);
        m_replacementSignal1.Reset(r.signal1);
        m_replacementSignal2.Reset(r.signal2);
        if (position == last + 1) {
            SmoothReading(map, position - 2, line, spacing, extra, calc);
        } else if (position == first - 1) {
            SmoothReading(map, position + 2, line, spacing, extra, calc);
        }
    }

    const TCoverReading &stored = node->second;
    TLineSummary &summary = m_summaries[line];
    if (IsCoverValue(stored.cover)) {
        const auto mm = static_cast<std::uint8_t>(std::min(CoverToMm(stored.cover), 255));
        summary.largestCover = std::max(summary.largestCover, mm);
        summary.smallestCover = std::min(summary.smallestCover, mm);
    }
    summary.largestSignal = std::max(summary.largestSignal, m);
    if (inserted) {
        summary.signalSum += m;
        ++summary.readingCount;
    }
    if (!outOfRange) {
        DetectBarOnInsert(map, node, spacing);
    }
    return inserted;
}

void CCovermeterData::SmoothReading(TReadingMap &map, std::int32_t centre, int line, int spacing, int extra,
                                    CCoverCalculator &calc)
{
    std::array<TCoverReading *, 5> around{};
    {
        std::lock_guard guard(m_mapLock);
        for (int k = 0; k < 5; ++k) {
            const std::int64_t p = static_cast<std::int64_t>(centre) + k - 2;
            auto it = InPositionRange(p) ? map.find(static_cast<std::int32_t>(p)) : map.end();
            if (it == map.end()) {
                return; // a gap: nothing to smooth over
            }
            around[k] = &it->second;
        }
    }
    float s1 = 0.0f;
    float s2 = 0.0f;
    for (int k = 0; k < 5; ++k) {
        s1 += SmoothingWeight[k] * around[k]->signal1;
        s2 += SmoothingWeight[k] * around[k]->signal2;
    }
    TCoverReading &c = *around[2];
    c.signal1 = FlushTiny(s1 / 10.0f);
    c.signal2 = FlushTiny(s2 / 10.0f);
    const float m = c.MeanSignal();
    c.cover = m > NoSignal
                  ? ToCover(calc.ComputeCover(c.flags, EvaluationDiameter(c, line), spacing, c.flags & ProbeFlagBit1, m,
                                              true, false, true, c.extraOffset + extra))
                  : CoverNoValue;
}

TReadingMap::iterator CCovermeterData::DetectBarOnInsert(TReadingMap &map, TReadingMap::iterator node, int spacing)
{
    const bool forward = m_live.movingForward;
    std::array<TReadingMap::iterator, BarWindow> nodes{};
    std::array<double, BarWindow> values{};
    int n = 0;
    {
        std::lock_guard guard(m_mapLock);
        auto it = node;
        while (n < BarWindow) {
            if (forward && it == map.begin()) {
                break; // never the line's first reading
            }
            if (!IsCoverValue(it->second.cover)) {
                return map.end();
            }
            nodes[n] = it;
            values[n] = it->second.MeanSignal();
            ++n;
            if (forward) {
                --it;
            } else if (++it == map.end()) {
                break;
            }
        }
    }
    if (n != BarWindow) {
        return map.end();
    }
    // Gathered from the newest; the rule reads the oldest first.
    std::reverse(nodes.begin(), nodes.end());
    std::reverse(values.begin(), values.end());
    const int peak = ScanRiseAndFall(values.data(), BarWindow, [](int) { return true; });
    if (peak < 0) {
        return map.end();
    }
    TCoverReading &p = nodes[peak]->second;
    p.barState = BarStatePeak;
    if (IsCoverValue(p.cover)) {
        m_live.largestCover = std::max<std::uint8_t>(m_live.largestCover, std::min(CoverToMm(p.cover), 255));
    }
    m_live.lastBarCover = p.cover;
    if (spacing != 0) {
        const int limit = static_cast<int>(600.0 / m_scale.Scale());
        // Steps are readings towards the previous bar; the distance is their
        // length whichever way the probe moved.
        const int steps = CountBarSteps(nodes[peak], map, forward ? -limit : limit);
        if (steps != 0 && std::abs(static_cast<int>(std::abs(steps) * m_scale.Scale()) % 256 - spacing) > 20) {
            m_live.spacingDeviation = true;
        }
    }
    p.link = static_cast<std::uint8_t>(std::min<int>(p.link, BarWindow - 1 - peak));
    return nodes[peak];
}

int CCovermeterData::CountBarSteps(TReadingMap::const_iterator node, const TReadingMap &map, int limit) const
{
    std::lock_guard guard(m_mapLock);
    auto it = node;
    if (limit > 0) {
        for (int step = 1; step <= limit; ++step) {
            if (++it == map.end()) {
                return 0;
            }
            if (it->second.barState == BarStatePeak) {
                return step;
            }
        }
    } else {
        for (int step = 1; step <= -limit; ++step) {
            if (it == map.begin()) {
                return 0;
            }
            if ((--it)->second.barState == BarStatePeak) {
                return -step;
            }
        }
    }
    return 0;
}

// ---------------------------------------------------------------- whole series

namespace {

constexpr std::size_t MinSnapReadings = 154; // shorter lines are never snapped

void SortUnique(std::vector<std::int32_t> &positions)
{
    if (!std::is_sorted(positions.begin(), positions.end())) {
        std::sort(positions.begin(), positions.end());
    }
    positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
}

} // namespace

void CCovermeterData::Recalculate(bool secondPass, CCoverMemo *memo)
{
    CleanVectorState();
    m_lastEvaluationSnapped = false;
    const bool again = RecalculatePass(secondPass, memo);
    if (!secondPass && again) {
        RecalculatePass(true, memo);
    }
}

// What the lines of one evaluation pass share.
struct CCovermeterData::TEvaluationPass
{
    CCoverCalculator &calc;
    CCoverMemo *const memo;
    const int extra;
    const bool secondPass;
    const bool snapping;
    bool again = false;
    // Carried from reading to reading and on into the next line: a reading
    // without signal gives the bar scan its signal when the cover computed
    // last was a value.
    std::uint16_t lastComputed = 0;
    // The values the bar scan reads, one per reading of the line in turn.
    std::vector<double> values;
    // The bars of each line in position order, gathered by the walk so that
    // the snapping need not walk every line again.
    std::array<TPositions, CoverLineCount> bars;
};

bool CCovermeterData::RecalculatePass(bool secondPass, CCoverMemo *memo)
{
    // The pass rewrites every reading, the summaries and settings in place:
    // no reader may walk a line meanwhile.
    CExclusiveLockGuard lock(m_lock);
    m_live.largestSnapshotCover = 0;
    const int extra = m_settings.probeClass == 2 && m_live.probeBit1 ? ExtraClass2 : 0;
    if (m_settings.calibrationOn) {
        const int d =
            EstimateDiameter(m_settings.measuredCover, m_settings.calibrationDiameter, m_settings.referenceCover);
        m_settings.estimatedDiameter = static_cast<std::uint8_t>(std::min(d, 40));
    }
    CCoverCalculator calc(m_settings);
    if (memo != nullptr) {
        memo->BeginPass(calc.Formula(), extra);
    }
    TEvaluationPass pass{calc, memo, extra, secondPass, m_settings.alignRebars};

    for (int l = 0; l < CoverLineCount; ++l) {
        const int spacing = AxisSpacing(l);
        const int lineDiameter = m_settings.calibrationOn ? m_settings.estimatedDiameter : AxisDiameter(l);
        TLineSummary found; // what a line without readings reports
        if (TReadingMap *map = Line(l)) {
            // The covers first, then the bars: the scan of a window reads and
            // marks only readings already evaluated, and the evaluation of a
            // reading reads nothing the scan marks, so the two walks give what
            // one interleaved walk gives.
            EvaluateCoversOfLine(pass, *map, l, spacing, lineDiameter, found);
            FindBarsOfLine(pass, map->Entries(), l, spacing);
        }
        TLineSummary &summary = m_summaries[l];
        summary.largestCover = found.largestCover;
        summary.smallestCover = found.smallestCover;
        summary.largestSignal = found.largestSignal;

        if (TSnapshotMap *snaps = m_snapshots[l].get()) {
            EvaluateSnapshotsOfLine(pass, *snaps, spacing, lineDiameter);
        }
    }

    if (pass.snapping) {
        pass.again = SnapBarsOfLines(pass) || pass.again;
    }
    Touch();
    return pass.again;
}

// Computes the cover of every reading of the line and gathers the line's
// extremes into summary; leaves pass.values for the bar scan.
void CCovermeterData::EvaluateCoversOfLine(TEvaluationPass &pass, TReadingMap &map, int line, int spacing,
                                           int lineDiameter, TLineSummary &summary)
{
    CCoverCalculator &calc = pass.calc;
    CCoverMemo *const memo = pass.memo;
    const int extra = pass.extra;
    const bool secondPass = pass.secondPass;
    std::uint16_t lastComputed = pass.lastComputed;
    std::vector<double> &values = pass.values;
    std::uint8_t largest = 0;
    std::uint8_t smallest = 255;
    float largestSignal = 0.0f;
    bool again = false;

    const std::span<TReadingEntry> entries = map.Entries();
    values.resize(entries.size());
    if (memo != nullptr) {
        memo->BeginLine(line, spacing, entries.size());
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        TCoverReading &r = entries[i].second;
        if (r.marks & MarkLinked) {
            if (!secondPass && (r.marks & MarkOwnDiameter)) {
                again = true;
                const std::int64_t source = static_cast<std::int64_t>(entries[i].first) +
                                            ((r.marks & MarkLinkBefore) ? -static_cast<int>(r.link) : r.link);
                if (InPositionRange(source)) {
                    if (auto s = map.find(static_cast<std::int32_t>(source)); s != map.end()) {
                        s->second.marks |= MarkOwnDiameter;
                        s->second.ownDiameter = r.ownDiameter;
                    }
                }
                r.marks &= static_cast<std::uint8_t>(~MarkOwnDiameter);
            }
            r.marks &= static_cast<std::uint8_t>(~(MarkLinked | MarkMasked));
        }
        // A peak's link tells where it was found in this pass; an
        // earlier evaluation's value would say nothing.
        r.link = LinkNone;
        r.barState = BarStateNone;
        const float m = r.MeanSignal();
        if (m <= NoSignal) {
            r.cover = CoverNoValue;
        } else {
            r.extraOffset = 0;
            const int diameter = (r.marks & MarkOwnDiameter) ? r.ownDiameter : lineDiameter;
            const auto compute = [&] {
                return ToCover(calc.ComputeCover(r.flags, diameter, spacing, r.flags & ProbeFlagBit1, m, true, false,
                                                 true, extra));
            };
            r.cover = memo != nullptr ? memo->Cover(entries[i].first, m, r.flags, diameter, compute) : compute();
            lastComputed = r.cover;
            if (IsCoverValue(r.cover)) {
                const auto mm = static_cast<std::uint8_t>(std::min(CoverToMm(r.cover), 255));
                largest = std::max(largest, mm);
                smallest = std::min(smallest, mm);
            }
            largestSignal = std::max(largestSignal, m);
        }
        values[i] = IsCoverValue(lastComputed) ? m : 0.0f;
    }
    if (memo != nullptr) {
        memo->EndLine();
    }
    pass.lastComputed = lastComputed;
    pass.again = pass.again || again;
    summary.largestCover = largest;
    summary.smallestCover = smallest;
    summary.largestSignal = largestSignal;
}

// Marks the peaks the covers of the line show as bars, and notes in the live
// state the last bar's cover, the largest and a spacing off the axis's.
void CCovermeterData::FindBarsOfLine(TEvaluationPass &pass, std::span<TReadingEntry> entries, int line, int spacing)
{
    const std::vector<double> &values = pass.values;
    bool haveBar = false;
    std::int32_t lastBar = 0;
    CBarWindowFilter filter;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        filter.Push(values.data(), i);
        if (!filter.MayHoldBar(values.data(), i)) {
            continue;
        }
        TReadingEntry *const oldest = &entries[static_cast<std::size_t>(i - (BarWindow - 1))];
        const int peak =
            ScanRiseAndFall(&values[static_cast<std::size_t>(i - (BarWindow - 1))], BarWindow, [&](int index) {
                const TCoverReading &p = oldest[index].second;
                return !(p.MeanSignal() < FamilyMinSignal(FamilyOfCode(p.flags & 0xFFu)));
            });
        if (peak < 0) {
            continue;
        }
        const std::int32_t peakPosition = oldest[peak].first;
        TCoverReading &p = oldest[peak].second;
        p.barState = BarStatePeak;
        m_live.lastBarCover = p.cover;
        if (IsCoverValue(p.cover)) {
            m_live.largestCover = std::max<std::uint8_t>(m_live.largestCover, std::min(CoverToMm(p.cover), 255));
        }
        p.link = static_cast<std::uint8_t>(std::min<int>(p.link, BarWindow - 1 - peak));
        if (!haveBar || peakPosition != lastBar) {
            if (haveBar && spacing != 0) {
                const double mm = (static_cast<double>(peakPosition) - lastBar) * m_scale.Scale();
                if (std::abs(static_cast<int>(static_cast<std::int64_t>(mm) % 256) - spacing) > 20) {
                    m_live.spacingDeviation = true;
                }
            }
            haveBar = true;
            lastBar = peakPosition;
            if (pass.snapping) {
                pass.bars[static_cast<std::size_t>(line)].push_back(lastBar);
            }
        }
    }
}

// Gives every snapshot record of the line its cover, and the live state the
// last and the largest.
void CCovermeterData::EvaluateSnapshotsOfLine(const TEvaluationPass &pass, TSnapshotMap &snaps, int spacing,
                                              int lineDiameter)
{
    const int diameter = lineDiameter;
    double lastSnapshot = -1.0;
    for (auto &[position, record] : snaps) {
        const float m = record.MeanSignal();
        if (m <= NoSignal) {
            // No signal gives no cover, as for a reading.
            record.cover = CoverNoValue;
        } else {
            lastSnapshot = pass.calc.ComputeCover(record.probeCode, diameter, spacing, record.probeCode & ProbeFlagBit1,
                                                  m, true, false, true, pass.extra);
            const int mm = static_cast<int>(lastSnapshot / 10.0 + 0.5);
            record.cover = static_cast<std::uint16_t>(std::clamp(mm * 10, 0, 0xFFFF));
            if (IsCoverValue(record.cover)) {
                m_live.largestSnapshotCover =
                    std::max<std::uint8_t>(m_live.largestSnapshotCover, static_cast<std::uint8_t>(mm));
            }
        }
        const std::uint16_t shown = lastSnapshot < 0.0 ? CoverNoValue : ToCover(lastSnapshot);
        m_live.averagedCover = shown;
        m_live.lastSnapshotCover = shown;
    }
}

// Snaps the bars of each line onto those of the line before; true when a
// further pass is needed.
bool CCovermeterData::SnapBarsOfLines(TEvaluationPass &pass)
{
    for (TPositions &line : pass.bars) {
        SortUnique(line);
    }
    bool again = false;
    for (int l = 1; l < CoverLineCount; ++l) {
        again = SnapLine(l, pass.calc, pass.bars[l - 1], pass.bars[l], m_lastEvaluationSnapped) || again;
    }
    return again;
}

bool CCovermeterData::SnapLine(int line, CCoverCalculator &calc, const TPositions &previousBars, TPositions &bars,
                               bool &snapped)
{
    // A line may have grown by snapped copies before its turn comes: whether
    // both lines are long enough is asked now.
    TReadingMap *current = Line(line);
    const TReadingMap *previous = Line(line - 1);
    if (line == CoverXLineCount || !current || !previous || current->size() < MinSnapReadings ||
        previous->size() < MinSnapReadings) {
        return false; // the first Y line, or one of the two lines too short
    }
    bool again = false;
    const int h = BarHalfWidth(line >= CoverXLineCount);
    const std::int64_t shift = static_cast<std::int64_t>(m_summaries[line].offset) - m_summaries[line - 1].offset;
    // Only this line grows below (a copy placed at a target), so the line
    // before can be read by reference; readings of this line are found by
    // position again after every insertion, which may move them all.
    bool grown = false;
    const std::size_t barCount = bars.size();
    for (const std::int32_t sourcePosition : previousBars) {
        const auto source = previous->find(sourcePosition);
        if (source == previous->end() || source->second.barState != BarStatePeak) {
            continue;
        }
        const TCoverReading &p = source->second;
        const std::int64_t target = sourcePosition + shift;
        if (!InPositionRange(target)) {
            continue;
        }
        std::unique_lock guard(m_mapLock);
        const auto at = current->lower_bound(static_cast<std::int32_t>(target));
        TCoverReading *placed = at != current->end() && at->first == target ? &at->second : nullptr;
        if (placed && placed->IsPeak()) {
            continue; // a bar is there already
        }
        const int base = (p.marks & MarkLinkBefore) ? -static_cast<int>(p.link)
                                                    : ((p.marks & MarkLinkAfter) ? static_cast<int>(p.link) : 0);
        // The nearest offsets j come in the order of positions.
        TCoverReading *q = nullptr;
        std::int64_t qPosition = 0;
        if (const std::int64_t from = target + base - h; from <= std::numeric_limits<std::int32_t>::max()) {
            auto it = current->lower_bound(
                static_cast<std::int32_t>(std::max<std::int64_t>(from, std::numeric_limits<std::int32_t>::min())));
            for (; it != current->end() && it->first <= target + base + h; ++it) {
                if (it->first != target && it->second.IsPeak()) {
                    q = &it->second;
                    qPosition = it->first;
                    break;
                }
            }
        }
        if (!q) {
            continue;
        }
        snapped = true;
        const int j = static_cast<int>(qPosition - target);
        const auto mark = static_cast<std::uint8_t>(j < 0 ? MarkLinkBefore : MarkLinkAfter);
        const auto link = static_cast<std::uint8_t>(std::min(std::abs(j), 254));
        if (!placed) {
            TCoverReading copy = *q;
            copy.marks = static_cast<std::uint8_t>(mark | (copy.marks & MarkMasked));
            copy.link = link;
            guard.unlock();
            if (!EvaluateReadingLocked(copy, static_cast<std::int32_t>(target), false, line, calc)) {
                continue;
            }
            grown = true;
            // The insertion may have moved the line: both are found again.
            // The evaluation files every new reading as no bar; the copy is
            // the bar that moved here.
            guard.lock();
            placed = &current->find(static_cast<std::int32_t>(target))->second;
            q = &current->find(static_cast<std::int32_t>(qPosition))->second;
        } else {
            placed->marks = static_cast<std::uint8_t>((placed->marks & ~MarkLinked) | mark);
            if (q->marks & MarkMasked) {
                placed->marks |= MarkMasked;
            }
        }
        placed->barState = BarStatePeak;
        placed->link = link;
        bars.push_back(static_cast<std::int32_t>(target));
        if (q->marks & MarkOwnDiameter) {
            q->marks &= static_cast<std::uint8_t>(~MarkOwnDiameter);
            placed->marks |= MarkOwnDiameter;
            placed->ownDiameter = q->ownDiameter;
            again = true;
        }
        q->barState = BarStateNone;
        q->link = LinkNone;
    }
    if (grown) {
        // An inserted copy may have made a neighbour a bar too.
        bars.clear();
        for (const auto &[position, r] : *current) {
            if (r.IsPeak()) {
                bars.push_back(position);
            }
        }
    } else if (bars.size() != barCount) {
        SortUnique(bars);
    }
    return again;
}

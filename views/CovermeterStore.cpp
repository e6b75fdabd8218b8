/*
 * Adapts a series' CCovermeterData to the views' ICoverStore. Most methods forward one call,
 * renaming fields (Settings), rejecting line numbers outside CoverLineCount, filling optional
 * out-pointers, or dropping results the interface does not carry. Walk takes the data's shared
 * lock and ties its release to the returned walk object. Also defines the interface's free helper
 * BarDiameterNear.
 */
#include "views/CovermeterStore.h"

#include "data/CovermeterData.h"

#include <algorithm>

int BarDiameterNear(std::span<const TSnapshotEntry> bars, std::int64_t position)
{
    // The search window is position ± 4 and the bars must be sorted by position. With bars at 10
    // and 20, position 15 searches from 11, finds 20, and 20 > 19 returns 0; position 17 finds 20
    // within 21 and returns its diameter.
    const std::int64_t from = position - 4;
    auto it = std::lower_bound(bars.begin(), bars.end(), from,
                               [](const TSnapshotEntry &e, std::int64_t p) { return e.first < p; });
    if (it == bars.end() || it->first > position + 4) {
        return 0;
    }
    return it->second.diameter;
}

double CCovermeterStore::PositionScale() const
{
    return m_data->GetPositionScale();
}

TCoverViewSettings CCovermeterStore::Settings() const
{
    // The evaluation fields map one to one, with measuringRange becoming probeMode.
    const TCoverEvalSettings s = m_data->GetSettings();
    TCoverViewSettings out;
    out.lowerLimit = s.minLimit;
    out.upperLimit = s.maxLimit;
    out.lineSpacing = s.lineHeight;
    out.fieldSpacing = s.gridWidth;
    out.diameterX = s.diameterX;
    out.diameterY = s.diameterY;
    out.probeMode = s.measuringRange;
    out.sharpening = s.sharpening;
    out.signalGain = s.signalGain;
    out.signalOffset = s.signalOffset;
    return out;
}

int CCovermeterStore::AutoScaleMax() const
{
    return m_data->GetAutoScaleMax();
}

int CCovermeterStore::CurrentLine() const
{
    return m_data->GetCurrentLine();
}

std::int32_t CCovermeterStore::CurrentPosition() const
{
    std::int32_t position = 0;
    // Only the position is asked for; the other outputs are skipped with nullptr.
    m_data->GetCurrentReadingInfo(nullptr, &position, nullptr, nullptr, nullptr);
    return position;
}

void CCovermeterStore::LineRange(int line, std::int32_t *first, std::int32_t *last, int *smallest, int *largest) const
{
    std::int32_t f = 0;
    std::int32_t l = 0;
    // These defaults are what an out-of-range line reports (0, 0, 255, 0) without consulting the
    // data. `first` and `last` are written unconditionally, so they must not be null.
    std::uint8_t small = 255;
    std::uint8_t large = 0;
    if (line >= 0 && line < CoverLineCount) {
        m_data->GetLineRange(line, &f, &l, &small, &large);
    }
    *first = f;
    *last = l;
    if (smallest != nullptr) {
        *smallest = small;
    }
    if (largest != nullptr) {
        *largest = large;
    }
}

std::int32_t CCovermeterStore::LineOffset(int line) const
{
    return line >= 0 && line < CoverLineCount ? m_data->GetLineOffset(line) : 0;
}

float CCovermeterStore::LargestSignal(int selector) const
{
    float largest = 0.0f;
    // Only the upper end of the value range is requested.
    m_data->GetLineValueRange(selector, &largest, nullptr);
    return largest;
}

TCoverLineWalk CCovermeterStore::Walk(int line) const
{
    // An invalid line gets empty spans and an empty hold, so no lock is taken.
    if (line < 0 || line >= CoverLineCount) {
        return {};
    }
    CSemaphoreLock *lock = &m_data->Lock();
    // The lock is taken before the spans are read. The shared_ptr does not own the lock; its
    // deleter only unlocks it when the last copy of `hold` goes away, which keeps the spans valid
    // for that long.
    lock->LockShared();
    TCoverLineWalk walk;
    walk.hold = std::shared_ptr<void>(lock, [](void *p) { static_cast<CSemaphoreLock *>(p)->UnlockShared(); });
    walk.readings = m_data->ReadingsOf(line);
    walk.bars = m_data->SnapshotsOf(line);
    return walk;
}

int CCovermeterStore::FormatDiameter(int diameter, QString *unitText) const
{
    return m_data->FormatDiameter(diameter, unitText);
}

int CCovermeterStore::SnapshotCount(int *largestCover) const
{
    int count = 0;
    std::uint8_t largest = 0;
    // -2 selects all lines; the largest cover arrives as a byte.
    m_data->GetLineInfo(-2, &count, nullptr, &largest, nullptr);
    if (largestCover != nullptr) {
        *largestCover = largest;
    }
    return count;
}

bool CCovermeterStore::BarRecords(std::vector<std::uint8_t> *covers, std::vector<std::uint8_t> *diameters,
                                  int maxCount) const
{
    // The -2 selector makes the records cover all lines.
    return m_data->GetBarRecords(covers, diameters, maxCount, -2);
}

bool CCovermeterStore::SnapshotStatistics(TSnapshotStatistics *out) const
{
    // Median, mean and deviation are computed by the call but not passed on.
    double median = 0, mean = 0, deviation = 0;
    return m_data->ComputeSnapshotStatistics(&out->count, &out->smallest, &out->largest, &median, &mean, &deviation,
                                             &out->counts);
}

bool CCovermeterStore::CoverStatistics(int selector, int split, TCoverStatistics *out)
{
    int below = 0, above = 0;
    // The below and above counts for the split are likewise discarded.
    const bool ok = m_data->ComputeStatistics(out->perMille, out->largestPerMille, out->largestClass, split, below,
                                              above, out->dbv, selector);
    std::uint8_t smallest = 0;
    // The smallest class is read from the DBV results after the statistics call, whether or not
    // that call succeeded.
    m_data->GetDbvResults(&smallest, nullptr, nullptr, nullptr, nullptr, nullptr);
    out->smallestClass = smallest;
    return ok;
}

void CCovermeterStore::SetSignalGain(double value)
{
    m_data->SetSignalGain(value);
}

void CCovermeterStore::SetSignalOffset(double value)
{
    m_data->SetSignalOffset(value);
}

void CCovermeterStore::SetSharpening(bool on)
{
    m_data->SetSharpening(on);
}

std::uint64_t CCovermeterStore::Revision() const
{
    return m_data->Revision();
}

void CCovermeterStore::MarkLinkedReadings(std::int32_t from, std::int32_t to, int line)
{
    m_data->MarkLinkedReadings(from, to, line);
}

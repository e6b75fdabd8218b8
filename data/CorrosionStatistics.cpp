// Evaluation over the readings of a corrosion store: histogram and summary,
// measured lines, predominant reading type.
#include "data/CorrosionData.h"

#include "platform/OutParam.h"
#include "platform/VectorState.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Fills the caller's histogram with each class's share of the counted readings in millionths, the
// largest share of any class but the last, and the shares strictly below and strictly above
// thresholdClass in hundredths of a percent (10000 means all). Returns false on a null output
// pointer or when no reading counts; the summary is written only when a pointer is given.
bool CCorrosionData::ComputeStatistics(uint32_t *histogram, uint32_t *largestShare, uint32_t thresholdClass,
                                       uint32_t *shareBelow, uint32_t *shareAbove, int classWidth,
                                       TCorrosionSummary *summary, int line)
{
    CleanVectorState();
    if (histogram == nullptr || largestShare == nullptr || shareBelow == nullptr || shareAbove == nullptr) {
        return false;
    }
    // The outputs are zeroed here, so the return for an empty selection leaves them at zero.
    std::fill_n(histogram, HistogramClasses, 0U);
    *largestShare = 0;
    *shareBelow = 0;
    *shareAbove = 0;
    const int width = TCorrosionParams::SanitizeClassWidth(classWidth);

    int firstLine = 0;
    int lastLine = LineCount - 1;
    // A single line goes through ResolveLine; if that yields a negative index, the loop guard
    // below admits no line and the call ends as an empty selection.
    if (line != AllLines) {
        firstLine = lastLine = ResolveLine(line);
    }

    std::vector<int> values;
    int64_t sum = 0;
    int64_t sumOfSquares = 0;
    int smallest = std::numeric_limits<int>::max();
    int largest = std::numeric_limits<int>::min();
    uint64_t counted = 0;
    {
        // Both locks stay held for the whole scan, taken in the same order as in
        // GetPredominantReadingType.
        CSharedLockGuard hold(m_lock);
        std::lock_guard guard(m_mapLock);
        for (int index = firstLine; index >= 0 && index <= lastLine; ++index) {
            const TLine *readings = LineAt(index);
            if (readings == nullptr) {
                continue;
            }
            for (const auto &[position, reading] : *readings) {
                if (reading.IsExcluded()) {
                    continue;
                }
                const int32_t value = reading.EvaluatedPotential();
                if (value == TCorrosionReading::NoValue) {
                    continue;
                }
                // Potentials are shifted by 1000 and clamped to 0..2000, so values outside
                // -1000..1000 pile into the end classes. Example: -350 gives x 650, which falls in
                // class 65 at width 10; 1500 is stored as 1000.
                const int x = static_cast<int>(std::clamp<int64_t>(int64_t{value} + 1000, 0, 2000));
                ++histogram[(x / width) % 65536];
                ++counted;
                const int v = x - 1000;
                smallest = std::min(smallest, v);
                largest = std::max(largest, v);
                if (summary != nullptr) {
                    // Values, sum and squares are gathered only for a summary, so without one the
                    // mean and deviation stay 0.
                    values.push_back(v);
                    sum += v;
                    sumOfSquares += int64_t{v} * v;
                }
            }
        }
    }

    // The result goes into channel 0's summary even when the caller passes none.
    TCorrosionSummary &stored = m_channels[0].summary;
    if (counted == 0) {
        stored = TCorrosionSummary();
        SetOut(summary, stored);
        return false;
    }

    const double n = static_cast<double>(counted);
    if (summary != nullptr) {
        // nth_element leaves every smaller value before the middle. For an even count the median
        // averages it with the largest of that lower half: {1,3,5,7} gives 5 and 3, so 4.
        const std::size_t middle = values.size() / 2;
        std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle), values.end());
        double median = values[middle];
        if (values.size() % 2 == 0) {
            const int below = *std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle));
            median = (median + below) / 2.0;
        }
        stored.median = median;
    }

    uint64_t belowCount = 0;
    uint64_t aboveCount = 0;
    for (uint32_t i = 0; i < HistogramClasses; ++i) {
        // The threshold class itself counts toward neither share.
        if (i < thresholdClass) {
            belowCount += histogram[i];
        } else if (i > thresholdClass) {
            aboveCount += histogram[i];
        }
        // Counts become shares after being summed above. Example: 3 of 12 readings gives 250000.
        histogram[i] = static_cast<uint32_t>(histogram[i] * 1000000.0 / n + 0.5);
        if (i < HistogramClasses - 1) {
            *largestShare = std::max(*largestShare, histogram[i]);
        }
    }

    const double mean = static_cast<double>(sum) / n;
    stored.mean = summary != nullptr ? mean : 0.0;
    // Rounding can leave a hair below zero for equal values.
    stored.deviation =
        summary != nullptr ? std::sqrt(std::max(0.0, static_cast<double>(sumOfSquares) / n - mean * mean)) : 0.0;
    stored.smallest = static_cast<int16_t>(smallest);
    stored.largest = static_cast<int16_t>(largest);
    // The count saturates at the int32 maximum.
    stored.count = static_cast<int32_t>(std::min<uint64_t>(counted, std::numeric_limits<int32_t>::max()));
    *shareBelow = std::min<uint32_t>(static_cast<uint32_t>(belowCount * 10000.0 / n + 0.5), 10000);
    *shareAbove = std::min<uint32_t>(static_cast<uint32_t>(aboveCount * 10000.0 / n + 0.5), 10000);
    SetOut(summary, stored);
    return true;
}

// Counts the non-empty lines and the readings whose raw potential is set, excluded readings
// included. The length is that reading count times the usable X grid spacing, rounded.
void CCorrosionData::GetMeasuredLineStats(int *lines, double *length) const
{
    CSharedLockGuard hold(m_lock);
    int lineCount = 0;
    std::size_t measured = 0;
    for (const auto &readings : m_lines) {
        if (!readings || readings->empty()) {
            continue;
        }
        ++lineCount;
        for (const auto &[position, reading] : *readings) {
            if (reading.potential != TCorrosionReading::NoValue) {
                ++measured;
            }
        }
    }
    SetOut(lines, lineCount);
    if (length != nullptr) {
        *length = std::round(static_cast<double>(measured) * UsableGridSpacing(m_params.gridSpacingX));
    }
}

// Returns 0 when readings of other types are at least as many as each of type 5, type 6 and types
// 1 to 4. Otherwise type 5 wins if it is at least type 6 and strictly more than types 1–4; a tie
// with types 1–4 gives 1. Example: counts 3, 3, 2 give 5; counts 2, 3, 3 give 6.
int CCorrosionData::GetPredominantReadingType() const
{
    CSharedLockGuard hold(m_lock);
    int64_t type5 = 0;
    int64_t type6 = 0;
    int64_t types1to4 = 0;
    int64_t rest = 0;
    for (const auto &readings : m_lines) {
        if (!readings) {
            continue;
        }
        // The map lock is taken anew for each line and released between lines.
        std::lock_guard guard(m_mapLock);
        for (const auto &[position, reading] : *readings) {
            const int type = reading.Type();
            if (type == 5) {
                ++type5;
            } else if (type == 6) {
                ++type6;
            } else if (type >= 1 && type <= 4) {
                ++types1to4;
            } else {
                ++rest;
            }
        }
    }
    if (rest >= type5 && rest >= type6 && rest >= types1to4) {
        return 0;
    }
    if (type5 >= type6 || type6 < types1to4) {
        return types1to4 < type5 ? 5 : 1;
    }
    return 6;
}

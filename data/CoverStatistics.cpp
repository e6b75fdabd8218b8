// Statistics of a cover-meter series: covers of the detected bars with their
// whole-millimetre histogram, the DBV evaluation (a log-logistic fit), bar
// spacings, snapshot records and the count of bars.

#include "data/CoverPhysics.h"
#include "platform/OutParam.h"
#include "platform/VectorState.h"
#include "data/CovermeterData.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// The DBV evaluation needs at least this many cover values from the last ComputeStatistics run,
// read from m_live.statCount.
constexpr int MinDbvCount = 20;
// This histogram index receives the covers without a value and also the valid covers that round to
// 255 mm.
constexpr int NoValueBin = 255;

// Sorts the caller's vector in place. An empty vector gives 0. An even count averages the two
// middle values, so {1, 3, 4, 8} gives 3.5.
double Median(std::vector<double> &values)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// An empty vector gives 0 instead of dividing by zero.
double Mean(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : std::accumulate(values.begin(), values.end(), 0.0) / values.size();
}

// Population deviation, summed about the mean so that equal values give
// exactly 0.
double Deviation(const std::vector<double> &values, double mean)
{
    if (values.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (double v : values) {
        sum += (v - mean) * (v - mean);
    }
    return std::sqrt(sum / values.size());
}

// Rounds half up: part 1 of whole 3 gives 333.8 and then 333. A whole of 0 or less gives 0.
int PerMille(double part, double whole)
{
    return whole > 0.0 ? static_cast<int>(part * 1000.0 / whole + 0.5) : 0;
}

} // namespace

// Visits lines first..last inclusive and skips lines without a map. For each line it passes the
// cover of every unmasked peak reading to f, in map order.
template <typename F>
void CCovermeterData::ForEachBarCover(int first, int last, F &&f) const
{
    for (int l = first; l <= last; ++l) {
        const TReadingMap *map = Line(l);
        if (!map) {
            continue;
        }
        for (const auto &[position, r] : *map) {
            if (r.barState == BarStatePeak && !(r.marks & MarkMasked)) {
                f(r.cover);
            }
        }
    }
}

// Every output is reset before any early return. A rejected selector, or a series with no values,
// therefore leaves zeros and a cut of 255.
bool CCovermeterData::ComputeStatistics(std::array<int, 256> &histogram, int &largestPerMille, int &largestMm,
                                        int limit, int &below, int &above, int &dbvCut, int selector)
{
    CleanVectorState();
    histogram.fill(0);
    largestPerMille = 0;
    largestMm = 0;
    below = 0;
    above = 0;
    dbvCut = 255;
    if (selector < -4) {
        return false;
    }
    const TLineSpan span = ResolveSelector(selector);
    std::vector<double> values;
    int topBinValues = 0;
    {
        // The shared store lock is taken before the map lock. Every function here uses this same
        // order.
        CSharedLockGuard lock(m_lock);
        std::lock_guard guard(m_mapLock);
        ForEachBarCover(span.first, span.last, [&](std::uint16_t cover) {
            // Readings without a value are counted in the top bin but stay out of values. Because
            // of this, n counts only real covers.
            if (!IsCoverValue(cover)) {
                ++histogram[NoValueBin];
                return;
            }
            // Covers of 254.5 mm and more round into the "no value" bin but
            // remain values.
            const int bin = CoverToMm(cover);
            ++histogram[bin];
            // Valid covers from 2545 to 2549 tenths round to bin 255. They are counted here so the
            // share loop can tell them apart from the no-value readings in that bin.
            topBinValues += bin == NoValueBin;
            values.push_back(cover / 10.0);
        });
    }
    // The histogram still holds the raw no-value count here, because the per-mille conversion is
    // skipped.
    if (values.empty()) {
        m_live.statMedian = m_live.statMean = m_live.statDeviation = 0.0;
        m_live.statSmallest = m_live.statLargest = 0;
        m_live.statCount = 0;
        return false;
    }
    const int n = static_cast<int>(values.size());
    const double mean = Mean(values);
    const double deviation = Deviation(values, mean);
    const double median = Median(values);

    // Only bins 0..254 are scanned, so firstBin and lastBin ignore the shared top bin.
    int firstBin = -1;
    int lastBin = -1;
    for (int i = 0; i < NoValueBin; ++i) {
        if (histogram[i]) {
            firstBin = firstBin < 0 ? i : firstBin;
            lastBin = i;
        }
    }
    // Values that all lie in the top bin leave no first or last bin.
    largestMm = std::max(lastBin, 0);
    int cut = 255;
    // The cut is 2.5 × median − 1.5 × smallest bin, clamped to 0..255. For example, median 30 and
    // first bin 20 give 75 − 30 = 45. Without m_dbvCut, or without any first bin, the cut stays at
    // 255 and nothing is excluded.
    if (firstBin >= 0 && m_dbvCut) {
        cut = std::clamp(static_cast<int>(2.5 * median - 1.5 * firstBin), 0, 255);
    }
    int belowSum = 0;
    int aboveSum = 0;
    int excluded = 0;
    // Of the top bin only its values take part in the shares.
    for (int i = 0; i <= NoValueBin; ++i) {
        const int h = i < NoValueBin ? histogram[i] : topBinValues;
        if (i > cut) {
            excluded += h;
        } else if (i < limit) {
            belowSum += h;
        } else if (i > limit) {
            aboveSum += h;
        }
    }
    // Every bin becomes per mille of n, the number of values. The top bin also holds the no-value
    // readings, so its entry can exceed 1000, and it is kept out of largestPerMille.
    for (int i = 0; i < 256; ++i) {
        histogram[i] = PerMille(histogram[i], n);
        if (i < NoValueBin) {
            largestPerMille = std::max(largestPerMille, histogram[i]);
        }
    }
    m_live.statMedian = median;
    // A mean outside the open range 0..255 is stored as 0, and its deviation is then stored as 0
    // too.
    m_live.statMean = mean > 0.0 && mean < 255.0 ? mean : 0.0;
    m_live.statDeviation = mean > 0.0 && mean < 255.0 ? deviation : 0.0;
    m_live.statSmallest = static_cast<std::uint8_t>(std::max(firstBin, 0));
    m_live.statLargest = static_cast<std::uint8_t>(std::max(lastBin, 0));
    m_live.statCount = n;
    // The shares are relative to the values within the cut. If every value is excluded, considered
    // is 0 and both shares come out as 0.
    const int considered = n - excluded;
    below = std::min(1000, PerMille(belowSum, considered));
    above = std::min(1000, PerMille(aboveSum, considered));
    dbvCut = cut;
    return true;
}

// Reports the results stored by the last ComputeStatistics call. No new computation is done.
void CCovermeterData::GetDbvResults(std::uint8_t *smallest, std::uint8_t *largest, double *median, double *mean,
                                    double *deviation, int *count) const
{
    SetOut(smallest, m_live.statSmallest);
    SetOut(largest, m_live.statLargest);
    SetOut(median, m_live.statMedian);
    SetOut(mean, m_live.statMean);
    SetOut(deviation, m_live.statDeviation);
    SetOut(count, m_live.statCount);
}

bool CCovermeterData::ComputeDbvStatistics(double &median, double &mean, double &deviation, double &percentBelow,
                                           double &quantile5, double &quantile10, int &count, int selector) const
{
    CleanVectorState();
    median = mean = deviation = percentBelow = quantile5 = quantile10 = 0.0;
    count = 0;
    // This depends on an earlier ComputeStatistics call. It reuses that call's median and smallest
    // bin to rebuild the cut, whether or not m_dbvCut is set.
    if (selector < -4 || m_live.statCount < MinDbvCount) {
        return false;
    }
    const double cut = 2.5 * m_live.statMedian - 1.5 * m_live.statSmallest;
    const TLineSpan span = ResolveSelector(selector);
    std::vector<double> values;
    {
        CSharedLockGuard lock(m_lock);
        std::lock_guard guard(m_mapLock);
        ForEachBarCover(span.first, span.last, [&](std::uint16_t cover) {
            // The integer cover/10 truncates before it is compared with the real-valued cut. With
            // a cut of 45.0, a cover of 459 tenths (45) is kept.
            if (IsCoverValue(cover) && cut >= cover / 10) {
                values.push_back(cover / 10.0);
            }
        });
    }
    // When the cut excludes every value, the call still succeeds, with zero results.
    if (values.empty()) {
        return true;
    }
    count = static_cast<int>(values.size());
    mean = Mean(values);
    deviation = Deviation(values, mean);
    median = Median(values);

    // Log-logistic distribution with scale alpha and shape beta.
    const double alpha = (median + mean) / 2.0;
    const double limit = m_settings.minLimit;
    // The tolerance is relative to alpha, with a floor of 1. A limit below alpha gives 0 %, a
    // limit equal to alpha gives 50 %, and a limit above it gives 100 %.
    if (deviation <= 1e-6 * std::max(alpha, 1.0)) {
        // All covers equal: the distribution is a step at alpha.
        quantile5 = quantile10 = alpha;
        percentBelow = limit < alpha ? 0.0 : (limit == alpha ? 50.0 : 100.0);
        return true;
    }
    // These are the quantiles alpha·(p/(1−p))^(1/beta) for p = 0.05 and 0.10. For example, alpha
    // 40 and deviation 8 give beta 9, a 5 % quantile of about 28.8 and a 10 % quantile of about
    // 31.3.
    const double beta = 1.8 * alpha / deviation;
    quantile5 = alpha / std::pow(19.0, 1.0 / beta);
    quantile10 = alpha / std::pow(9.0, 1.0 / beta);
    // 100 w / (w + 1) with w = (L / alpha)^beta, written so that a steep
    // distribution cannot overflow w.
    percentBelow = limit <= 0.0 ? 0.0 : 100.0 / (1.0 + std::exp(-beta * std::log(limit / alpha)));
    return true;
}

// Spacings are taken between consecutive unmasked peaks within one line and never across lines.
// They are scaled by m_scale, so positions 100 and 140 at a scale of 2.749 give 109.96.
bool CCovermeterData::ComputeLineStatistics(int &count, double &mean, double &median, double &deviation,
                                            double &smallest, double &largest, int selector) const
{
    CleanVectorState();
    count = 0;
    mean = median = deviation = smallest = largest = 0.0;
    const TLineSpan span = ResolveSelector(selector);
    std::vector<double> spacings;
    {
        CSharedLockGuard lock(m_lock);
        std::lock_guard guard(m_mapLock);
        for (int l = span.first; l <= span.last; ++l) {
            const TReadingMap *map = Line(l);
            if (!map) {
                continue;
            }
            bool haveBar = false;
            std::int32_t previous = 0;
            for (const auto &[position, r] : *map) {
                if (r.barState != BarStatePeak || (r.marks & MarkMasked)) {
                    continue;
                }
                if (haveBar) {
                    spacings.push_back((static_cast<double>(position) - previous) * m_scale.Scale());
                }
                haveBar = true;
                previous = position;
            }
        }
    }
    // Returns false when no line has two bars.
    if (spacings.empty()) {
        return false;
    }
    count = static_cast<int>(spacings.size());
    mean = Mean(spacings);
    deviation = Deviation(spacings, mean);
    smallest = *std::min_element(spacings.begin(), spacings.end());
    largest = *std::max_element(spacings.begin(), spacings.end());
    median = Median(spacings);
    return true;
}

// Both outputs are cleared before any check, so a failed call leaves them empty.
bool CCovermeterData::GetBarRecords(std::vector<std::uint8_t> *covers, std::vector<std::uint8_t> *diameters,
                                    int maxCount, int selector) const
{
    if (covers) {
        covers->clear();
    }
    if (diameters) {
        diameters->clear();
    }
    if ((!covers && !diameters) || maxCount <= 0) {
        return false;
    }
    // Selector −2 is accepted as it is. Any other selector must resolve to a line of 0 or more.
    if (selector != -2 && ResolveLine(selector) < 0) {
        return false;
    }
    const TLineSpan span = ResolveSelector(selector);
    int n = 0;
    CSharedLockGuard lock(m_lock);
    std::lock_guard guard(m_mapLock);
    // maxCount caps the records over all lines together, not per line.
    for (int l = span.first; l <= span.last && n < maxCount; ++l) {
        const TSnapshotMap *snaps = LineSnapshots(l);
        if (!snaps) {
            continue;
        }
        for (const auto &[position, record] : *snaps) {
            if (n >= maxCount) {
                break;
            }
            if (!IsCoverValue(record.cover)) {
                continue; // no signal: the record has no cover to show
            }
            if (covers) {
                // Covers are truncated to whole millimetres and capped at 255, unlike the rounding
                // that CoverToMm does.
                covers->push_back(static_cast<std::uint8_t>(std::min(record.cover / 10, 255)));
            }
            if (diameters) {
                // Diameters below 6 are reported as 0. Others are converted for the store's unit
                // system and clamped to one byte.
                const int d = record.diameter < 6 ? 0 : DiameterInUnits(record.diameter, m_settings.unitSystem);
                diameters->push_back(static_cast<std::uint8_t>(std::clamp(d, 0, 255)));
            }
            ++n;
        }
    }
    return n > 0;
}

bool CCovermeterData::ComputeSnapshotStatistics(int *count, int *smallest, int *largest, double *median, double *mean,
                                                double *deviation, std::array<int, 256> *histogram) const
{
    CleanVectorState();
    std::vector<std::uint8_t> covers;
    // Takes every snapshot record under selector −2, with no cap.
    GetBarRecords(&covers, nullptr, std::numeric_limits<int>::max(), -2);
    if (histogram) {
        histogram->fill(0);
        for (std::uint8_t c : covers) {
            ++(*histogram)[c];
        }
    }
    std::vector<double> values(covers.begin(), covers.end());
    // The smallest cover ignores zeros. It stays 255 when there are no records or all of them are
    // 0.
    int small = 255;
    for (std::uint8_t c : covers) {
        if (c > 0) {
            small = std::min<int>(small, c);
        }
    }
    const double m = Mean(values);
    if (count) {
        *count = static_cast<int>(covers.size());
    }
    SetOut(smallest, small);
    if (largest) {
        *largest = covers.empty() ? 0 : *std::max_element(covers.begin(), covers.end());
    }
    SetOut(mean, m);
    if (deviation) {
        *deviation = Deviation(values, m);
    }
    if (median) {
        *median = Median(values);
    }
    return !covers.empty();
}

// The cached result is reused for the same selector and generation for up to 1000 ms. Setting
// force recomputes it anyway.
void CCovermeterData::CountReadings(int *count, int *percentage, int selector, bool force)
{
    const auto now = std::chrono::steady_clock::now();
    TCountCache &cache = m_countCache;
    const bool fresh = cache.selector == selector && cache.generation == m_generation &&
                       now - cache.time < std::chrono::milliseconds(1000);
    if (force || !fresh) {
        cache.selector = selector;
        cache.generation = m_generation;
        cache.time = now;
        cache.count = 0;
        cache.percentage = 0;
        // An unresolvable selector still refreshes the cache, leaving zeros in it.
        if (selector == -2 || ResolveLine(selector) >= 0) {
            const TLineSpan span = ResolveSelector(selector);
            int bars = 0;
            int readings = 0;
            int score = 0;
            bool pairOpen = false;
            CSharedLockGuard lock(m_lock);
            std::lock_guard guard(m_mapLock);
            for (int l = span.first; l <= span.last; ++l) {
                const TReadingMap *map = Line(l);
                if (!map) {
                    continue;
                }
                for (const auto &[position, r] : *map) {
                    ++readings;
                    // Masked peaks are counted too, unlike in the statistics above.
                    bars += r.barState == BarStatePeak;
                    if (r.marks & MarkNotLive) {
                        // Consecutive not-live readings score 1 and 5 in turn, so a run of four
                        // gives 12. Any other reading closes the pair. The pair state carries
                        // across lines.
                        score += pairOpen ? 5 : 1;
                        pairOpen = !pairOpen;
                    } else {
                        pairOpen = false;
                    }
                }
            }
            cache.count = bars;
            // The result is 0 for 20 readings or fewer. The 64-bit product keeps score × 100 from
            // overflowing, and the result is capped at 100. For example, a score of 12 over 100
            // readings gives 12.
            cache.percentage =
                readings <= 20 ? 0
                               : static_cast<int>(std::min<std::int64_t>(100, std::int64_t{score} * 100 / readings));
        }
    }
    SetOut(count, cache.count);
    SetOut(percentage, cache.percentage);
}

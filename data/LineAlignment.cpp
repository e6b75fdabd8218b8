// Line alignment: consecutive scan lines start at slightly different places
// on the surface; the offset of each line is found by cross-correlating its
// signal with the lines before it, so that bars can be matched across lines.

#include "data/LineAlignment.h"

#include "data/CovermeterData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int SampleCount = 300;
constexpr int MinSamples = 150;
constexpr int MaxLag = 25;
constexpr std::size_t MinReadings = 153; // lines of this many readings or fewer are not aligned
constexpr int SkippedReadings = 3;
constexpr int AlignRounds = 10;
constexpr std::size_t MinReadingsForNext = 10;

using TSamples = std::array<double, SampleCount>;

// Sums of a window about its first sample. The sums are taken about that
// sample rather than about zero: the samples sit on a floor far above their
// spread, and sums about zero would lose the spread to rounding; a constant
// window still gives exactly 0.
struct TWindowSums
{
    double first = 0.0;
    double sum = 0.0;
    double squares = 0.0;
};

TWindowSums Sums(const double *a, int w)
{
    TWindowSums s{a[0]};
    for (int k = 0; k < w; ++k) {
        const double d = a[k] - s.first;
        s.sum += d;
        s.squares += d * d;
    }
    return s;
}

// Pearson correlations of a window of w samples with the windows of w
// samples that start at b[0], b[1], ... b[Lags - 1], in one pass; the first
// window's sums are the same for every lag. The lags are summed side by
// side, each in the same order as alone, so that the sums of one lag do not
// wait on each other.
template <int Lags>
void Correlations(const double *a, const TWindowSums &as, const double *b, int w, double *out)
{
    std::array<double, Lags> b0{};
    std::array<double, Lags> sb{};
    std::array<double, Lags> sab{};
    std::array<double, Lags> sbb{};
    for (int j = 0; j < Lags; ++j) {
        b0[j] = b[j];
    }
    for (int k = 0; k < w; ++k) {
        const double da = a[k] - as.first;
        for (int j = 0; j < Lags; ++j) {
            const double db = b[j + k] - b0[j];
            sb[j] += db;
            sab[j] += da * db;
            sbb[j] += db * db;
        }
    }
    const double aa = as.squares - as.sum * as.sum / w;
    for (int j = 0; j < Lags; ++j) {
        const double ab = sab[j] - as.sum * sb[j] / w;
        const double bb = sbb[j] - sb[j] * sb[j] / w;
        const double product = aa * bb;
        out[j] = product > 0.0 ? ab / std::sqrt(product) : 0.0;
    }
}

// The correlations at lags 0..count - 1 of b against a.
void CorrelationRun(const double *a, const TWindowSums &as, const double *b, int w, int count, double *out)
{
    constexpr int Group = 4;
    int j = 0;
    for (; j + Group <= count; j += Group) {
        Correlations<Group>(a, as, b + j, w, out + j);
    }
    for (; j < count; ++j) {
        Correlations<1>(a, as, b + j, w, out + j);
    }
}

// Sample k is 100 x the mean signal at position t + k; a position without a
// reading repeats the sample before it. Returns the number of samples.
int FillSamples(const TReadingMap &map, TReadingMap::const_iterator it, std::int64_t t, TSamples &samples)
{
    int filled = 0;
    double last = 0.0;
    for (; it != map.end(); ++it) {
        const std::int64_t k = it->first - t;
        if (k >= SampleCount) {
            break;
        }
        while (filled < k) {
            samples[filled++] = last;
        }
        last = 100.0 * it->second.MeanSignal();
        samples[filled++] = last;
    }
    return filled;
}

std::int32_t ClampOffset(std::int64_t v)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

} // namespace

int FindBestLag(std::span<const double> first, std::span<const double> second, int length, int maxLag)
{
    const int n = static_cast<int>(
        std::min<std::size_t>({static_cast<std::size_t>(std::max(length, 0)), first.size(), second.size()}));
    const int m = std::max(maxLag, 0);
    const int w = n - m;
    if (w < 2) {
        return 0;
    }
    double best = -std::numeric_limits<double>::infinity();
    int lag = 0;
    // Lag j >= 0 compares the head of the first with the second from j on;
    // lag -j the first's tail with the second from m - j on. The order of
    // the comparisons, and so the lag a tie goes to, is that of the lags.
    std::vector<double> forward(static_cast<std::size_t>(m) + 1);
    const TWindowSums head = Sums(first.data(), w);
    CorrelationRun(first.data(), head, second.data(), w, m + 1, forward.data());
    for (int j = 0; j <= m; ++j) {
        if (forward[static_cast<std::size_t>(j)] > best) {
            best = forward[static_cast<std::size_t>(j)];
            lag = j;
        }
    }
    if (m > 0) {
        // Lags -m .. -1 start at second[0] .. second[m - 1].
        std::vector<double> backward(static_cast<std::size_t>(m));
        const TWindowSums tail = Sums(first.data() + m, w);
        CorrelationRun(first.data() + m, tail, second.data(), w, m, backward.data());
        for (int j = -1; j >= -m; --j) {
            const double c = backward[static_cast<std::size_t>(m + j)];
            if (c > best) {
                best = c;
                lag = j;
            }
        }
    }
    return lag;
}

bool CCovermeterData::SetCurrentLine(int line, bool yAxis, bool force, bool lock)
{
    Touch();
    if (line < 0 || line >= 128) {
        line = 0;
    }
    const int limit = yAxis ? CoverLineCount : CoverXLineCount;
    bool clamped = false;
    if (line >= limit) {
        line = limit - 1;
        clamped = true;
    }
    if (lock) {
        m_lock.LockShared();
    }
    const int current = m_currentLine;
    if (!force && line == current + 1 && !(yAxis && line == CoverXLineCount)) {
        const TReadingMap *map = Line(current);
        if (!map || map->size() < MinReadingsForNext) {
            if (lock) {
                m_lock.UnlockShared();
            }
            return false;
        }
    }
    AlignLine(current);
    if (line == current + 1) {
        m_previousLive = m_live;
    } else {
        m_previousLive = TCoverLiveState{};
    }
    m_currentLine = line;
    if (lock) {
        m_lock.UnlockShared();
    }
    return clamped;
}

void CCovermeterData::AlignAllLines()
{
    Touch();
    if (!m_settings.alignRebars) {
        return;
    }
    CSharedLockGuard lock(m_lock);
    const int saved = m_currentLine;
    for (int l = 1; l < CoverLineCount; ++l) {
        if (const TReadingMap *map = Line(l); map && !map->empty()) {
            m_currentLine = l;
            AlignLine(l);
        }
    }
    m_currentLine = saved;
}

void CCovermeterData::AlignLine(int c)
{
    if (!m_settings.alignRebars || c <= 0 || c >= CoverLineCount || c == CoverXLineCount) {
        return;
    }
    std::lock_guard guard(m_mapLock);
    const TReadingMap *previous = Line(c - 1);
    const TReadingMap *current = Line(c);
    if (!previous || !current || previous->size() <= MinReadings || current->size() <= MinReadings) {
        return;
    }
    const TReadingMap *third = nullptr;
    if (c >= 2 && c != CoverXLineCount + 1) {
        third = Line(c - 2);
        if (third && third->size() <= MinReadings) {
            third = nullptr;
        }
    }

    struct TCursor
    {
        const TReadingMap *map;
        TReadingMap::const_iterator it;
    };
    std::array<TCursor, 3> cursors{{{previous, previous->begin()}, {current, current->begin()}, {third, {}}}};
    const int used = third ? 3 : 2;
    if (third) {
        cursors[2].it = third->begin();
    }
    std::int64_t t = std::numeric_limits<std::int64_t>::min();
    for (int i = 0; i < used; ++i) {
        std::advance(cursors[i].it, SkippedReadings);
        t = std::max<std::int64_t>(t, cursors[i].it->first);
    }
    bool aligned = false;
    for (int round = 0; round < AlignRounds && !aligned; ++round) {
        aligned = true;
        std::int64_t reached = t;
        for (int i = 0; i < used; ++i) {
            TCursor &cur = cursors[i];
            while (cur.it != cur.map->end() && cur.it->first < t) {
                ++cur.it;
            }
            if (cur.it == cur.map->end()) {
                return;
            }
            aligned = aligned && cur.it->first == t;
            reached = std::max<std::int64_t>(reached, cur.it->first);
        }
        t = reached;
    }
    if (!aligned) {
        return;
    }

    std::array<TSamples, 3> samples{};
    std::array<int, 3> counts{};
    for (int i = 0; i < used; ++i) {
        counts[i] = FillSamples(*cursors[i].map, cursors[i].it, t, samples[i]);
    }
    std::int32_t &offset = m_summaries[c].offset;
    if (counts[0] >= MinSamples && counts[1] >= MinSamples) {
        const int lag = FindBestLag(samples[0], samples[1], std::min(counts[0], counts[1]), MaxLag);
        offset = ClampOffset(static_cast<std::int64_t>(m_summaries[c - 1].offset) + lag);
    }
    if (third && counts[2] >= MinSamples) {
        // The run of the current line may be shorter than the third line's;
        // only samples both lines have are compared.
        const int lag = FindBestLag(samples[2], samples[1], std::min(counts[2], counts[1]), MaxLag);
        const std::int64_t d = static_cast<std::int64_t>(lag) + m_summaries[c - 2].offset + offset;
        offset = ClampOffset(std::llround(static_cast<double>(d) / 2.0));
    }
}

// Line alignment: consecutive scan lines start at slightly different places
// on the surface; the offset of each line is found by cross-correlating its
// signal with the lines before it, so that bars can be matched across lines.

#include "data/LineAlignment.h"

#include "data/CovermeterData.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// Pearson correlation of two windows of w samples in one pass over the
// second; the first window's sums are the same for every lag.
double Correlation(const double *a, const TWindowSums &as, const double *b, int w)
{
    const double b0 = b[0];
    double sb = 0.0;
    double sab = 0.0;
    double sbb = 0.0;
    for (int k = 0; k < w; ++k) {
        const double db = b[k] - b0;
        sb += db;
        sab += (a[k] - as.first) * db;
        sbb += db * db;
    }
    const double ab = sab - as.sum * sb / w;
    const double aa = as.squares - as.sum * as.sum / w;
    const double bb = sbb - sb * sb / w;
    const double product = aa * bb;
    return product > 0.0 ? ab / std::sqrt(product) : 0.0;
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
    const int n = static_cast<int>(std::min<std::size_t>({static_cast<std::size_t>(std::max(length, 0)),
                                                           first.size(), second.size()}));
    const int m = std::max(maxLag, 0);
    const int w = n - m;
    if (w < 2) {
        return 0;
    }
    double best = -std::numeric_limits<double>::infinity();
    int lag = 0;
    const TWindowSums head = Sums(first.data(), w);
    for (int j = 0; j <= m; ++j) {
        const double c = Correlation(first.data(), head, second.data() + j, w);
        if (c > best) {
            best = c;
            lag = j;
        }
    }
    const TWindowSums tail = Sums(first.data() + m, w);
    for (int j = -1; j >= -m; --j) {
        const double c = Correlation(first.data() + m, tail, second.data() + m + j, w);
        if (c > best) {
            best = c;
            lag = j;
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

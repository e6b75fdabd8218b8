// Line alignment: consecutive scan lines start at slightly different places
// on the surface; the offset of each line is found by cross-correlating its
// signal with the lines before it, so that bars can be matched across lines.

#include "data/LineAlignment.h"

#include "data/CovermeterData.h"
#include "platform/VectorState.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <type_traits>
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

// Lags side by side, as the lanes of one vector: each lane is summed in
// the order a lag alone would be, with the same operations, so the lanes
// give bit for bit what lag-by-lag loops give.
using TLanes = double __attribute__((vector_size(4 * sizeof(double))));
constexpr int LaneCount = 4;

// (Through a reference: a vector wider than the baseline's registers is
// passed by value differently when the target has AVX.)
template <typename V>
void LoadLanes(V &v, const double *p)
{
    if constexpr (std::is_same_v<V, double>) {
        v = *p;
    } else {
        std::memcpy(&v, p, sizeof v);
    }
}

template <typename V>
double Lane(const V &v, int lane)
{
    if constexpr (std::is_same_v<V, double>) {
        return v;
    } else {
        return v[lane];
    }
}

// The Pearson correlation from the sums of a window (as) and of a lag's
// window of b about its first sample (sb, sbb) and their cross sum sab.
double Pearson(const TWindowSums &as, double sab, double sb, double sbb, int w)
{
    const double aa = as.squares - as.sum * as.sum / w;
    const double ab = sab - as.sum * sb / w;
    const double bb = sbb - sb * sb / w;
    const double product = aa * bb;
    return product > 0.0 ? ab / std::sqrt(product) : 0.0;
}

// One window of the first run: its samples less its first one, and its sums.
struct TFirstWindow
{
    std::vector<double> less;
    TWindowSums sums;
};

TFirstWindow FirstWindow(const double *a, int w)
{
    TFirstWindow f{std::vector<double>(static_cast<std::size_t>(w)), Sums(a, w)};
    for (int k = 0; k < w; ++k) {
        f.less[static_cast<std::size_t>(k)] = a[k] - f.sums.first;
    }
    return f;
}

// The correlations of A windows of w samples with the windows of w samples
// of b that start at b[j] .. b[j + lanes - 1]: the sums of b's windows are
// the same for every first window, and are summed once for all of them.
template <typename V, std::size_t A>
void CorrelateLanes(const std::array<const TFirstWindow *, A> &firsts, const double *b, int w, int j,
                    const std::array<double *, A> &out)
{
    std::array<const double *, A> less{};
    for (std::size_t i = 0; i < A; ++i) {
        less[i] = firsts[i]->less.data();
    }
    V b0;
    LoadLanes(b0, b + j);
    V sb{};
    V sbb{};
    std::array<V, A> sab{};
    for (int k = 0; k < w; ++k) {
        V db;
        LoadLanes(db, b + j + k);
        db -= b0;
        sb += db;
        for (std::size_t i = 0; i < A; ++i) {
            sab[i] += less[i][k] * db;
        }
        sbb += db * db;
    }
    constexpr int lanes = std::is_same_v<V, double> ? 1 : LaneCount;
    for (int lane = 0; lane < lanes; ++lane) {
        for (std::size_t i = 0; i < A; ++i) {
            out[i][j + lane] = Pearson(firsts[i]->sums, Lane(sab[i], lane), Lane(sb, lane), Lane(sbb, lane), w);
        }
    }
}

// The correlations at lags 0..count - 1 of b against each first window:
// out[i][lag].
template <std::size_t A>
void CorrelationRun(const std::array<const TFirstWindow *, A> &firsts, const double *b, int w, int count,
                    const std::array<double *, A> &out)
{
    int j = 0;
    for (; j + LaneCount <= count; j += LaneCount) {
        CorrelateLanes<TLanes>(firsts, b, w, j, out);
    }
    for (; j < count; ++j) {
        CorrelateLanes<double>(firsts, b, w, j, out);
    }
}

// A run of the first line against the run of the second at lags
// -maxLag..maxLag.
struct TLagQuestion
{
    std::span<const double> first;
    int length;
};

// The best lag of each question against the same second run. Questions of
// the same window length share the sums of the second run's windows.
template <std::size_t N>
std::array<int, N> FindBestLags(const std::array<TLagQuestion, N> &questions, std::span<const double> second,
                                int maxLag)
{
    std::array<int, N> lags{};
    const int m = std::max(maxLag, 0);
    std::array<int, N> widths{};
    for (std::size_t q = 0; q < N; ++q) {
        const int n = static_cast<int>(std::min<std::size_t>(
            {static_cast<std::size_t>(std::max(questions[q].length, 0)), questions[q].first.size(), second.size()}));
        widths[q] = n - m;
    }
    if constexpr (N > 1) {
        if (std::adjacent_find(widths.begin(), widths.end(), std::not_equal_to<>()) != widths.end()) {
            for (std::size_t q = 0; q < N; ++q) {
                lags[q] = FindBestLags<1>({questions[q]}, second, maxLag)[0];
            }
            return lags;
        }
    }
    const int w = widths[0];
    if (w < 2) {
        return lags;
    }
    // Lag j >= 0 compares the head of the first with the second from j on;
    // lag -j the first's tail with the second from m - j on, so that lags
    // -m .. -1 start at second[0] .. second[m - 1]. Both use the windows of
    // the second that start at 0..m (the tail's last one is not needed).
    std::vector<TFirstWindow> windows(2 * N);
    std::array<const TFirstWindow *, 2 * N> firsts{};
    std::vector<double> results(2 * N * static_cast<std::size_t>(m + 1));
    std::array<double *, 2 * N> out{};
    for (std::size_t q = 0; q < N; ++q) {
        windows[2 * q] = FirstWindow(questions[q].first.data(), w);
        windows[2 * q + 1] = FirstWindow(questions[q].first.data() + m, w);
    }
    for (std::size_t i = 0; i < 2 * N; ++i) {
        firsts[i] = &windows[i];
        out[i] = results.data() + i * static_cast<std::size_t>(m + 1);
    }
    CorrelationRun(firsts, second.data(), w, m + 1, out);
    for (std::size_t q = 0; q < N; ++q) {
        // The order of the comparisons, and so the lag a tie goes to, is
        // that of the lags.
        const double *forward = out[2 * q];
        const double *backward = out[2 * q + 1];
        double best = -std::numeric_limits<double>::infinity();
        int lag = 0;
        for (int j = 0; j <= m; ++j) {
            if (forward[j] > best) {
                best = forward[j];
                lag = j;
            }
        }
        for (int j = -1; j >= -m; --j) {
            const double c = backward[m + j];
            if (c > best) {
                best = c;
                lag = j;
            }
        }
        lags[q] = lag;
    }
    return lags;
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
    return FindBestLags<1>({TLagQuestion{first, length}}, second, maxLag)[0];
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
    CleanVectorState();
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
    CleanVectorState();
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
    // The run of the current line may be shorter than the other lines';
    // only samples both lines have are compared.
    const bool withPrevious = counts[0] >= MinSamples && counts[1] >= MinSamples;
    const bool withThird = third && counts[2] >= MinSamples;
    const TLagQuestion previousQuestion{samples[0], std::min(counts[0], counts[1])};
    const TLagQuestion thirdQuestion{samples[2], std::min(counts[2], counts[1])};
    std::array<int, 2> lags{};
    if (withPrevious && withThird) {
        lags = FindBestLags<2>({previousQuestion, thirdQuestion}, samples[1], MaxLag);
    } else if (withPrevious) {
        lags[0] = FindBestLags<1>({previousQuestion}, samples[1], MaxLag)[0];
    } else if (withThird) {
        lags[1] = FindBestLags<1>({thirdQuestion}, samples[1], MaxLag)[0];
    }
    std::int32_t &offset = m_summaries[c].offset;
    if (withPrevious) {
        offset = ClampOffset(static_cast<std::int64_t>(m_summaries[c - 1].offset) + lags[0]);
    }
    if (withThird) {
        const std::int64_t d = static_cast<std::int64_t>(lags[1]) + m_summaries[c - 2].offset + offset;
        offset = ClampOffset(std::llround(static_cast<double>(d) / 2.0));
    }
}

/*
 * Tests FindBestLag, the lag search that aligns one signal with another, and how CCovermeterData
 * uses it for line offsets. Synthetic signals feed FindBestLag: pseudo-random ones, periodic bars
 * on a floor, flats and steps. A reference that computes the correlation for each lag straight
 * from its definition must pick the same lag. The store tests fill lines with bumps shifted from
 * line to line and check that a line is aligned when it is left. They also check that switching
 * alignment on fills offsets from the first line of each axis and off clears them, that short
 * lines stay unaligned, and how the current line is clamped. A rainbow palette test closes the
 * file.
 */
#include "CoverTestSupport.h"

#include "data/LineAlignment.h"
#include "data/RainbowPalette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace CoverTest;

namespace {

// An irregular signal, so that only one lag matches.
std::vector<double> Irregular(int n, int seed)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    unsigned state = static_cast<unsigned>(seed);
    for (double &x : v) {
        // A linear congruential step; bits 16 and above, modulo 1000 and divided by 10, give
        // values from 0.0 to 99.9.
        state = state * 1103515245u + 12345u;
        x = (state >> 16) % 1000 / 10.0;
    }
    return v;
}

std::vector<double> Shifted(const std::vector<double> &f, int lag)
{
    // second[k + lag] = first[k]
    std::vector<double> s = Irregular(static_cast<int>(f.size()), 99);
    for (int k = 0; k < static_cast<int>(f.size()); ++k) {
        if (k + lag >= 0 && k + lag < static_cast<int>(f.size())) {
            s[static_cast<std::size_t>(k + lag)] = f[static_cast<std::size_t>(k)];
        }
    }
    return s;
}

} // namespace

TEST(LineAlignment, FindBestLagFindsTheShift)
{
    const std::vector<double> f = Irregular(200, 1);
    // n is 200 readings and the lag is searched from -25 to 25.
    EXPECT_EQ(FindBestLag(f, Shifted(f, 7), 200, 25), 7);
    EXPECT_EQ(FindBestLag(f, Shifted(f, -5), 200, 25), -5);
    EXPECT_EQ(FindBestLag(f, f, 200, 25), 0);
    const std::vector<double> flat(200, 3.0);
    EXPECT_EQ(FindBestLag(flat, flat, 200, 25), 0); // no variance: no preference
    EXPECT_EQ(FindBestLag(f, f, 20, 25), 0);        // too short to compare
}

namespace {

// The correlation as written down: means first, then the sums about them.
double ReferenceCorrelation(const double *a, const double *b, int w)
{
    double meanA = 0.0;
    double meanB = 0.0;
    for (int k = 0; k < w; ++k) {
        meanA += a[k];
        meanB += b[k];
    }
    meanA /= w;
    meanB /= w;
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (int k = 0; k < w; ++k) {
        ab += (a[k] - meanA) * (b[k] - meanB);
        aa += (a[k] - meanA) * (a[k] - meanA);
        bb += (b[k] - meanB) * (b[k] - meanB);
    }
    const double d = std::sqrt(aa * bb);
    // A window with no variance in either signal scores 0.
    return d > 0.0 ? ab / d : 0.0;
}

int ReferenceLag(const std::vector<double> &f, const std::vector<double> &s, int n, int m)
{
    // The window is n - m readings; for n 300 and m 25 it is 275, so every shifted window stays
    // inside n.
    const int w = n - m;
    double best = -std::numeric_limits<double>::infinity();
    int lag = 0;
    // For lag j from 0 up, f's window starts at 0 and s's at j; for negative j, f starts at m and
    // s at m + j, which is at least 0 for j down to -m.
    for (int j = 0; j <= m; ++j) {
        // Only a strictly larger correlation wins, so a tie keeps the lag met first: 0 before
        // positive lags, positive before negative.
        if (const double c = ReferenceCorrelation(f.data(), s.data() + j, w); c > best) {
            best = c;
            lag = j;
        }
    }
    for (int j = -1; j >= -m; --j) {
        if (const double c = ReferenceCorrelation(f.data() + m, s.data() + m + j, w); c > best) {
            best = c;
            lag = j;
        }
    }
    return lag;
}

// 100 x mean signals as the alignment samples them: bars on a floor.
std::vector<double> Bars(int n, int period, int phase, double floor, double noise, unsigned seed)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        // d is the distance in [-period/2, period/2) from the nearest bar centre; the double
        // modulo keeps it non-negative for negative phases, so with period 20 and phase 0, k 10
        // gives d 0 and the bar's peak.
        const int d = ((k + phase) % period + period) % period - period / 2;
        seed = seed * 1103515245u + 12345u;
        v[static_cast<std::size_t>(k)] =
            100.0 * (floor + 4.8 * std::exp(-d * d / 18.0) + noise * ((seed >> 16) % 1000) / 1000.0);
    }
    return v;
}

} // namespace

TEST(LineAlignment, FindBestLagAgreesWithTheCorrelationAsWrittenDown)
{
    // Periodic bars (neighbouring periods compete), a high floor, noise,
    // flats and steps, at the lengths the alignment uses.
    std::vector<std::pair<std::vector<double>, std::vector<double>>> pairs;
    for (int shift = -30; shift <= 30; shift += 3) {
        for (const int period : {20, 55, 60}) {
            // Per shift and period: clean bars on a low floor, bars on a floor of 50 with a little
            // noise, and noisy bars of phase 5.
            pairs.emplace_back(Bars(300, period, 0, 0.2, 0.0, 1), Bars(300, period, shift, 0.2, 0.0, 2));
            pairs.emplace_back(Bars(300, period, 0, 50.0, 0.01, 3), Bars(300, period, shift, 50.0, 0.01, 4));
            pairs.emplace_back(Bars(300, period, 5, 0.15, 0.3, 5), Bars(300, period, shift, 0.15, 0.3, 6));
        }
    }
    std::vector<double> step(300, 20.0);
    std::fill(step.begin() + 150, step.end(), 500.0);
    // The flat half of this pair has no variance, so every lag scores 0 and both searches must
    // keep lag 0.
    pairs.emplace_back(step, std::vector<double>(300, 20.0));
    pairs.emplace_back(step, step);
    pairs.emplace_back(Irregular(300, 7), Irregular(300, 8));
    for (const auto &[f, s] : pairs) {
        // 151 gives an odd window length, and 300 the full length.
        for (const int n : {150, 151, 275, 300}) {
            EXPECT_EQ(FindBestLag(f, s, n, 25), ReferenceLag(f, s, n, 25)) << n;
        }
    }
}

namespace {

// Lines of 300 readings over the same bars, each shifted by `shift` counts
// against the line before.
void FillShiftedLines(CCovermeterData &store, int firstLine, int lines, int shift)
{
    for (int i = 0; i < lines; ++i) {
        const int s = i * shift;
        FillLine(store, firstLine + i, BumpSignals(300, {40 + s, 95 + s, 170 + s, 230 + s}, 4.0));
    }
}

} // namespace

TEST(LineAlignment, CurrentLineChangesAlignTheLineLeft)
{
    CCovermeterData store;
    FillShiftedLines(store, 0, 3, 6);
    EXPECT_FALSE(store.SetCurrentLine(1, false, false, true));
    EXPECT_EQ(store.GetLineOffset(1), 0); // aligned only when left
    store.LiveState().largestCover = 77;
    EXPECT_FALSE(store.SetCurrentLine(2, false, false, true));
    EXPECT_EQ(store.GetLineOffset(1), 6);
    EXPECT_EQ(store.PreviousLineState().largestCover, 77);
    EXPECT_FALSE(store.SetCurrentLine(0, false, false, true));
    // Line 2 against line 1 (6) and against line 0 (12): (12 + 0 + 12) / 2.
    EXPECT_EQ(store.GetLineOffset(2), 12);
    EXPECT_EQ(store.PreviousLineState(), TCoverLiveState{});
    EXPECT_EQ(store.GetCurrentLine(), 0);
}

TEST(LineAlignment, AlignmentOnAndOffFillsAndClearsTheOffsets)
{
    CCovermeterData store;
    FillShiftedLines(store, 0, 3, 6);
    FillShiftedLines(store, 62, 2, -4);
    store.SetLineAlignment(false);
    // Offsets of 99 set by hand on all 124 lines, with alignment off.
    for (int l = 0; l < 124; ++l) {
        store.LineSummary(l)->offset = 99;
    }
    store.SetLineAlignment(false); // no change: nothing happens
    EXPECT_EQ(store.GetLineOffset(5), 99);
    store.SetLineAlignment(true);
    // Line 0 and line 62 start their axes and keep their offsets; the others
    // follow the lines before them.
    EXPECT_EQ(store.GetLineOffset(0), 99);
    EXPECT_EQ(store.GetLineOffset(1), 99 + 6);
    EXPECT_EQ(store.GetLineOffset(2), 99 + 12);
    EXPECT_EQ(store.GetLineOffset(62), 99);
    EXPECT_EQ(store.GetLineOffset(63), 99 - 4);
    EXPECT_EQ(store.GetCurrentLine(), 0);
    // Switching off sets all offsets back to 0, those set by hand included.
    store.SetLineAlignment(false);
    for (int l = 0; l < 124; ++l) {
        EXPECT_EQ(store.GetLineOffset(l), 0) << l;
    }
}

TEST(LineAlignment, ShortLinesAreNotAligned)
{
    CCovermeterData store;
    // Lines of 153 readings with bumps 6 apart still get no offset.
    FillLine(store, 0, BumpSignals(153, {40, 100}));
    FillLine(store, 1, BumpSignals(153, {46, 106}));
    store.SetLineAlignment(false);
    store.SetLineAlignment(true);
    EXPECT_EQ(store.GetLineOffset(1), 0);
}

TEST(LineAlignment, CurrentLineClampingAndTheTenReadingRule)
{
    CCovermeterData store;
    EXPECT_TRUE(store.SetCurrentLine(70, false, false, false));
    EXPECT_EQ(store.GetCurrentLine(), 61);
    EXPECT_FALSE(store.SetCurrentLine(70, true, false, false));
    EXPECT_EQ(store.GetCurrentLine(), 70);
    EXPECT_FALSE(store.SetCurrentLine(200, true, false, false)); // 128 and above: line 0
    EXPECT_EQ(store.GetCurrentLine(), 0);

    FillLine(store, 0, std::vector<float>(9, 1.0f));
    EXPECT_FALSE(store.SetCurrentLine(1, false, false, false));
    EXPECT_EQ(store.GetCurrentLine(), 0);
    store.SetCurrentLine(1, false, true, false);
    EXPECT_EQ(store.GetCurrentLine(), 1);
    // The step from the last X line to the first Y line is not "the next line".
    store.SetCurrentLineIndex(61);
    store.SetCurrentLine(62, true, false, false);
    EXPECT_EQ(store.GetCurrentLine(), 62);
}

TEST(RainbowPalette, EndsAndBands)
{
    // Red in the low byte, then green, then blue.
    auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | g << 8 | b << 16; };
    // With true the first entry is white; with false it is rgb(0, 0, 15), and a size of 0 gives an
    // empty palette.
    const std::vector<std::uint32_t> p = MakeRainbowPalette(8, true);
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[0], rgb(255, 255, 255));
    EXPECT_EQ(p[1], rgb(25, 0, 135));    // d 0.125
    EXPECT_EQ(p[3], rgb(0, 127, 255));   // d 0.375
    EXPECT_EQ(p[5], rgb(127, 255, 127)); // d 0.625
    EXPECT_EQ(p[7], rgb(255, 135, 0));   // d 0.875
    EXPECT_EQ(MakeRainbowPalette(8, false)[0], rgb(0, 0, 15));
    EXPECT_TRUE(MakeRainbowPalette(0, false).empty());
}

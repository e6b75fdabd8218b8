#include "CoverTestSupport.h"

#include "data/LineAlignment.h"
#include "data/RainbowPalette.h"

#include <gtest/gtest.h>

using namespace CoverTest;

namespace {

// An irregular signal, so that only one lag matches.
std::vector<double> Irregular(int n, int seed)
{
    std::vector<double> v(static_cast<std::size_t>(n));
    unsigned state = static_cast<unsigned>(seed);
    for (double &x : v) {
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
    EXPECT_EQ(FindBestLag(f, Shifted(f, 7), 200, 25), 7);
    EXPECT_EQ(FindBestLag(f, Shifted(f, -5), 200, 25), -5);
    EXPECT_EQ(FindBestLag(f, f, 200, 25), 0);
    const std::vector<double> flat(200, 3.0);
    EXPECT_EQ(FindBestLag(flat, flat, 200, 25), 0); // no variance: no preference
    EXPECT_EQ(FindBestLag(f, f, 20, 25), 0);        // too short to compare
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
    store.SetLineAlignment(false);
    for (int l = 0; l < 124; ++l) {
        EXPECT_EQ(store.GetLineOffset(l), 0) << l;
    }
}

TEST(LineAlignment, ShortLinesAreNotAligned)
{
    CCovermeterData store;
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
    auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | g << 8 | b << 16; };
    const std::vector<std::uint32_t> p = MakeRainbowPalette(8, true);
    ASSERT_EQ(p.size(), 8u);
    EXPECT_EQ(p[0], rgb(255, 255, 255));
    EXPECT_EQ(p[1], rgb(25, 0, 135));   // d 0.125
    EXPECT_EQ(p[3], rgb(0, 127, 255));  // d 0.375
    EXPECT_EQ(p[5], rgb(127, 255, 127)); // d 0.625
    EXPECT_EQ(p[7], rgb(255, 135, 0));  // d 0.875
    EXPECT_EQ(MakeRainbowPalette(8, false)[0], rgb(0, 0, 15));
    EXPECT_TRUE(MakeRainbowPalette(0, false).empty());
}

/*
 * Checks how the corrosion store turns readings into a summary, a histogram of class shares in
 * parts per million, and the shares below and above a threshold class. The fixture owns one store
 * along with the output arrays and counters. Add feeds one reading per call, and Compute then runs
 * the statistics over all lines or over the current line. Other tests cover the class width
 * fallback, the reset when nothing is counted, and which reading type predominates.
 */
#include "data/CorrosionData.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

class CorrosionStats : public ::testing::Test
{
protected:
    CCorrosionData store{{}, {}, {}, {}, {}, {}};
    std::array<uint32_t, CCorrosionData::HistogramClasses> classes{};
    uint32_t largest = 0;
    uint32_t below = 0;
    uint32_t above = 0;

    // ASSERT_TRUE inside this void helper ends only the helper when it fails, so the calling test
    // goes on with one reading fewer.
    void Add(int line, int position, int potential, uint16_t flags = 0, uint8_t status = 0, int alternate = 0)
    {
        auto r = std::make_unique<TCorrosionReading>();
        r->potential = potential;
        r->flags = flags;
        r->status = status;
        r->alternatePotential = alternate;
        ASSERT_TRUE(store.AddReading(std::move(r), position, false, line, 0, true, true));
    }
    bool Compute(int width, TCorrosionSummary *summary, int line = CCorrosionData::AllLines, uint32_t threshold = 0)
    {
        return store.ComputeStatistics(classes.data(), &largest, threshold, &below, &above, width, summary, line);
    }
};

} // namespace

TEST_F(CorrosionStats, SmallSetGivesHandComputedSummaryAndShares)
{
    Add(0, 0, -100);
    Add(0, 1, -200);
    Add(0, 2, 500, 0x0800, 0, -300); // the alternate potential counts
    Add(0, 3, 2550);                 // no value
    Add(3, 0, -600);
    Add(3, 1, -900, 0, 0x80); // excluded
    Add(3, 2, 2550, 0x0100);  // filler
    TCorrosionSummary s;
    // Counted are -100, -200, -300 and -600. Their mean is -300 and their median is (-300 + -200)
    // / 2 = -250. The squared deviations 40000 + 10000 + 0 + 90000, divided by 4, give 35000. At
    // width 100 a potential p lands in class (p + 1000) / 100, so -600 goes to class 4 and -100 to
    // class 9, each holding a quarter.
    ASSERT_TRUE(Compute(100, &s, CCorrosionData::AllLines, 7));
    EXPECT_EQ(s.count, 4);
    EXPECT_DOUBLE_EQ(s.mean, -300.0);
    EXPECT_DOUBLE_EQ(s.median, -250.0);
    EXPECT_NEAR(s.deviation, std::sqrt(35000.0), 1e-9);
    EXPECT_EQ(s.smallest, -600);
    EXPECT_EQ(s.largest, -100);
    EXPECT_EQ(store.GetChannelState(0)->summary, s);
    for (int c : {4, 7, 8, 9}) {
        EXPECT_EQ(classes[static_cast<std::size_t>(c)], 250000U) << c;
    }
    EXPECT_EQ(classes[5], 0U);
    EXPECT_EQ(largest, 250000U);
    EXPECT_EQ(below, 2500U); // class 4 only; the threshold class counts nowhere
    // Classes 8 and 9 hold half the readings; these two shares use 10000 for the whole, while
    // classes use 1000000.
    EXPECT_EQ(above, 5000U);

    ASSERT_TRUE(store.SetStoreCurrentLine(3));
    ASSERT_TRUE(Compute(100, &s, CCorrosionData::CurrentLine));
    EXPECT_EQ(s.count, 1);
    EXPECT_EQ(s.median, -600.0);
}

TEST_F(CorrosionStats, OneValueFillsItsOwnClass)
{
    Add(2, 5, -250);
    TCorrosionSummary s;
    ASSERT_TRUE(Compute(1, &s));
    EXPECT_EQ(classes[750], 1000000U);
    EXPECT_EQ(s.median, -250.0);
    EXPECT_EQ(s.mean, -250.0);
    EXPECT_EQ(s.deviation, 0.0);
    EXPECT_EQ(largest, 1000000U);
}

TEST_F(CorrosionStats, ClassWidthWithoutAWholeMillivoltFallsBackToTen)
{
    Add(0, 0, 0); // x = 1000: class 100 at width 10
    for (int width : {0, -5}) {
        ASSERT_TRUE(Compute(width, nullptr)) << width;
        EXPECT_EQ(classes[100], 1000000U) << width;
    }
    ASSERT_TRUE(Compute(5, nullptr));
    EXPECT_EQ(classes[200], 1000000U);
}

TEST_F(CorrosionStats, NothingCountedZeroesTheStoredSummary)
{
    Add(0, 0, -400);
    TCorrosionSummary s;
    ASSERT_TRUE(Compute(10, &s));
    ASSERT_TRUE(store.ClearLine(0));
    s.mean = 99.0;
    // The passed summary is overwritten with zeros even when the call fails, so the stale mean of
    // 99 must not survive.
    EXPECT_FALSE(Compute(10, &s));
    EXPECT_EQ(s, TCorrosionSummary());
    EXPECT_EQ(store.GetChannelState(0)->summary, TCorrosionSummary());
    EXPECT_FALSE(store.ComputeStatistics(classes.data(), nullptr, 0, &below, &above, 10, &s, CCorrosionData::AllLines));
}

TEST_F(CorrosionStats, PredominantReadingType)
{
    const struct
    {
        std::vector<int> types;
        int expected;
    } cases[] = {{{}, 0}, {{5, 5, 1}, 5}, {{6, 6, 1}, 6}, {{1, 1, 5}, 1}, {{0, 7, 5}, 0}};
    for (const auto &c : cases) {
        store.Clear();
        int position = 0;
        for (int type : c.types) {
            Add(0, position++, -100, static_cast<uint16_t>(type << TCorrosionReading::TypeShift));
        }
        // The empty store and three distinct types both give 0; otherwise the type held by two of
        // the three readings wins.
        EXPECT_EQ(store.GetPredominantReadingType(), c.expected) << c.types.size();
    }
}

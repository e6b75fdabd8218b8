/*
 * Checks the cover statistics of the covermeter store: the per mille histogram in whole millimetre
 * bins with its largest share and largest cover, the shares below and above a limit, and the
 * values GetDbvResults reads back. It also covers the log-logistic fit of ComputeDbvStatistics,
 * bar spacings, snapshot records and reading counts. Stores are filled through AddBars with bar
 * readings ten counts apart. Compute gathers the outputs of one ComputeStatistics call into a
 * Stats value.
 */
#include "CoverTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace CoverTest;

namespace {

void AddBars(CCovermeterData &store, int line, const std::vector<std::uint16_t> &covers)
{
    std::int32_t position = 0;
    for (std::uint16_t c : covers) {
        store.InsertReading(line, position, Bar(c));
        position += 10;
    }
}

struct Stats
{
    std::array<int, 256> histogram{};
    int largestPerMille = 0, largestMm = 0, below = 0, above = 0, cut = 0;
    bool ok = false;
};

Stats Compute(CCovermeterData &store, int limit, int selector = -2)
{
    Stats s;
    s.ok =
        store.ComputeStatistics(s.histogram, s.largestPerMille, s.largestMm, limit, s.below, s.above, s.cut, selector);
    return s;
}

} // namespace

TEST(CoverStatistics, MedianHistogramAndLimitShares)
{
    CCovermeterData store;
    AddBars(store, 0, {200, 200, 300});
    Stats s = Compute(store, 0);
    ASSERT_TRUE(s.ok);
    // Covers are in tenths of a millimetre, so 200 and 300 fall in bins 20 and 30. A share of 2 of
    // 3 rounds to 667 per mille and 1 of 3 to 333.
    EXPECT_EQ(s.histogram[20], 667);
    EXPECT_EQ(s.histogram[30], 333);
    EXPECT_EQ(s.largestPerMille, 667);
    // largestMm is the largest cover, 30, not the bin with the largest share.
    EXPECT_EQ(s.largestMm, 30);
    // Without SetDbvCut the cut reads 255.
    EXPECT_EQ(s.cut, 255);
    std::uint8_t smallest = 0, largest = 0;
    double median = 0, mean = 0, deviation = 0;
    int count = 0;
    store.GetDbvResults(&smallest, &largest, &median, &mean, &deviation, &count);
    EXPECT_EQ(median, 20.0);
    EXPECT_NEAR(mean, 70.0 / 3, 1e-12);
    // This is the population deviation: the squared distances are divided by the count, 3.
    EXPECT_NEAR(deviation, std::sqrt((2 * (20 - 70.0 / 3) * (20 - 70.0 / 3) + (30 - 70.0 / 3) * (30 - 70.0 / 3)) / 3),
                1e-12);
    EXPECT_EQ(smallest, 20);
    EXPECT_EQ(largest, 30);
    EXPECT_EQ(count, 3);

    // 20 and 30 about a limit of 25; a cover of exactly 25 counts in neither,
    // and covers without a value in none of the shares.
    struct Case
    {
        std::vector<std::uint16_t> covers;
        int below, above;
    };
    const Case cases[] = {
        {{200, 300}, 500, 500},
        {{200, 250, 300}, 333, 333},
        {{200, 300, CoverNoValue}, 500, 500},
    };
    // Shares are per mille of the covers that have a value, so {200, 300, no value} still gives
    // 500 each. The 250 cover stays in a denominator of three and leaves 333 each.
    for (const Case &c : cases) {
        CCovermeterData other;
        AddBars(other, 1, c.covers);
        const Stats t = Compute(other, 25);
        EXPECT_EQ(t.below, c.below);
        EXPECT_EQ(t.above, c.above);
    }
}

TEST(CoverStatistics, CoversJustBelowTheSentinelFallIntoTheTopBinAsValues)
{
    // 254.7 mm rounds to bin 255 yet is a value: it counts in N, the mean,
    // the median and the share above the limit, but not in the largest bin.
    CCovermeterData store;
    // 2547 rounds half up into bin 255. With 30, the mean and median are both (254.7 + 30) / 2 =
    // 142.35, yet smallest and largest read 30 because the top bin counts in neither extreme.
    AddBars(store, 0, {2547, 300});
    const Stats s = Compute(store, 25);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.histogram[255], 500);
    EXPECT_EQ(s.histogram[254], 0);
    EXPECT_EQ(s.histogram[30], 500);
    EXPECT_EQ(s.largestMm, 30);
    EXPECT_EQ(s.largestPerMille, 500);
    EXPECT_EQ(s.below, 0);
    EXPECT_EQ(s.above, 1000);
    std::uint8_t smallest = 0, largest = 0;
    double median = 0, mean = 0;
    int count = 0;
    store.GetDbvResults(&smallest, &largest, &median, &mean, nullptr, &count);
    EXPECT_EQ(count, 2);
    EXPECT_NEAR(mean, 142.35, 1e-9);
    EXPECT_NEAR(median, 142.35, 1e-9);
    EXPECT_EQ(smallest, 30);
    EXPECT_EQ(largest, 30);

    // The edges of the top bin, and a store whose only value lies in it.
    struct Case
    {
        std::uint16_t cover;
        int bin;
    };
    // 2544 still rounds to bin 254 and 2545 already to 255; in each case both covers are counted.
    for (const Case c : {Case{2544, 254}, Case{2545, 255}, Case{2549, 255}}) {
        CCovermeterData one;
        AddBars(one, 0, {c.cover, 300});
        const Stats t = Compute(one, 0);
        EXPECT_EQ(t.histogram[c.bin], 500) << c.cover;
        one.GetDbvResults(nullptr, nullptr, nullptr, nullptr, nullptr, &count);
        EXPECT_EQ(count, 2) << c.cover;
    }
    CCovermeterData top;
    AddBars(top, 0, {2549});
    const Stats t = Compute(top, 0);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.histogram[255], 1000);
    // With its only value in the top bin, the store reports 0 as largest cover and as both
    // extremes, while the mean is still 254.9.
    EXPECT_EQ(t.largestMm, 0);
    EXPECT_EQ(t.above, 1000);
    top.GetDbvResults(&smallest, &largest, nullptr, &mean, nullptr, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(smallest, 0);
    EXPECT_EQ(largest, 0);
    EXPECT_NEAR(mean, 254.9, 1e-9);
}

TEST(CoverStatistics, SkipsMaskedAndNonBarsAndResetsWithoutValues)
{
    CCovermeterData store;
    AddBars(store, 0, {200, 300});
    // The masked reading and the reading with no bar state stay out of both the histogram and the
    // count.
    store.InsertReading(0, 100, Bar(400, MarkMasked));
    TCoverReading notBar = Bar(500);
    notBar.barState = BarStateNone;
    store.InsertReading(0, 110, notBar);
    const Stats s = Compute(store, 0);
    EXPECT_EQ(s.histogram[40] + s.histogram[50], 0);
    int count = 0;
    store.GetDbvResults(nullptr, nullptr, nullptr, nullptr, nullptr, &count);
    EXPECT_EQ(count, 2);

    CCovermeterData noBars;
    AddBars(noBars, 0, {CoverNoValue});
    // A store without any value fails both ComputeStatistics and ComputeDbvStatistics. Selector -5
    // fails even on a store that has values.
    EXPECT_FALSE(Compute(noBars, 0).ok);
    double median = 1, mean = 1, dev = 1, below = 1, q5 = 1, q10 = 1;
    EXPECT_FALSE(noBars.ComputeDbvStatistics(median, mean, dev, below, q5, q10, count, -2));
    EXPECT_FALSE(Compute(store, 0, -5).ok);
}

TEST(CoverStatistics, DbvCutSaturatesInsteadOfWrapping)
{
    CCovermeterData store;
    std::vector<std::uint16_t> covers(20, 1500);
    covers.push_back(200);
    AddBars(store, 0, covers);
    store.SetDbvCut(true);
    const Stats s = Compute(store, 0);
    EXPECT_EQ(s.cut, 255); // 2.5 x 150 - 1.5 x 20 = 345
    double median, mean, dev, below, q5, q10;
    int count = 0;
    ASSERT_TRUE(store.ComputeDbvStatistics(median, mean, dev, below, q5, q10, count, -2));
    // The saturated cut of 255 still lies above 150, so all 21 covers take part.
    EXPECT_EQ(count, 21);
}

// The log-logistic fit written out from its definition.
TEST(CoverStatistics, DbvFitMatchesLogLogistic)
{
    std::vector<std::uint16_t> covers;
    for (int k = 0; k < 30; ++k) {
        // 137 and 290 share no factor, so k from 0 to 29 gives 30 distinct covers between 180 and
        // 469 tenths, in a scattered order.
        covers.push_back(static_cast<std::uint16_t>(180 + (k * 137) % 290));
    }
    CCovermeterData store;
    AddBars(store, 0, covers);
    store.SetLowerLimit(25, false);
    store.SetDbvCut(true);
    ASSERT_TRUE(Compute(store, 0).ok);

    std::vector<double> x;
    for (std::uint16_t c : covers) {
        x.push_back(c / 10.0);
    }
    std::sort(x.begin(), x.end());
    // The cut is 2.5 times the median less 1.5 times the smallest cover rounded to whole
    // millimetres.
    const double cut = 2.5 * (x[14] + x[15]) / 2 - 1.5 * std::floor(x.front() + 0.5);
    ASSERT_GE(cut, x.back()); // every cover takes part
    const double med = (x[14] + x[15]) / 2;
    const double mu = std::accumulate(x.begin(), x.end(), 0.0) / 30;
    double sq = 0;
    for (double v : x) {
        sq += v * v;
    }
    // This is the population deviation, taken as the mean of squares less the squared mean.
    const double sigma = std::sqrt(sq / 30 - mu * mu);
    const double alpha = (med + mu) / 2;
    // The scale alpha is the average of median and mean, and the shape beta is 1.8 alpha over
    // sigma.
    const double beta = 1.8 * alpha / sigma;
    const double w = std::pow(25.0 / alpha, beta);

    double median, mean, dev, below, q5, q10;
    int count = 0;
    ASSERT_TRUE(store.ComputeDbvStatistics(median, mean, dev, below, q5, q10, count, -2));
    EXPECT_EQ(count, 30);
    EXPECT_NEAR(median, med, 1e-12);
    EXPECT_NEAR(mean, mu, 1e-12);
    EXPECT_NEAR(dev, sigma, 1e-9);
    // The share below the limit of 25 is the fitted fraction w / (w + 1) with w = (25 /
    // alpha)^beta, given as a percentage.
    EXPECT_NEAR(below, 100 * w / (w + 1), 1e-9);
    // The 5 % and 10 % quantiles solve (x / alpha)^beta = 1/19 and 1/9, which are the odds of 0.05
    // and 0.10.
    EXPECT_NEAR(q5, alpha / std::pow(19.0, 1 / beta), 1e-9);
    EXPECT_NEAR(q10, alpha / std::pow(9.0, 1 / beta), 1e-9);
}

TEST(CoverStatistics, EqualCoversGiveAStepAtTheScale)
{
    CCovermeterData store;
    AddBars(store, 0, std::vector<std::uint16_t>(25, 303));
    ASSERT_TRUE(Compute(store, 0).ok);
    // With zero spread the fit becomes a step at the common cover of 30.3 mm. Limits of 25 and 30
    // give 0 %, 31 gives 100 %, and a limit of 0 gives 0 %.
    for (auto [limit, share] : {std::pair{25, 0.0}, {30, 0.0}, {31, 100.0}, {0, 0.0}}) {
        store.SetLowerLimit(limit, false);
        double median, mean, dev, below, q5, q10;
        int count = 0;
        ASSERT_TRUE(store.ComputeDbvStatistics(median, mean, dev, below, q5, q10, count, -2));
        EXPECT_NEAR(dev, 0.0, 1e-9); // 30.3 has no exact binary form
        EXPECT_DOUBLE_EQ(q5, 30.3);
        EXPECT_DOUBLE_EQ(q10, 30.3);
        EXPECT_EQ(below, share) << limit;
    }
    CCovermeterData whole;
    AddBars(whole, 0, std::vector<std::uint16_t>(25, 300));
    ASSERT_TRUE(Compute(whole, 0).ok);
    whole.SetLowerLimit(30, false);
    double median, mean, dev, below, q5, q10;
    int count = 0;
    ASSERT_TRUE(whole.ComputeDbvStatistics(median, mean, dev, below, q5, q10, count, -2));
    // A limit equal to the common cover, 30.0, lands on the step itself and gives half.
    EXPECT_EQ(below, 50.0);
}

TEST(CoverStatistics, BarSpacings)
{
    CCovermeterData store;
    store.InsertReading(0, 50, Bar(300));
    int count = -1;
    double mean = -1, median = -1, dev = -1, smallest = -1, largest = -1;
    // A single bar gives no spacing, so the call fails and resets its outputs to 0.
    EXPECT_FALSE(store.ComputeLineStatistics(count, mean, median, dev, smallest, largest, -2));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(median, 0.0);
    EXPECT_EQ(smallest, 0.0);

    store.InsertReading(0, 150, Bar(300));
    ASSERT_TRUE(store.ComputeLineStatistics(count, mean, median, dev, smallest, largest, 0));
    EXPECT_EQ(count, 1);
    // The two bars are 100 counts apart, which gives 100 × 2.749 = 274.9 at the default scale.
    EXPECT_NEAR(mean, 274.9, 1e-9);
    EXPECT_NEAR(median, 274.9, 1e-9);
    EXPECT_EQ(dev, 0.0);

    // Bars far apart in a line cost nothing to walk.
    store.InsertReading(1, -2000000000, Bar(300));
    store.InsertReading(1, 2000000000, Bar(300));
    store.InsertReading(1, 2000000100, Bar(300, MarkMasked));
    ASSERT_TRUE(store.ComputeLineStatistics(count, mean, median, dev, smallest, largest, -2));
    EXPECT_EQ(count, 2);
    // The gap of 4e9 counts exceeds the int32 range and is expected in full. The masked bar at
    // 2000000100 adds no spacing, and with two spacings the median is their mean.
    EXPECT_NEAR(largest, 4e9 * 2.749, 1);
    EXPECT_NEAR(smallest, 274.9, 1e-9);
    EXPECT_NEAR(median, (274.9 + 4e9 * 2.749) / 2, 1e-3);
}

TEST(CoverStatistics, SnapshotRecordsWithoutSignalAreLeftOut)
{
    CCovermeterData store;
    for (auto [position, cover, diameter] : {std::tuple{0, 300, 12}, {5, 0, 4}, {9, 2550, 16}, {2, 455, 25}}) {
        TSnapshotReading r;
        r.cover = static_cast<std::uint16_t>(cover);
        r.diameter = static_cast<std::uint8_t>(diameter);
        store.InsertSnapshot(position == 2 ? 3 : 1, position, r);
    }
    std::vector<std::uint8_t> covers, diameters;
    ASSERT_TRUE(store.GetBarRecords(&covers, &diameters, 10, -2));
    EXPECT_EQ(covers, (std::vector<std::uint8_t>{30, 0, 45}));
    EXPECT_EQ(diameters, (std::vector<std::uint8_t>{12, 0, 25}));
    store.SetUnitSystem(3);
    // The third argument caps the records at 2, and unit system 3 shows the 12 mm bar as 4.
    ASSERT_TRUE(store.GetBarRecords(nullptr, &diameters, 2, -2));
    EXPECT_EQ(diameters, (std::vector<std::uint8_t>{4, 0}));
    // Selector -3 and a cap of 0 both fail.
    EXPECT_FALSE(store.GetBarRecords(&covers, nullptr, 10, -3));
    EXPECT_FALSE(store.GetBarRecords(&covers, nullptr, 0, -2));

    int count = 0, smallest = 0, largest = 0;
    double median = 0, mean = 0, dev = 0;
    std::array<int, 256> histogram{};
    ASSERT_TRUE(store.ComputeSnapshotStatistics(&count, &smallest, &largest, &median, &mean, &dev, &histogram));
    EXPECT_EQ(count, 3);
    // Cover 0 counts in N and in the mean, (30 + 0 + 45) / 3 = 25, but not as the smallest. This
    // histogram holds counts, not shares.
    EXPECT_EQ(smallest, 30);
    EXPECT_EQ(largest, 45);
    EXPECT_EQ(median, 30.0);
    EXPECT_DOUBLE_EQ(mean, 25.0);
    EXPECT_EQ(histogram[0], 1);
    EXPECT_EQ(histogram[255], 0);
    int info = 0;
    store.GetLineInfo(-2, &info, nullptr, nullptr, nullptr);
    EXPECT_EQ(info, 3);
}

TEST(CoverStatistics, CountReadingsPerStoreWithFlaggedShare)
{
    CCovermeterData a;
    CCovermeterData b;
    AddBars(a, 0, std::vector<std::uint16_t>(30, 300));
    AddBars(b, 0, std::vector<std::uint16_t>(4, 300));
    a.GetReading(0, 50)->marks = MarkNotLive; // a pair: 1 + 5
    a.GetReading(0, 60)->marks = MarkNotLive;
    a.GetReading(0, 100)->marks = MarkNotLive; // alone: 1
    int count = 0, percentage = 0;
    a.CountReadings(&count, &percentage, -2, false);
    EXPECT_EQ(count, 30);
    // The marked readings weigh 7 in all, and 7 × 100 / 30 truncates to 23.
    EXPECT_EQ(percentage, 7 * 100 / 30);
    b.CountReadings(&count, &percentage, -2, false); // another store, same selector, at once
    EXPECT_EQ(count, 4);
    EXPECT_EQ(percentage, 0); // 20 readings or fewer

    // A change to the data is seen at once, without forcing.
    b.InsertReading(0, 1000, Bar(300));
    b.CountReadings(&count, nullptr, -2, false);
    EXPECT_EQ(count, 5);
    b.CountReadings(&count, nullptr, -3, false);
    EXPECT_EQ(count, 0);
}

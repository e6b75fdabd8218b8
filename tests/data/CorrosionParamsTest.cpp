/*
 * Tests TCorrosionParams: the defaults that SetDefaults restores, the reset of out-of-range
 * choices on load, and the fallback for the distribution resolution. The resolution is checked
 * through the static sanitizer, through ApplyLoadRanges, and through the CCorrosionData setters,
 * which report it as an int.
 */
#include "data/CorrosionData.h"
#include "data/CorrosionParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(CorrosionParams, NewRecordHasTheDocumentedDefaults)
{
    TCorrosionParams p;
    p.gridSpacingX = 1.0;
    p.text1 = QStringLiteral("x");
    // SetDefaults overwrites values set earlier, including clearing text1.
    p.SetDefaults();
    EXPECT_EQ(p.gridSpacingX, 150.0);
    EXPECT_EQ(p.gridSpacingY, 150.0);
    EXPECT_EQ(p.gridLimitX, 5.0);
    EXPECT_EQ(p.gridLimitY, 5.0);
    EXPECT_EQ(p.lowestThreshold, -600.0);
    EXPECT_EQ(p.highestThreshold, 100.0);
    EXPECT_EQ(p.minPassiveLimit, -100.0);
    EXPECT_EQ(p.maxActiveLimit, -400.0);
    EXPECT_EQ(p.distributionResolution, 10.0);
    EXPECT_EQ(p.rangeLow, -1000);
    EXPECT_EQ(p.rangeHigh, 1000);
    EXPECT_EQ(p.orientation, 3);
    EXPECT_EQ(p.coarseGridFactor, 5);
    EXPECT_TRUE(p.autoSave);
    EXPECT_TRUE(p.metric);
    EXPECT_TRUE(p.text1.isEmpty());
}

TEST(CorrosionParams, LoadRangesResetOutOfRangeChoices)
{
    TCorrosionParams p;
    p.orientation = 7;
    p.palette = 9;
    p.probeType = -1; // tested as unsigned
    p.extraChoice = 3;
    // Each out-of-range choice goes back to 0.
    p.ApplyLoadRanges();
    EXPECT_EQ(p.orientation, 0);
    EXPECT_EQ(p.palette, 0);
    EXPECT_EQ(p.probeType, 0);
    EXPECT_EQ(p.extraChoice, 0);

    p.orientation = -1; // tested signed: stays
    p.palette = 3;
    p.probeType = 2;
    p.ApplyLoadRanges();
    EXPECT_EQ(p.orientation, -1);
    EXPECT_EQ(p.palette, 3);
    EXPECT_EQ(p.probeType, 2);
}

TEST(CorrosionParams, ResolutionWithoutAWholeClassWidthFallsBackToDefault)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        double given;
        double expected;
    } cases[] = {{0.0, 10.0},   {-5.0, 10.0}, {0.5, 10.0}, {nan, 10.0},   {inf, 10.0},
                 {1e300, 10.0}, {5.0, 5.0},   {1.0, 1.0},  {250.0, 250.0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.given);
        EXPECT_EQ(TCorrosionParams::SanitizeResolution(c.given), c.expected);

        TCorrosionParams p;
        p.distributionResolution = c.given;
        p.ApplyLoadRanges();
        EXPECT_EQ(p.distributionResolution, c.expected);

        CCorrosionData store({}, {}, {}, {}, {}, {});
        // The store reports the same sanitized value through both setters.
        store.SetCumulativeViewParams(-400.0, -100.0, c.given);
        EXPECT_EQ(store.GetDistributionResolution(), static_cast<int>(c.expected));
        store.SetSettings(p);
        EXPECT_EQ(store.GetDistributionResolution(), static_cast<int>(c.expected));
    }
    CCorrosionData store({}, {}, {}, {}, {}, {});
    for (int given : {0, -5}) {
        // The int setter also maps 0 and negative values to 10.
        store.SetDistributionResolution(given);
        EXPECT_EQ(store.GetDistributionResolution(), 10) << given;
    }
    store.SetDistributionResolution(5);
    EXPECT_EQ(store.GetDistributionResolution(), 5);
}

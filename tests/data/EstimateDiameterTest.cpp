#include "data/CovermeterData.h"

#include <gtest/gtest.h>

TEST(EstimateDiameter, MatchesDiametersWorkedOutFromTheModel)
{
    // Worked out by tests/data/estimate_diameter_table.py from the written
    // model, not from this program; the comments give the signal the
    // search settles on and how far the runner-up diameter's error lies.
    struct Case
    {
        int range, setting, measured, reference, expected;
    };
    const Case cases[] = {
        {0, 12, 30, 33, 19}, // signal 6.2, margin 0.05
        {0, 16, 45, 40, 10}, // signal 1.6, margin 5.26
        {0, 8, 20, 25, 18},  // signal 14.2, margin 3.50
        {0, 20, 55, 60, 30}, // signal 0.9, margin 0.42
        {1, 16, 60, 70, 23}, // signal 0.6, margin 2.55
        {1, 10, 40, 35, 7},  // signal 1.0, margin 11.68
        {2, 12, 50, 52, 15}, // signal 0.8, margin 3.63
        {2, 25, 35, 30, 18}, // signal 5.7, margin 1.43
        // Standard range with a calibration diameter of 26 mm or more: the
        // weakest signals give no cover, and that leading run is passed
        // over instead of ending the search at once.
        {0, 26, 40, 38, 21}, // signal 4.4, margin 3.44
        {0, 30, 40, 38, 24}, // signal 5.0, margin 2.44
        {0, 40, 40, 38, 32}, // signal 6.3, margin 1.49
        // A measured cover at the edge of the range is explained only by a
        // signal below 0.2: failure.
        {0, 12, 78, 40, 41}, // signal 0.1
    };
    for (const Case &c : cases) {
        CCovermeterData store;
        store.Settings().measuringRange = c.range;
        SCOPED_TRACE(testing::Message() << "range " << c.range << " setting " << c.setting << " measured " << c.measured
                                        << " reference " << c.reference);
        EXPECT_EQ(store.EstimateDiameter(c.measured, c.setting, c.reference), c.expected);
    }
}

TEST(EstimateDiameter, ReferenceEqualToMeasuredGivesTheSettingBand)
{
    // The calibration curves are flat between neighbouring diameters, so the
    // result lies near the setting rather than on it.
    CCovermeterData store;
    const int d = store.EstimateDiameter(40, 16, 40);
    EXPECT_GE(d, 12);
    EXPECT_LE(d, 20);
}

TEST(EstimateDiameter, AutoRangeHasNoFamilyAndFails)
{
    CCovermeterData store;
    store.Settings().measuringRange = 3;
    EXPECT_EQ(store.EstimateDiameter(40, 12, 40), 41);
}

TEST(EstimateDiameter, SettersStoreFortyOnFailureAndRecalculate)
{
    CCovermeterData store;
    store.Settings().measuringRange = 3;
    EXPECT_FALSE(store.SetMeasuredCover(40, true));
    EXPECT_EQ(store.Settings().estimatedDiameter, 40);
    EXPECT_EQ(store.Settings().measuredCover, 40);

    store.Settings().measuringRange = 0;
    store.Settings().estimatedDiameter = 0;
    EXPECT_TRUE(store.SetKnownCover(40, false)); // no estimate asked: stored only
    EXPECT_EQ(store.Settings().estimatedDiameter, 0);
    EXPECT_TRUE(store.SetEstimationDiameter(16, true));
    EXPECT_EQ(store.Settings().estimatedDiameter, store.EstimateDiameter(40, 16, 40));
    EXPECT_TRUE(store.SetUseEstimatedDiameter(true, true));
    EXPECT_TRUE(store.Settings().calibrationOn);
}

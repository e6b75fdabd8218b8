#include "data/CovermeterData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The cover calibration written out step by step, on top of the store's
// cover function: search the signal that explains the measured cover, then
// the diameter that explains the reference cover at that signal.
int Calibrate(const CCovermeterData &store, int measured, int setting, int reference, bool skipLeadingNoValue,
              float *signalFound = nullptr)
{
    const int range = store.Settings().measuringRange;
    if (range < 0 || range > 2) {
        return 41;
    }
    const std::uint16_t code = static_cast<std::uint16_t>((range + 1) * 64);
    auto cover = [&](int d, float s) { return store.ComputeCover(code, d, 0, true, s, false, true, false, 0); };

    double best = 10000.0;
    float sBest = 0.0f;
    bool leading = skipLeadingNoValue;
    for (float s = 0.0f; s < 500.0f; s += 0.1f) {
        const double c = cover(setting, s);
        if (leading && c == 2550.0) {
            continue;
        }
        leading = false;
        const double error = std::fabs(measured * 10.0 - c);
        if (error >= best) {
            break;
        }
        best = error;
        sBest = s;
    }
    if (signalFound) {
        *signalFound = sBest;
    }
    if (sBest < 0.2f) {
        return 41;
    }
    double bestD = 10000.0;
    int result = 0;
    for (int d = 1; d <= 42; ++d) {
        const double error = std::fabs(reference * 10.0 - cover(d, sBest));
        if (error < bestD) {
            bestD = error;
            result = d;
        } else if (d > 40 && result >= 40) {
            return 41;
        }
    }
    return result;
}

} // namespace

TEST(EstimateDiameter, MatchesTheStepsForEachFamily)
{
    struct Case
    {
        int range, setting, measured, reference;
    };
    const Case cases[] = {
        {0, 12, 30, 33}, {0, 16, 45, 40}, {0, 8, 20, 25}, {0, 20, 55, 60},
        {1, 16, 60, 70}, {1, 10, 40, 35}, {2, 12, 50, 52}, {2, 25, 35, 30},
    };
    for (const Case &c : cases) {
        CCovermeterData store;
        store.Settings().measuringRange = c.range;
        const int expected = Calibrate(store, c.measured, c.setting, c.reference, true);
        SCOPED_TRACE(testing::Message() << "range " << c.range << " setting " << c.setting << " measured "
                                        << c.measured << " reference " << c.reference);
        EXPECT_EQ(store.EstimateDiameter(c.measured, c.setting, c.reference), expected);
        EXPECT_GE(expected, 1);
        EXPECT_LE(expected, 42);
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

TEST(EstimateDiameter, FailureRules)
{
    CCovermeterData store;
    store.Settings().measuringRange = 3;
    EXPECT_EQ(store.EstimateDiameter(40, 12, 40), 41);

    // A measured cover at the edge of the range is explained only by the
    // weakest signals: the signal found lies below 0.2.
    store.Settings().measuringRange = 0;
    float signal = 1.0f;
    EXPECT_EQ(Calibrate(store, 78, 12, 40, true, &signal), 41);
    EXPECT_LT(signal, 0.2f);
    EXPECT_EQ(store.EstimateDiameter(78, 12, 40), 41);
}

// Standard range with a calibration diameter of 26 mm or more: the covers at
// s = 0 and s = 0.1 both lie beyond the maximum, so the plain search stops at
// once with s* = 0 and every estimate fails. The leading run without covers
// is passed over.
TEST(EstimateDiameter, LargeCalibrationDiameterIsNotAlwaysAFailure)
{
    CCovermeterData store;
    for (int setting : {26, 30, 40}) {
        float signal = 1.0f;
        EXPECT_EQ(Calibrate(store, 40, setting, 38, false, &signal), 41) << setting;
        EXPECT_EQ(signal, 0.0f);
        const int d = store.EstimateDiameter(40, setting, 38);
        EXPECT_EQ(d, Calibrate(store, 40, setting, 38, true)) << setting;
        EXPECT_LT(d, 40) << setting;
        EXPECT_GT(d, 12) << setting;
    }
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

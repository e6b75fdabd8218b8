#include "data/CoverPhysics.h"
#include "data/CovermeterData.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr std::uint16_t Standard = 64;
constexpr std::uint16_t Large = 128;
constexpr std::uint16_t Spot = 192;

// The mean signal at which x = s^(-1/6) is the given value.
double SignalFor(double x)
{
    return std::pow(x, -6.0);
}

double Cover(const CCovermeterData &store, std::uint16_t code, int d, int spacing, double x, bool keep = true)
{
    return store.ComputeCover(code, d, spacing, false, SignalFor(x), keep, false, false, 0);
}

} // namespace

// The knot covers 41.71 mm (d 12) and 43.02 mm (d 16) at x = 0.9, plus the
// 7.5 mm probe offset; the spacing pair (1.129, -2.237) of the 50..59 bin.
TEST(CoverPhysics, StandardCoverAtKnotsWithSpacingAndProgressive)
{
    CCovermeterData store;
    EXPECT_NEAR(Cover(store, Standard, 12, 0, 0.9), 492.10, 1e-3);
    EXPECT_EQ(static_cast<int>(Cover(store, Standard, 12, 0, 0.9) + 0.5), 492);
    EXPECT_NEAR(Cover(store, Standard, 12, 55, 0.9), (1.129 * 41.71 - 2.237 + 7.5) * 10, 1e-3);
    EXPECT_EQ(static_cast<int>(Cover(store, Standard, 12, 55, 0.9) + 0.5), 524);
    EXPECT_NEAR(Cover(store, Standard, 16, 0, 0.9), 505.2, 1e-3);

    store.SetSizeCorrection(1, false);
    EXPECT_NEAR(Cover(store, Standard, 16, 0, 0.9), 515.2, 1e-3);
    EXPECT_NEAR(Cover(store, Standard, 12, 0, 0.9), 492.10, 1e-3); // 12 mm gets no addition
}

// Between the knots: values of a natural cubic spline through the knot
// covers, combined by the cubic through the four reference values, worked out
// separately (in Python) from the tables alone.
TEST(CoverPhysics, SplineCoverBetweenKnotsAndReferences)
{
    struct Case
    {
        std::uint16_t code;
        int d, spacing;
        double x, tenths;
    };
    const Case cases[] = {
        {Standard, 25, 0, 0.9, 566.175384}, {Standard, 7, 0, 1.0, 503.845569}, {Large, 18, 75, 1.2, 922.789685},
        {Spot, 33, 130, 1.4, 1242.827017},  {Large, 40, 0, 0.85, 618.062114},  {Spot, 6, 95, 0.75, 277.305170},
    };
    CCovermeterData store;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " d " << c.d << " x " << c.x);
        EXPECT_NEAR(Cover(store, c.code, c.d, c.spacing, c.x), c.tenths, 0.01);
    }
}

TEST(CoverPhysics, RangeLimitsOffsetAndCodesWithoutFamily)
{
    CCovermeterData store;
    // x = 1.9 lies far beyond the Standard maximum for 12 mm (78 mm).
    EXPECT_EQ(MaxCoverProbeB(12), 78);
    EXPECT_EQ(MaxCoverProbeA(40), 186);
    EXPECT_EQ(MaxCoverProbeC(55), 161); // diameters above 40 count as 40
    EXPECT_EQ(Cover(store, Standard, 12, 0, 1.9, false), CoverNoValue);
    EXPECT_GT(Cover(store, Standard, 12, 0, 1.9, true), 1000.0);
    // x above 2 has no calibration at all, kept or not.
    EXPECT_EQ(Cover(store, Standard, 12, 0, 2.05, true), CoverNoValue);

    // No family: cover 0; the progressive addition still applies to 10 mm.
    EXPECT_EQ(store.ComputeCover(0x0010, 10, 0, false, 1.0, true, false, true, 0), 0.0);
    store.SetCoverOffset(5, false);
    EXPECT_NEAR(store.ComputeCover(Standard, 12, 0, false, SignalFor(0.9), true, false, true, 13), 492.1 - 63, 1e-3);
    store.SetSizeCorrection(1, false);
    EXPECT_EQ(store.ComputeCover(0x0010, 10, 0, false, 1.0, true, false, true, 0), 10.0);
    EXPECT_EQ(store.ComputeCover(0x0010, 12, 0, false, 1.0, true, false, true, 0), 0.0);
}

TEST(CoverPhysics, NeighbourBarNetwork)
{
    EXPECT_NEAR(NeighbourCorrectedCover(1, 16, 150, 16, 150, 1.0, true), 53.937335, 1e-6);
    EXPECT_NEAR(NeighbourCorrectedCover(1, 16, 150, 16, 150, 1.0, false), 61.437335, 1e-6);
    EXPECT_EQ(NeighbourCorrectedCover(2, 16, 150, 16, 150, 1.0, true), 0.0);
    EXPECT_EQ(NeighbourCorrectedCover(2, 16, 150, 16, 150, 1.0, false), 7.5);

    // Through the store: only when on, available, X not thicker than Y and Standard range.
    CCovermeterData store;
    store.SetDiameter(1, 16, false);
    store.SetDiameter(2, 16, false);
    store.SetSpacing(1, 150, false);
    store.SetSpacing(2, 150, false);
    store.SetNeighbourCorrection(true, false);
    const double spline = store.ComputeCover(Standard, 16, 150, true, 1.0, true, false, false, 0);
    store.Settings().correctionAvailable = true;
    EXPECT_NEAR(store.ComputeCover(Standard, 16, 150, true, 1.0, true, false, false, 0), 539.37335, 1e-5);
    EXPECT_EQ(store.ComputeCover(Standard, 16, 150, true, 1.0, true, true, false, 0), spline); // no-network flag
    // Signals up to 0.2 are taken as 0.21.
    EXPECT_EQ(store.ComputeCover(Standard, 16, 150, true, 0.05, true, false, false, 0),
              store.ComputeCover(Standard, 16, 150, true, 0.21f, true, false, false, 0));
    store.SetDiameter(1, 20, false);
    EXPECT_NE(store.ComputeCover(Standard, 20, 150, true, 1.0, true, false, false, 0) / 10.0,
              NeighbourCorrectedCover(1, 20, 150, 16, 150, 1.0, true));
}

TEST(CoverPhysics, SignalRangeCheck)
{
    CCovermeterData store;
    double cover = 123.0;
    EXPECT_EQ(store.CheckSignalRange(&cover, Standard, 12, 0, 1.0, false), 0);
    EXPECT_EQ(cover, 123.0);
    EXPECT_EQ(store.CheckSignalRange(&cover, Standard, 12, 0, 0.1, false), 2);
    EXPECT_EQ(cover, store.ComputeCover(Standard, 12, 0, false, 0.14f, true, false, false, 0));
    EXPECT_EQ(store.CheckSignalRange(&cover, Large, 12, 0, 151.0, false), 1);
    EXPECT_EQ(cover, store.ComputeCover(Large, 12, 0, false, 150.0, true, false, false, 0));
    EXPECT_EQ(store.CheckSignalRange(nullptr, Standard | 0x08, 12, 0, 1.0, false), 1);
}

TEST(CoverPhysics, DiameterDisplayRules)
{
    struct Case
    {
        int d, unitSystem, shown;
    };
    const Case cases[] = {
        {0, 0, 0},   {3, 0, 6},   {45, 0, 40}, {12, 0, 12}, {7, 1, 6},  {8, 1, 9}, {12, 1, 13},
        {40, 1, 41}, {54, 1, 57}, {12, 2, 4},  {16, 3, 5},  {25, 2, 8}, {0, 2, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DiameterInUnits(c.d, c.unitSystem), c.shown) << c.d << " in unit system " << c.unitSystem;
    }
    EXPECT_DOUBLE_EQ(RoundToEighth(0.4724), 0.5);
    EXPECT_DOUBLE_EQ(RoundToStep(5.906, 0.4, true), 6.0);
    EXPECT_DOUBLE_EQ(RoundToStep(5.906, 0.4, false), 5.906);

    CCovermeterData store;
    QString unit;
    store.SetUnitSystem(2);
    EXPECT_EQ(store.FormatDiameter(40, &unit), 12); // bar number 13, shown as at most 12
    EXPECT_EQ(unit, QStringLiteral("#"));
    store.SetUnitSystem(0);
    EXPECT_EQ(store.FormatDiameter(40, &unit), 40);
    EXPECT_EQ(unit, QStringLiteral("mm"));
}

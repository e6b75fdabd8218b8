/*
 * Checks how CCorrosionClasses turns the two potential thresholds into classes, repairs unusable
 * thresholds and builds legend labels and colours for the continuous and chipping colourings. It
 * then checks how CorrosionCellStyle picks a kind, colour and text for a reading. The helpers in
 * the anonymous namespace set just the fields the cases vary. The colour scheme is global: the
 * reading tests set it dark, and the light-background test switches back to dark at its end so
 * later tests see the colours they expect.
 */
#include "data/CorrosionParams.h"
#include "data/CorrosionReading.h"
#include "views/CorrosionCellStyle.h"
#include "views/Kardo6Scheme.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Palette 0 with only the thresholds set, so Colour results compare against GetScaleColor(..., 0)
// unless a test changes the palette afterwards.
TCorrosionParams Thresholds(double lower, double upper)
{
    TCorrosionParams p;
    p.lowestThreshold = lower;
    p.highestThreshold = upper;
    p.palette = 0;
    return p;
}

TCorrosionReading Reading(int potential, uint16_t flags = 0, uint8_t status = 0)
{
    TCorrosionReading r;
    r.potential = potential;
    r.flags = flags;
    r.status = status;
    return r;
}

QStringList Labels(std::initializer_list<const char *> texts)
{
    QStringList list;
    for (const char *t : texts) {
        list << QString::fromLatin1(t);
    }
    return list;
}

} // namespace

TEST(CorrosionClasses, ContinuousClassBoundaries)
{
    const CCorrosionClasses classes(Thresholds(-600, 100), CorrosionColouring::Continuous);
    EXPECT_EQ(classes.Step(), 100);
    // Class 8 takes everything at or below -600, then each 100 band counts down with its upper end
    // included: -599 and -500 are class 7, -1 falls in (-100, 0] as class 2, and anything above
    // 100 is class 0.
    const std::pair<int, int> cases[] = {{-1000, 8}, {-600, 8}, {-599, 7}, {-500, 7}, {-499, 6},
                                         {-1, 2},    {50, 1},   {100, 1},  {101, 0},  {1000, 0}};
    for (const auto &[value, cls] : cases) {
        EXPECT_EQ(classes.Class(value), cls) << value;
    }
}

TEST(CorrosionClasses, ThresholdsAreRepaired)
{
    struct Case
    {
        double lower, upper;
        int lo, hi, step;
    };
    // Each row gives thresholds and the Low, High and Step they must come out as. Equal thresholds
    // gain 200 above, limits clamp to -1000 and 1000, NaN and infinity fall to -600 and 1000, and
    // every expected step is the span over seven rounded up, e.g. 2000 / 7 = 285.7 gives 286.
    const Case cases[] = {
        {-300, -300, -300, -100, 29},    {950, 900, 950, 1000, 8},         {-10, 0, -10, 0, 2},
        {-5000, 5000, -1000, 1000, 286}, {NAN, INFINITY, -600, 1000, 229},
    };
    for (const Case &c : cases) {
        const CCorrosionClasses classes(Thresholds(c.lower, c.upper), CorrosionColouring::Continuous);
        EXPECT_EQ(classes.Low(), c.lo) << c.lower << " " << c.upper;
        EXPECT_EQ(classes.High(), c.hi) << c.lower << " " << c.upper;
        EXPECT_EQ(classes.Step(), c.step) << c.lower << " " << c.upper;
    }
}

TEST(CorrosionClasses, ChippingClassesAndLegends)
{
    TCorrosionParams p = Thresholds(-600, 100);
    p.maxActiveLimit = -400;
    p.minPassiveLimit = -100;
    p.palette = 2; // the chipping colourings always use the default scale
    // The ASTM labels sit at -350 and -200 even though the limits here are -400 and -100.
    const CCorrosionClasses astm(p, CorrosionColouring::ChippingAstm);
    for (const auto &[value, cls] : {std::pair{-351, 7}, {-350, 5}, {-201, 5}, {-200, 4}}) {
        EXPECT_EQ(astm.Class(value), cls) << value;
    }
    EXPECT_EQ(astm.LegendLabels(), Labels({"<= -350", "> -350", "> -200"}));
    EXPECT_EQ(astm.Colour(7), GetColorScheme()->GetScaleColor(7, 0));

    const CCorrosionClasses chipping(p, CorrosionColouring::Chipping);
    // Plain chipping labels follow the two limits instead, and its three legend rows stand for
    // classes 7, 5 and 4.
    EXPECT_EQ(chipping.LegendLabels(), Labels({"<= -400", "> -400", "> -100"}));
    EXPECT_EQ(chipping.LegendClasses(), std::vector<int>({7, 5, 4}));

    const CCorrosionClasses continuous(p, CorrosionColouring::Continuous);
    // Continuous gives one label per class, 8 down to 0, each 100 above the last.
    EXPECT_EQ(continuous.LegendLabels(),
              Labels({"<= -600", "> -600", "> -500", "> -400", "> -300", "> -200", "> -100", "> 0", "> 100"}));
    // Unlike the ASTM colouring above, which stays on palette 0, continuous takes palette 2.
    EXPECT_EQ(continuous.Colour(8), GetColorScheme()->GetScaleColor(8, 2));
}

TEST(CorrosionCellStyle, ColoursAndTextsOfReadings)
{
    GetColorScheme()->SetDark(true);
    const TCorrosionParams p = Thresholds(-600, 100);
    struct Case
    {
        TCorrosionReading reading;
        bool kr3500;
        CorrosionCellKind kind;
        COLORREF colour;
        const char *text;
    };
    // Readings past either end take the colour of the end class (-1000 as -700, 1000 with kr3500
    // as 150). A potential of 1000 shows only when kr3500 is set, and then with a trailing star;
    // 2550 is a no-value cell either way.
    const Case cases[] = {
        {Reading(-700), false, CorrosionCellKind::Value, 0xFF00FF, "-700"},
        {Reading(-550), false, CorrosionCellKind::Value, 0x0000FF, "-550"},
        {Reading(-450), false, CorrosionCellKind::Value, 0x009EFF, "-450"},
        {Reading(150), false, CorrosionCellKind::Value, 0xF7726F, "150"},
        {Reading(-100), false, CorrosionCellKind::Value, 0x5FD75F, "-100"},
        {Reading(-300), false, CorrosionCellKind::Value, 0x09ECF7, "-300"},
        {Reading(-1000), false, CorrosionCellKind::Value, 0xFF00FF, "-1000"},
        {Reading(1000), false, CorrosionCellKind::Hidden, 0, ""},
        {Reading(1000), true, CorrosionCellKind::Value, 0xF7726F, "1000*"},
        {Reading(-1000), true, CorrosionCellKind::Value, 0xFF00FF, "-1000*"},
        {Reading(2550), false, CorrosionCellKind::NoValue, 0x000000, ""},
        {Reading(2550), true, CorrosionCellKind::NoValue, 0x000000, ""},
        // The alternate potential, when the flags ask for it.
        {[] {
             auto r = Reading(-700, TCorrosionReading::AlternateFlag);
             r.alternatePotential = -300;
             return r;
         }(),
         false, CorrosionCellKind::Value, 0x09ECF7, "-300"},
        // Excluded readings show as no reading at all.
        {Reading(-300, 0, TCorrosionReading::Excluded), false, CorrosionCellKind::Hidden, 0, ""},
        {Reading(-300, 0, TCorrosionReading::Excluded), true, CorrosionCellKind::Value, 0xF7726F, "1000*"},
    };
    for (const Case &c : cases) {
        const TCorrosionCellStyle s = CorrosionCellStyle(&c.reading, p, CorrosionColouring::Continuous, c.kr3500);
        const QString where = QStringLiteral("%1 kr3500=%2").arg(c.reading.potential).arg(c.kr3500);
        EXPECT_EQ(s.kind, c.kind) << where.toStdString();
        EXPECT_EQ(s.colour, c.colour) << where.toStdString();
        EXPECT_EQ(s.Text(), QString::fromLatin1(c.text)) << where.toStdString();
        // No colour may have bits set above the low 24.
        EXPECT_EQ(s.colour >> 24, 0U);
    }
    // A null reading gives a hidden cell.
    EXPECT_EQ(CorrosionCellStyle(nullptr, p, CorrosionColouring::Continuous, false).kind, CorrosionCellKind::Hidden);
}

TEST(CorrosionCellStyle, NoValueTakesTheLightBackground)
{
    GetColorScheme()->SetDark(false);
    const TCorrosionReading r = Reading(2550);
    // In the light scheme the no-value colour is 0xFFFFFF, where the dark scheme gave 0.
    EXPECT_EQ(CorrosionCellStyle(&r, TCorrosionParams(), CorrosionColouring::Chipping, false).colour, 0xFFFFFFU);
    // Back to dark, which the other tests assume.
    GetColorScheme()->SetDark(true);
}

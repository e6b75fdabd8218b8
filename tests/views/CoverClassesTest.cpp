/*
 * Checks CCoverClasses against the legend it builds: the step and row labels for given cover
 * limits and automatic maximum, labels converted by a factor and decimal count, and ClassOf on
 * readings in tenths. Labels keeps only the text of each legend row.
 */
#include "views/CoverClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Rows = std::vector<std::string>;

Rows Labels(const CCoverClasses &classes, double factor = 1.0, int decimals = 0)
{
    Rows out;
    for (const auto &row : classes.LegendRows(factor, decimals)) {
        out.push_back(row.label.toStdString());
    }
    return out;
}

TEST(CoverClasses, StepsAndLegendRows)
{
    struct Case
    {
        int lower, upper, autoMax, step;
        Rows rows;
    };
    // Rows read lower limit, upper limit, automatic maximum, expected step and labels. A lower
    // limit of 0 leaves out the "<lower" row, and in the 20 to 31 case the fifth range stretches
    // to 28-30 to end just below the upper limit.
    const Case cases[] = {
        {20, 31, 0, 2, {"<20", "20-21", "22-23", "24-25", "26-27", "28-30", ">=31"}},
        {10, 30, 0, 4, {"<10", "10-13", "14-17", "18-21", "22-25", "26-29", ">=30"}},
        {10, 255, 50, 7, {"<10", "10-16", "17-23", "24-30", "31-37", "38-44", ">=45"}},
        {0, 40, 0, 8, {"0-7", "8-15", "16-23", "24-31", "32-39", ">=40"}},
        {0, 255, 200, 30, {"0-29", "30-59", "60-89", "90-119", "120-149", ">=150"}},
        // limits ten apart: class 5 is the two covers below the upper limit
        {20, 30, 0, 2, {"<20", "20-21", "22-23", "24-25", "26-27", "28-29", ">=30"}},
    };
    for (const Case &c : cases) {
        const CCoverClasses classes(c.lower, c.upper, c.autoMax);
        EXPECT_EQ(classes.Step(), c.step) << c.lower << " " << c.upper;
        EXPECT_EQ(Labels(classes), c.rows) << c.lower << " " << c.upper;
    }
    // An automatic maximum of 200 gives an upper of 180.
    EXPECT_EQ(CCoverClasses(0, 255, 200).Upper(), 180);
    // An automatic maximum below lower + 10 is raised to it.
    EXPECT_EQ(CCoverClasses(30, 255, 5).Upper(), 40);
}

TEST(CoverClasses, ImperialLabelsRoundToFourHundredths)
{
    // Each edge converted to inches is rounded to a multiple of 0.04: 22 mm is 0.866 in and reads
    // 0.88.
    EXPECT_EQ(Labels(CCoverClasses(20, 31, 0), 1 / 25.4, 2),
              (Rows{"<0.80", "0.80-0.84", "0.88-0.92", "0.96-1.00", "1.04-1.08", "1.12-1.20", ">=1.24"}));
}

TEST(CoverClasses, ClassOfAgreesWithTheLegend)
{
    const CCoverClasses fixed(20, 31, 0);
    struct Case
    {
        unsigned tenths;
        int cls;
    };
    // Tenths of the same 20 to 31 classes: 199 is below 20 and so class 0, 309 is still class 5,
    // and from 2550 up ClassOf answers -1.
    for (const Case c : {Case{0, 0},
                         {199, 0},
                         {200, 1},
                         {219, 1},
                         {220, 2},
                         {250, 3},
                         {279, 4},
                         {280, 5},
                         {309, 5},
                         {310, 6},
                         {2549, 6},
                         {2550, -1},
                         {2600, -1}}) {
        EXPECT_EQ(fixed.ClassOf(c.tenths), c.cls) << c.tenths;
    }
    const CCoverClasses automatic(0, 255, 200); // step 30, class 6 from 150
    EXPECT_EQ(automatic.ClassOf(1499), 5);
    EXPECT_EQ(automatic.ClassOf(1500), 6);
    EXPECT_EQ(automatic.ClassOf(2000), 6);
}

} // namespace

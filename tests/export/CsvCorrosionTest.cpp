/*
 * Checks what the corrosion CSV export writes for one series: the settings rows, the statistics
 * block, the X/Y grid table, the X,Y,Z list and the closing total distance. It covers metric and
 * imperial units, readings that do not start at position 0, a store with no readings, and damaged
 * grid spacings. ThreeLines builds the small three-line grid that several cases share. Body
 * renders one series into text, and Lines and LinesAfter cut that text into rows for comparison.
 */
#include "CsvTestSupport.h"

#include "data/CorrosionParams.h"
#include "export/CsvExportCorrosion.h"

#include <gtest/gtest.h>

#include <limits>

using namespace CsvTest;

namespace {

// Spacing 150 mm x 100 mm; line 0 = -100, -200, -300; line 1 empty; line 2
// = -150, no value, -250 at positions 0..2.
TMeasSeries &ThreeLines(Folder &f, bool metric)
{
    // Reading the settings first keeps every other setting at the store's value, because
    // SetSettings writes the whole struct back.
    TMeasSeries &series = f.Add(TMeasSeries::KindCorrosion);
    CCorrosionData &store = *series.Corrosion();
    TCorrosionParams p;
    store.GetSettings(&p);
    p.gridSpacingX = 150;
    p.gridSpacingY = 100;
    p.metric = metric;
    store.SetSettings(p);
    AddPotential(store, 0, 0, -100);
    AddPotential(store, 0, 1, -200);
    AddPotential(store, 0, 2, -300);
    AddPotential(store, 2, 0, -150);
    AddPotential(store, 2, 1, TCorrosionReading::NoValue);
    AddPotential(store, 2, 2, -250);
    return series;
}

} // namespace

TEST(CsvCorrosion, MetricBody)
{
    Folder f;
    const QString text = Body<CCsvExportCorrosion>(ThreeLines(f, true));
    const QStringList lines = Lines(text);
    EXPECT_EQ(lines[0], QStringLiteral("Probe Type \tRod"));
    EXPECT_EQ(lines[1], QStringLiteral("Grid X Spacing (mm)\t150"));
    EXPECT_EQ(lines[2], QStringLiteral("Grid Y Spacing (mm)\t100"));
    EXPECT_EQ(lines[15], QStringLiteral("Half-cell Solution \tCu/CuSO4"));
    EXPECT_EQ(lines[16], QString());

    // Five readings count here. The median of -300, -250, -200, -150, -100 is -200, and the mean
    // is -1000 / 5 = -200. The squared deviations sum to 25000, and 25000 / 5 = 5000 gives sqrt
    // 70.7.
    EXPECT_EQ(LinesAfter(text, QStringLiteral("Statistical Data (mV)"), 7),
              L({"No. of Readings\t5", "Median\t-200", "Mean\t-200.0", "Standard Deviation\t70.7", "Lowest\t-300",
                 "Highest\t-100", ""}));
    // Column and line labels count from 1. X distance is index × 150 mm (0.15, 0.30 m), and Y
    // distance is line × 100 mm (0.10, 0.20 m).
    EXPECT_EQ(LinesAfter(text, QStringLiteral("Corrosion Data (mV) - [X/Y]"), 6),
              L({"Line\tX\t1\t2\t3\t", "Y\tDistance(m)\t0.00\t0.15\t0.30\t", "1\t0.00\t-100\t-200\t-300\t",
                 "2\t0.10\t--\t--\t--\t", "3\t0.20\t-150\t**\t-250\t", ""}));
    const QStringList list = LinesAfter(text, QStringLiteral("Corrosion Data (mV) - [X,Y,Z]"), 9);
    EXPECT_EQ(list[0], QStringLiteral("X\tY\tX-Distance(m)\tY-Distance(m)\tPotential(mV)"));
    // The list runs line by line, and the empty line takes a single "--" row at X 1.
    EXPECT_EQ(list.mid(1, 7),
              L({"1\t1\t0.00\t0.00\t-100", "2\t1\t0.15\t0.00\t-200", "3\t1\t0.30\t0.00\t-300", "1\t2\t0.00\t0.10\t--",
                 "1\t3\t0.00\t0.20\t-150", "2\t3\t0.15\t0.20\t**", "3\t3\t0.30\t0.20\t-250"}));
    EXPECT_EQ(list.mid(8), L({""}));
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\r\nTotal Distance (m)\t0.75\r\n"))) << text.right(60).toStdString();
}

TEST(CsvCorrosion, ImperialDistances)
{
    Folder f;
    const QString text = Body<CCsvExportCorrosion>(ThreeLines(f, false));
    const QStringList lines = Lines(text);
    // 150 mm / 25.4 = 5.905 inches, written as 5.91.
    EXPECT_EQ(lines[1], QStringLiteral("Grid X Spacing (\")\t5.91"));
    // Feet come with three decimals: 0.15 m / 0.3048 = 0.492 ft and 0.30 m gives 0.984 ft.
    EXPECT_EQ(LinesAfter(text, QStringLiteral("Corrosion Data (mV) - [X/Y]"), 2)[1],
              QStringLiteral("Y\tDistance(ft)\t0.000\t0.492\t0.984\t"));
    // 0.75 m / 0.3048 = 2.461 ft.
    EXPECT_TRUE(text.endsWith(QStringLiteral("Total Distance (ft)\t2.461\r\n"))) << text.right(60).toStdString();
}

TEST(CsvCorrosion, OffsetColumnsAndNoReadings)
{
    Folder f;
    TMeasSeries &offset = f.Add(TMeasSeries::KindCorrosion);
    // Readings at positions 4 to 9 head the columns 5 to 10, so the labels show position + 1
    // rather than counting from the first reading.
    for (int p = 4; p <= 9; ++p) {
        AddPotential(*offset.Corrosion(), 0, p, -10 * p);
    }
    EXPECT_EQ(LinesAfter(Body<CCsvExportCorrosion>(offset), QStringLiteral("Corrosion Data (mV) - [X/Y]"), 1)[0],
              QStringLiteral("Line\tX\t5\t6\t7\t8\t9\t10\t"));

    // With no readings the header rows are still written, only without columns, and the total
    // distance is 0.00.
    const QString empty = Body<CCsvExportCorrosion>(f.Add(TMeasSeries::KindCorrosion));
    EXPECT_EQ(LinesAfter(empty, QStringLiteral("Corrosion Data (mV) - [X/Y]"), 3),
              L({"Line\tX\t", "Y\tDistance(m)\t", ""}));
    EXPECT_EQ(LinesAfter(empty, QStringLiteral("Corrosion Data (mV) - [X,Y,Z]"), 3),
              L({"X\tY\tX-Distance(m)\tY-Distance(m)\tPotential(mV)", "", "Total Distance (m)\t0.00"}));
}

TEST(CsvCorrosion, SettingsRowsInTheirOrderWithTheirUnits)
{
    Folder f;
    TMeasSeries &series = f.Add(TMeasSeries::KindCorrosion);
    CCorrosionData &store = *series.Corrosion();
    TCorrosionParams p;
    store.GetSettings(&p);
    p.gridLimitsOn = true;
    p.gridLimitX = 12.5;
    p.gridLimitY = 7.25;
    p.orientation = 1;
    p.coarseGridFactor = 5;
    p.autoSave = false;
    p.highestThreshold = 100;
    p.lowestThreshold = -600;
    p.palette = 3;
    p.distributionResolution = 10;
    p.minPassiveLimit = -100.4;
    p.maxActiveLimit = -400.6;
    store.SetSettings(p);
    AddPotential(store, 0, 0, -100);

    // Rows 3 to 14 come after the probe type and the two spacings. -100.4 rounds to -100 and
    // -400.6 to -401, orientation 1 reads Left and palette 3 reads Red.
    const QStringList metric = Lines(Body<CCsvExportCorrosion>(series)).mid(3, 12);
    EXPECT_EQ(metric, L({"Enable Grid Limits \t☑", "Grid Limit X (m)\t12.50", "Grid Limit Y (m)\t7.25",
                         "Measurement Orientation \tLeft", "Coarse Grid Factor \t5 x", "Auto Save \t☐",
                         "Potential Max Threshold (Highest) (mV)\t100", "Potential Min Threshold (Lowest) (mV)\t-600",
                         "Potential Range Palette \tRed", "Distribution Resolution (mV)\t10",
                         "Minimum Passive Limit (mV)\t-100", "Maximum Active Limit (mV)\t-401"}));

    p.metric = false;
    p.gridLimitsOn = false;
    p.orientation = 7;
    store.SetSettings(p);
    const QStringList imperial = Lines(Body<CCsvExportCorrosion>(series)).mid(3, 4);
    // The grid-limit rows stay even with the limits off. 12.5 m / 0.3048 = 41.01 ft and 7.25 m
    // gives 23.79 ft, and orientation 7 has no name, so it reads Unknown.
    EXPECT_EQ(imperial, L({"Enable Grid Limits \t☐", "Grid Limit X (ft)\t41.01", "Grid Limit Y (ft)\t23.79",
                           "Measurement Orientation \tUnknown"}));
}

TEST(CsvCorrosion, DamagedGridSpacingsAreWrittenAsTheMapUsesThem)
{
    // What a damaged file may hold, and the spacing the map and the drawing
    // of the series use for it.
    const std::pair<double, double> cases[] = {
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {std::numeric_limits<double>::infinity(), 1.0},
        {-std::numeric_limits<double>::infinity(), 1.0},
        {1e300, 65535.0},
        {70000.0, 65535.0},
        {0.0, 1.0},
        {-150.0, 1.0},
    };
    // Each damaged spacing must export exactly like the spacing it stands for: non-finite, zero
    // and negative values give 1.0, and values above 65535 give 65535. The 30-character limit on
    // row 1 keeps a huge value from being written out in full.
    for (const bool metric : {true, false}) {
        for (const auto &[stored, usable] : cases) {
            SCOPED_TRACE(testing::Message() << stored << (metric ? " metric" : " imperial"));
            Folder f;
            TMeasSeries &series = ThreeLines(f, metric);
            CCorrosionData &store = *series.Corrosion();
            TCorrosionParams p;
            store.GetSettings(&p);
            p.gridSpacingX = p.gridSpacingY = usable;
            store.SetSettings(p);
            // The expected text comes from the same store with the usable spacing, so both exports
            // differ only in the stored spacing.
            const QString expected = Body<CCsvExportCorrosion>(series);
            p.gridSpacingX = p.gridSpacingY = stored;
            store.SetSettings(p);
            const QString written = Body<CCsvExportCorrosion>(series);
            EXPECT_EQ(written, expected);
            EXPECT_LE(Lines(written)[1].size(), 30) << Lines(written)[1].toStdString();
        }
    }
}

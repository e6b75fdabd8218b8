/*
 * Checks the covermeter CSV export in measurement modes 1 to 4, which the case names call single
 * line, multi line, area scan and cross line. It covers settings rows that show dashes where a
 * setting does not apply, and the cover-data tables in plain, detailed and raw form. It also
 * covers the statistics and DBV blocks, the snapshot tables, imperial units and the total
 * distance. CoverSeries makes a series of a given mode and unit system; unit system 0 writes
 * metres and 2 writes feet and inches. TableRows gives the rows of a cover-data table for the
 * checks on row count, tab count and leading cells.
 */
#include "CsvTestSupport.h"

#include "export/CsvExportCovermeter.h"

#include <gtest/gtest.h>

using namespace CsvTest;

namespace {

TMeasSeries &CoverSeries(Folder &f, int mode, int unitSystem = 0)
{
    TMeasSeries &series = f.Add(TMeasSeries::KindCover);
    series.Cover()->SetMeasurementMode(mode);
    series.Cover()->Settings().unitSystem = unitSystem;
    return series;
}

// The rows of the first cover-data table, after its two title lines.
QStringList TableRows(const QString &text)
{
    const QStringList lines = Lines(text);
    // The loop does not stop at a match, so at ends on the last line starting with "Cover Data".
    // With no such line the result is empty.
    qsizetype at = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QStringLiteral("Cover Data"))) {
            at = i;
        }
    }
    if (at < 0) {
        return {};
    }
    QStringList rows;
    // at + 3 skips the heading and its two title lines, and the rows end at the first empty line
    // or at the end of the text.
    for (qsizetype i = at + 3; i < lines.size() && !lines[i].isEmpty(); ++i) {
        rows << lines[i];
    }
    return rows;
}

} // namespace

TEST(CsvCovermeter, SingleLineSettingsShowDashesForOtherModes)
{
    Folder f;
    TMeasSeries &series = CoverSeries(f, 1);
    series.Cover()->Settings().diameterX = 16;
    const QStringList lines = Lines(Body<CCsvExportCovermeter>(series));
    EXPECT_EQ(lines[1], QStringLiteral("Rebar Diameter \u00D81 Scan-X (mm)\t16"));
    EXPECT_EQ(lines[2], QStringLiteral("Rebar Diameter \u00D82 Scan-Y \t-"));
    EXPECT_TRUE(lines.contains(QStringLiteral("Line Height (cm)\t-")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Align Rebar Positions \t-")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Grid Width (cm)\t-")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Signal Strength: Gain \t-")));
    // One data column per statistics block, and no tables without lines.
    EXPECT_TRUE(lines.contains(QStringLiteral("Statistical Data (mm)\t\tScan-X")));
    EXPECT_TRUE(lines.contains(QStringLiteral("DBV Statistical Data (mm)\tScan-X")));
    EXPECT_EQ(lines.filter(QStringLiteral("Cover Data")).size(), 0);
    // With no readings the total distance is 0.000 m, written with three decimals.
    EXPECT_EQ(lines.back(), QStringLiteral("Total Distance (m)\t0.000"));
}

TEST(CsvCovermeter, MultiLineTablesByDetailAndRawFlags)
{
    Folder f;
    TMeasSeries &series = CoverSeries(f, 2);
    CCovermeterData &store = *series.Cover();
    for (int line = 0; line < 3; ++line) {
        for (int p = 10; p <= 40; ++p) {
            store.InsertReading(line, p, CoverReading(300 + p, p % 10 == line));
        }
    }
    store.InsertReading(1, 41, CoverReading(CoverNoValue, false));
    store.GetReading(2, 22)->marks = MarkMasked;

    // The plain table has one row per bar position, which gives 4 + 3 + 2 = 9 once the masked bar
    // at 22 is dropped.
    const QString plain = Body<CCsvExportCovermeter>(series);
    EXPECT_FALSE(store.DbvCut()); // writing changes nothing in the store
    const QStringList titles = LinesAfter(plain, QStringLiteral("Cover Data"), 2);
    ASSERT_EQ(titles.size(), 2);
    EXPECT_TRUE(titles[0].startsWith(QStringLiteral("Scan-X\tLine 1\tLine 2\t")));
    EXPECT_TRUE(titles[0].endsWith(QStringLiteral("\tLine 62\t")));
    EXPECT_TRUE(titles[1].startsWith(QStringLiteral("Distance (m)\tCover over Rebar (mm)\tCover over Rebar (mm)\t")));
    QStringList rows = TableRows(plain);
    // Bars at positions ending in 0, 1 and 2 (line 2's bar at 22 is masked).
    ASSERT_EQ(rows.size(), 9);
    for (const QString &row : rows) {
        EXPECT_EQ(Tabs(row), 63) << row.toStdString();
    }
    // Distances here work out to position × 2.749 mm: 10 × 2.749 = 27.5 mm gives 0.027 m, and row
    // 4 is position 21, which gives 57.7 mm, or 0.058 m.
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("0.027\t31.0\t\t\t"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[4].startsWith(QStringLiteral("0.058\t\t32.1\t\t\t"))) << rows[4].toStdString();

    // Detailed: every position of the range (0, since empty slots report 0,
    // up to the last reading at 41), two cells per slot.
    rows = TableRows(Body<CCsvExportCovermeter>(series, true));
    // Positions 0 to 41 give 42 rows, and 125 tabs = 1 + 62 × 2 cells.
    ASSERT_EQ(rows.size(), 42);
    for (const QString &row : rows) {
        EXPECT_EQ(Tabs(row), 125) << row.toStdString();
    }
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("0.000\t\t\t\t\t\t\t\t")));
    EXPECT_TRUE(rows[10].startsWith(QStringLiteral("0.027\t31.0\t31.0\t31.0\t\t31.0\t\t"))) << rows[10].toStdString();
    EXPECT_TRUE(rows[22].startsWith(QStringLiteral("0.060\t32.2\t\t32.2\t\t32.2\t\t"))) << rows[22].toStdString();
    EXPECT_TRUE(rows[41].startsWith(QStringLiteral("0.113\t\t\t\t\t\t\t"))) << rows[41].toStdString();

    // The raw flag adds two more cells per slot, so each row has 1 + 62 × 4 = 249 tabs, and the
    // titles leave three empty cells after each line name.
    const QString raw = Body<CCsvExportCovermeter>(series, true, true);
    rows = TableRows(raw);
    ASSERT_EQ(rows.size(), 42);
    for (const QString &row : rows) {
        EXPECT_EQ(Tabs(row), 249) << row.toStdString();
    }
    EXPECT_TRUE(rows[10].startsWith(QStringLiteral("0.027\t100.00\t200.00\t31.0\t31.0\t"))) << rows[10].toStdString();
    EXPECT_TRUE(
        LinesAfter(raw, QStringLiteral("Cover Data"), 1)[0].startsWith(QStringLiteral("Scan-X\tLine 1\t\t\t\tLine 2")));
}

TEST(CsvCovermeter, DetailedListWritesEveryCoverButTheNoValueMark)
{
    Folder f;
    TMeasSeries &series = CoverSeries(f, 2);
    CCovermeterData &store = *series.Cover();
    // 2549 is written as 254.9, and the NoValue reading leaves both cells empty. 65535 without the
    // bar flag fills only the first cell, as 6553.5.
    store.InsertReading(0, 0, CoverReading(2549));
    store.InsertReading(0, 1, CoverReading(CoverNoValue));
    store.InsertReading(0, 2, CoverReading(2600));
    store.InsertReading(0, 3, CoverReading(65535, false));
    const QStringList rows = TableRows(Body<CCsvExportCovermeter>(series, true));
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("0.000\t254.9\t254.9\t\t\t"))) << rows[0].toStdString();
    // Positions 1 and 3 give 2.7 mm and 8.2 mm, which round to 0.003 m and 0.008 m.
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("0.003\t\t\t\t\t"))) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith(QStringLiteral("0.005\t260.0\t260.0\t\t\t"))) << rows[2].toStdString();
    EXPECT_TRUE(rows[3].startsWith(QStringLiteral("0.008\t6553.5\t\t\t\t"))) << rows[3].toStdString();
    // The bar list keeps to covers below 255 mm.
    EXPECT_EQ(TableRows(Body<CCsvExportCovermeter>(series)).size(), 3);
    // The 260.0 cover at position 2 is at or above 255 mm, so the plain row there starts with an
    // empty cover cell.
    EXPECT_TRUE(TableRows(Body<CCsvExportCovermeter>(series))[2].startsWith(QStringLiteral("0.005\t\t\t")));
}

TEST(CsvCovermeter, AreaScanGridRowsStartOnTheGridOfLineZero)
{
    Folder f;
    TMeasSeries &series = CoverSeries(f, 3);
    CCovermeterData &store = *series.Cover();
    store.SetPositionScale(2.749);
    // 99 mm / 2.749 mm per count = 36.01, so the grid step is 36 counts.
    store.Settings().gridWidth = 99; // 36 position counts
    for (int p = 1000; p <= 1100; ++p) {
        store.InsertReading(0, p, CoverReading(static_cast<std::uint16_t>(200 + (p % 7)), p % 3 == 0));
    }
    const QString text = Body<CCsvExportCovermeter>(series);
    EXPECT_TRUE(Lines(text).contains(QStringLiteral("Cover Data [Area-Scan]")));
    const QStringList rows = TableRows(text);
    // Rows sit at 1000 − 36k. They run back to −8 counts (−8 × 2.749 = −22 mm) and forward to 1072
    // counts (2.947 m), which makes (1080 / 36) + 1 = 31 rows.
    ASSERT_EQ(rows.size(), 31);
    EXPECT_TRUE(rows.front().startsWith(QStringLiteral("-0.022\t\t")));
    EXPECT_TRUE(rows.back().startsWith(QStringLiteral("2.947\t"))) << rows.back().toStdString();
    // The row of 1000 covers 1001..1036 (its start belongs to the row
    // before); the smallest bar cover there is at 1008 (1008 % 7 == 0).
    const qsizetype at = rows.indexOf(QRegularExpression(QStringLiteral("^2\\.749\\t.*")));
    ASSERT_GE(at, 0);
    EXPECT_TRUE(rows[at].startsWith(QStringLiteral("2.749\t20.0\t\t"))) << rows[at].toStdString();

    // The detailed form writes the area scan as a multi-line table instead.
    EXPECT_TRUE(Lines(Body<CCsvExportCovermeter>(series, true)).contains(QStringLiteral("Cover Data [Multi-Line]")));
}

TEST(CsvCovermeter, ImperialCoversRoundUpToFiftiethsOfAnInch)
{
    Folder f;
    TMeasSeries &series = CoverSeries(f, 2, 2);
    series.Cover()->InsertReading(0, 5, CoverReading(254));
    series.Cover()->InsertReading(0, 9, CoverReading(255));
    const QStringList rows = TableRows(Body<CCsvExportCovermeter>(series));
    ASSERT_EQ(rows.size(), 2);
    // 254 tenths are 25.4 mm, exactly 1.00 inch, and 255 tenths (1.004 inch) round up to 1.02.
    // Distances are in feet: 5 × 2.749 mm = 0.045 ft is written as 0.05.
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("0.05\t1.00\t"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].startsWith(QStringLiteral("0.08\t1.02\t"))) << rows[1].toStdString();
}

TEST(CsvCovermeter, CrossLineWritesBothAxesAndSnapshotLineNames)
{
    Folder f;
    TMeasSeries &series = CoverSeries(f, 4);
    CCovermeterData &store = *series.Cover();
    store.InsertReading(2, 10, CoverReading(300));
    store.InsertReading(62, 20, CoverReading(310));
    TSnapshotReading snap;
    snap.cover = 305;
    snap.diameter = 16;
    snap.signal1 = 0.5f;
    snap.signal2 = 0.25f;
    store.InsertSnapshot(2, 10, snap);
    store.InsertSnapshot(62, 20, snap);
    // The third argument turns on the RAW1 and RAW2 snapshot columns, written with five decimals.
    const QString text = Body<CCsvExportCovermeter>(series, false, true);
    const QStringList lines = Lines(text);
    EXPECT_TRUE(lines.contains(QStringLiteral("Statistical Data (mm)\t\tScan-X\tScan-Y")));
    EXPECT_TRUE(lines.contains(QStringLiteral("DBV Statistical Data (mm)\tScan-X\t\tScan-Y")));
    EXPECT_EQ(LinesAfter(text, QStringLiteral("Snapshot Data"), 4),
              L({"Line\tDistance (mm)\tCover (mm)\tDiameter (mm)\t RAW1\t RAW2", "X: 3\t27\t31\t16\t0.50000\t0.25000\t",
                 "Y: 1\t55\t31\t16\t0.50000\t0.25000\t", ""}));
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Scan-[XY]\\tLine 1\\t"))).size(), 2);
}

TEST(CsvCovermeter, NeighbourCorrectionRowsAndImperialSnapshots)
{
    Folder f;
    TMeasSeries &series = CoverSeries(f, 1, 2);
    TCoverEvalSettings &s = series.Cover()->Settings();
    s.correctionAvailable = true;
    s.neighbourCorrection = true;
    s.calibrationOn = true;
    s.measuredCover = 30;
    s.spacingX = 150;
    TSnapshotReading snap;
    snap.cover = 254;
    snap.diameter = 16;
    // Position 100 is 274.9 mm, written as 11 inches.
    series.Cover()->InsertSnapshot(0, 100, snap);
    const QString text = Body<CCsvExportCovermeter>(series);
    const QStringList lines = Lines(text);
    EXPECT_TRUE(lines.contains(QStringLiteral("Artificial Intelligence / Neighboring Rebar Correction \t\u2611")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Cover Calibration \t\u2611")));
    // The calibration inputs keep millimetres, with the cover unit's decimals.
    EXPECT_TRUE(lines.contains(QStringLiteral("Measured Cover (mm)\t30.00")));
    // With neighbour correction on, the X spacing row carries a value instead of a dash.
    EXPECT_EQ(lines.filter(QStringLiteral("Rebar Spacing a1 Scan-X")).size(), 1);
    EXPECT_FALSE(lines.contains(QStringLiteral("Rebar Spacing a1 Scan-X \t-")));
    // Inches with two decimals, bar numbers under "#", one line: no axis
    // prefix.
    const QStringList snapshots = LinesAfter(text, QStringLiteral("Snapshot Data"), 3);
    ASSERT_EQ(snapshots.size(), 3);
    EXPECT_EQ(snapshots[0], QStringLiteral("Line\tDistance (\")\tCover (\")\tDiameter (#)"));
    EXPECT_TRUE(snapshots[1].startsWith(QStringLiteral("1\t11\t0.98\t"))) << snapshots[1].toStdString();
    EXPECT_TRUE(snapshots[1].endsWith(u'\t'));
    EXPECT_EQ(snapshots[2], QString());
}

TEST(CsvCovermeter, CrossLineSettingsAndStatisticsOfBothAxes)
{
    Folder f;
    TMeasSeries &series = CoverSeries(f, 4);
    TCoverEvalSettings &s = series.Cover()->Settings();
    s.neighbourCorrection = true; // rebar correction on: with Cross-Line the second axis counts
    s.diameterX = 16;
    s.spacingX = 150;
    s.diameterY = 12;
    s.spacingY = 200;
    s.signalGain = 0.756;
    s.signalOffset = 0.125;
    s.sharpening = true;
    s.minLimit = 25;
    CCovermeterData &store = *series.Cover();
    // 25 bars of 30 mm on the second X line, 25 of 20 mm on the second Y
    // line: equal covers make both quantiles the cover itself.
    for (int p = 0; p < 25; ++p) {
        store.InsertReading(1, 10 + 10 * p, CoverReading(300));
        store.InsertReading(63, 10 + 10 * p, CoverReading(200));
    }
    const QString text = Body<CCsvExportCovermeter>(series);
    const QStringList lines = Lines(text);
    // The 150 mm and 200 mm spacings are written in centimetres, as 15 and 20.
    EXPECT_EQ(lines.mid(1, 5),
              L({"Rebar Diameter Ø1 Scan-X (mm)\t16", "Rebar Diameter Ø2 Scan-Y (mm)\t12", "Rebar Correction \t☑",
                 "Rebar Spacing a1 Scan-X (cm)\t15", "Rebar Spacing a2 Scan-Y (cm)\t20"}));
    // Gain and offset are written with two decimals, so 0.756 becomes 0.76 and 0.125 becomes 0.12.
    EXPECT_EQ(lines.mid(21, 3),
              L({"Signal Strength: Gain \t0.76", "Signal Strength: Offset \t0.12", "Signal Strength: Sharpening \t☑"}));
    // The snapshot column has no readings and shows dashes, while equal covers give a deviation of
    // 0.0.
    EXPECT_EQ(
        LinesAfter(text, QStringLiteral("Statistical Data (mm)\t\tScan-X\tScan-Y"), 8),
        L({"\tSnapshots\tCover over Rebars\tCover over Rebars", "No. of Readings\t0\t25\t25", "Median\t-\t30.0\t20.0",
           "Mean\t-\t30.0\t20.0", "Standard Deviation\t-\t0.0\t0.0", "Lowest\t-\t30\t20", "Highest\t-\t30\t20", ""}));
    // Each axis takes a value and a verdict column; 30 mm passes the 25 mm
    // minimum, 20 mm does not.
    EXPECT_EQ(LinesAfter(text, QStringLiteral("DBV Statistical Data (mm)\tScan-X\t\tScan-Y"), 8),
              L({"\tCover over Rebars\t\tCover over Rebars", "No. of Readings\t25\t\t25", "Median\t30.0\t\t20.0",
                 "Mean\t30.0\t\t20.0", "F(Cmin)\t0.0%\t\t100.0%", "C(5%)\t30\tAccepted\t20\tNot Accepted",
                 "C(10%)\t30\tAccepted\t20\tNot Accepted", ""}));

    // Without rebar correction the second axis shows dashes.
    s.neighbourCorrection = false;
    // Settings() hands back a reference, so the change made through s shows in this export without
    // a SetSettings call.
    const QStringList off = Lines(Body<CCsvExportCovermeter>(series));
    EXPECT_EQ(off.mid(2, 4), L({"Rebar Diameter Ø2 Scan-Y \t-", "Rebar Correction \t☐", "Rebar Spacing a1 Scan-X \t-",
                                "Rebar Spacing a2 Scan-Y \t-"}));
}

TEST(CsvCovermeter, TotalDistanceOfTheScannedLines)
{
    // Two lines spanning 400 positions of 2.5 mm each: 2000 mm scanned; a
    // line of two readings does not count.
    const struct
    {
        int unitSystem;
        const char *line;
    } cases[] = {{0, "Total Distance (m)\t2.000"}, {2, "Total Distance (ft)\t6.56"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.unitSystem);
        Folder f;
        TMeasSeries &series = CoverSeries(f, 2, c.unitSystem);
        CCovermeterData &store = *series.Cover();
        store.SetPositionScale(2.5);
        for (int p : {0, 200, 400}) {
            store.InsertReading(0, p, CoverReading(300));
            store.InsertReading(1, p + 100, CoverReading(300));
        }
        store.InsertReading(2, 0, CoverReading(300));
        store.InsertReading(2, 1000, CoverReading(300));
        EXPECT_EQ(Lines(Body<CCsvExportCovermeter>(series)).back(), QString::fromUtf8(c.line));
    }
}

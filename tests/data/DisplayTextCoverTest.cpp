/*
 * Checks the display texts on the cover meter side. CCoverSettings turns TCoverEvalSettings and
 * the scanned lines of a CCovermeterData into values, units and names for each unit system and
 * mode, and CStatTextBuilder turns bar covers, spacings and snapshots into the three stat text
 * records. Tests fill a store through the CoverTest helpers or through its settings reference,
 * build a settings object or a builder over it, and compare strings, some of them loaded from the
 * resource string table. Tests that change the store after building settings call Update before
 * reading. Imperial cases convert millimetres at 25.4 per inch.
 */
#include "CoverTestSupport.h"
#include "resources/StringIds.h"

#include "data/CoverSettings.h"
#include "data/StatTextBuilder.h"
#include "data/UnitHelpers.h"
#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include <vector>

using namespace CoverTest;

namespace {

const QString Inch = QStringLiteral("\"");

// Inserts one bar per cover on a line, at positions 0, step, 2 × step and so on. Covers are in
// tenths of a millimetre, so 250 is 25 mm.
void AddBars(CCovermeterData &store, int line, const std::vector<std::uint16_t> &covers, int step = 10)
{
    std::int32_t position = 0;
    for (std::uint16_t c : covers) {
        ASSERT_TRUE(store.InsertReading(line, position, Bar(c)));
        position += step;
    }
}

} // namespace

TEST(DisplayTextBarDiameter, FollowsTheUnitSystem)
{
    constexpr double k = 0.31496062992125984; // eighths of an inch per mm
    const struct
    {
        int unitSystem;
        int mm;
        double expected;
    } cases[] = {
        {0, 16, 16.0},     {0, 3, 3.0},       {4, 16, 16.0},  // unchanged outside 1..3
        {1, 16, 16.0},     {1, 20, 19.0},     {1, 60, 57.0},  // Japanese sizes
        {2, 16, 15 * k},   {3, 16, 15 * k},                   // #5 back in whole mm is 15
        {2, 25, 25 * k},   {2, 32, 31 * k},   {3, 10, 9 * k}, // #8, #10, #3
        {2, 127, 127 * k}, {2, 255, 254 * k}, {2, 0, 0.0},
    };
    // Unit systems 2 and 3 map millimetres to a bar size and back to whole millimetres, then scale
    // by k. For example, 16 mm returns as 15 mm, and 15 × k = 4.72 eighths. The largest uint8_t
    // input, 255, returns as 254. Unit system 1 maps to Japanese sizes, such as 20 to 19.
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(BarDiameterInUnit(c.unitSystem, static_cast<uint8_t>(c.mm)), c.expected)
            << c.unitSystem << " " << c.mm;
    }
}

TEST(DisplayTextCoverSettings, UnitsAndLengthsPerUnitSystem)
{
    CCovermeterData store;
    // The settings are edited in place through the store's reference, before any CCoverSettings
    // reads them.
    TCoverEvalSettings &s = store.Settings();
    s.diameterX = 16;
    s.diameterY = 20;
    s.spacingX = 150;
    s.spacingY = 200;
    s.gridWidth = 300;
    struct Case
    {
        int unitSystem;
        bool lengthsInMm;
        const char *diameterX, *diameterY, *diameterUnit;
        const char *spacingX, *spacingY, *spacingUnit;
        const char *lineHeight, *gridWidth, *distanceUnit, *coverUnit;
    };
    // Unit systems 2 and 3 show diameters as bar numbers with "#", but only system 2 converts
    // lengths to inches: 150 mm / 25.4 = 5.9 gives "6.0", and 300 mm gives "12". With lengthsInMm
    // false, lengths show in centimetres, so 150 mm is "15". The cover unit ignores that flag and
    // is inches only in unit system 2.
    const Case cases[] = {
        {2, true, "5", "6", "#", "6.0", "8.0", "\"", "2", "12", "\"", "\""},
        {3, true, "5", "6", "#", "150", "200", "mm", "50", "300", "mm", "mm"},
        {3, false, "5", "6", "#", "15", "20", "cm", "5", "30", "cm", "mm"},
        {0, true, "16", "20", "mm", "150", "200", "mm", "50", "300", "mm", "mm"},
        {1, false, "16", "19", "mm", "15", "20", "cm", "5", "30", "cm", "mm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.unitSystem << (c.lengthsInMm ? " mm" : " cm"));
        store.SetUnitSystem(c.unitSystem);
        const CCoverSettings settings(&store, c.lengthsInMm);
        QString value;
        QString unit;
        // The returned string joins value, a space and unit; value and unit also come back
        // separately through the pointers.
        EXPECT_EQ(settings.GetRebarDiameter(0, &value, &unit),
                  QString::fromUtf8(c.diameterX) + u' ' + QString::fromUtf8(c.diameterUnit));
        EXPECT_EQ(unit, QString::fromUtf8(c.diameterUnit));
        settings.GetRebarDiameter(1, &value, nullptr);
        EXPECT_EQ(value, QString::fromUtf8(c.diameterY));
        EXPECT_EQ(settings.GetRebarSpacing(0, &value, &unit),
                  QString::fromUtf8(c.spacingX) + u' ' + QString::fromUtf8(c.spacingUnit));
        EXPECT_EQ(value, QString::fromUtf8(c.spacingX));
        settings.GetRebarSpacing(1, &value, nullptr);
        EXPECT_EQ(value, QString::fromUtf8(c.spacingY));
        // The first argument selects a mode. Line height has a value in mode 2 and grid width in
        // mode 4, so both show here.
        settings.GetLineHeight(2, &value, &unit);
        EXPECT_EQ(value, QString::fromUtf8(c.lineHeight));
        EXPECT_EQ(unit, QString::fromUtf8(c.distanceUnit));
        settings.GetGridWidth(4, &value, nullptr);
        EXPECT_EQ(value, QString::fromUtf8(c.gridWidth));
        EXPECT_EQ(settings.GetCoverUnit().text, QString::fromUtf8(c.coverUnit));
    }
}

TEST(DisplayTextCoverSettings, ValuesOutsideTheirModeOrAxisAreEmpty)
{
    CCovermeterData store;
    const CCoverSettings settings(&store, true);
    QString value = QStringLiteral("x");
    QString unit;
    // Line height has no value in mode 1, yet the unit pointer is still filled, while the result
    // and the value are empty.
    EXPECT_TRUE(settings.GetLineHeight(1, &value, &unit).isEmpty());
    EXPECT_TRUE(value.isEmpty());
    EXPECT_EQ(unit, QStringLiteral("mm"));
    // Line height and grid width both read 50 mm in a fresh store.
    EXPECT_EQ(settings.GetLineHeight(4), QStringLiteral("50 mm"));
    EXPECT_TRUE(settings.GetGridWidth(2).isEmpty());
    EXPECT_EQ(settings.GetGridWidth(3), QStringLiteral("50 mm"));
    // For axis 2 the rebar diameter returns empty and also clears value and unit.
    EXPECT_TRUE(settings.GetRebarDiameter(2, &value, &unit).isEmpty());
    EXPECT_TRUE(value.isEmpty());
    EXPECT_TRUE(unit.isEmpty());
    EXPECT_EQ(settings.GetAxisDiameter(2), 0);
    // Axis 1, the Y axis, has a diameter of 6 in a fresh store; axis 2 has none.
    EXPECT_EQ(settings.GetAxisDiameter(1), 6);
    QString check = QStringLiteral("x");
    // In mode 3 the align flag is returned with an empty check text; in mode 4 the text is the
    // check mark.
    EXPECT_TRUE(settings.GetAlignRebarPositions(3, &check));
    EXPECT_TRUE(check.isEmpty());
    settings.GetAlignRebarPositions(4, &check);
    EXPECT_EQ(check, CheckMarkText(true));
}

TEST(DisplayTextCoverSettings, LimitsAndOffsetShowDashWhenOff)
{
    CCovermeterData store;
    {
        const CCoverSettings settings(&store, true); // minimum 0, maximum 255, offset 0
        QString value;
        // Limits that are off still return their raw values; only the texts turn into dashes.
        EXPECT_EQ(settings.GetMinCoverValue(&value), 0);
        EXPECT_EQ(value, QStringLiteral("-"));
        EXPECT_FALSE(settings.IsMinCoverOn());
        EXPECT_EQ(settings.GetMaxCoverValue(&value), 255);
        EXPECT_EQ(value, QStringLiteral("-"));
        QString check;
        EXPECT_FALSE(settings.IsMaxCoverOn(&check));
        EXPECT_EQ(check, CheckMarkText(false));
        EXPECT_EQ(settings.GetCoverOffsetValue(&value), QStringLiteral("-"));
        EXPECT_FALSE(settings.IsCoverOffsetOn());
    }
    store.SetLowerLimit(20, false);
    store.SetUpperLimit(60, false);
    store.SetCoverOffset(5, false);
    struct Case
    {
        int unitSystem;
        const char *min, *max, *offset;
    };
    // Imperial covers move in steps of 0.04 inch.
    for (const Case &c : {Case{2, "0.80", "2.36", "0.20 \""}, Case{0, "20", "60", "5 mm"}}) {
        SCOPED_TRACE(c.unitSystem);
        store.SetUnitSystem(c.unitSystem);
        const CCoverSettings settings(&store, true);
        QString value;
        // The returned numbers stay in millimetres, while the imperial texts snap to 0.04 inch. 20
        // / 25.4 = 0.787 rounds to 20 steps, "0.80"; 60 / 25.4 = 2.362 rounds to 59 steps, "2.36";
        // and 5 / 25.4 = 0.197 rounds to 5 steps, "0.20".
        EXPECT_EQ(settings.GetMinCoverValue(&value), 20);
        EXPECT_EQ(value, QLatin1String(c.min));
        EXPECT_TRUE(settings.IsMinCoverOn());
        EXPECT_EQ(settings.GetMaxCoverValue(&value), 60);
        EXPECT_EQ(value, QLatin1String(c.max));
        EXPECT_TRUE(settings.IsMaxCoverOn());
        // Without a pointer the offset comes back as one string that includes its unit.
        EXPECT_EQ(settings.GetCoverOffsetValue(), QLatin1String(c.offset));
        EXPECT_TRUE(settings.IsCoverOffsetOn());
    }
}

TEST(DisplayTextCoverSettings, MeasuringRangeWithEvaluationMethod)
{
    struct Case
    {
        int range;
        bool correction, calibration;
        int diameterX, diameterY;
        const char *text;
    };
    // The text joins range name and evaluation method. Neighbour correction gives NRC even with
    // calibration on. AI shows for range 0 with correction, calibration off and diameter X not
    // above Y. CAL comes from calibration without correction, and an unknown range shows a dash.
    const Case cases[] = {
        {1, false, true, 16, 16, "Large (CAL)"},   {0, true, false, 16, 20, "Standard (AI)"},
        {0, true, true, 20, 16, "Standard (NRC)"}, // diameter X above Y
        {2, true, false, 16, 16, "Spot (NRC)"},    // the network serves range 0 only
        {3, false, false, 16, 16, "Auto (None)"},  {7, false, false, 16, 16, "- (None)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        CCovermeterData store;
        TCoverEvalSettings &s = store.Settings();
        s.measuringRange = c.range;
        s.neighbourCorrection = c.correction;
        s.correctionAvailable = true;
        s.calibrationOn = c.calibration;
        s.diameterX = static_cast<uint8_t>(c.diameterX);
        s.diameterY = static_cast<uint8_t>(c.diameterY);
        const CCoverSettings settings(&store, true);
        QString text;
        EXPECT_EQ(settings.GetMeasuringRange(&text), c.range);
        EXPECT_EQ(text, QLatin1String(c.text));
    }
    CCovermeterData store;
    store.Settings().measuringRange = 1;
    store.Settings().calibrationOn = true;
    QString text;
    CCoverSettings(&store, true).GetMeasuringRange(&text);
    // The range name comes from the string table, so this case holds in any translation.
    EXPECT_EQ(text, LoadResString(IdsRangeLarge) + QStringLiteral(" (CAL)"));

    // A record without a store never ran an update.
    const CCoverSettings empty(nullptr, true);
    // A record without a store keeps its initial range 4, which shows as a dash.
    EXPECT_EQ(empty.GetMeasuringRange(&text), 4);
    EXPECT_EQ(text, QStringLiteral("-"));
}

TEST(DisplayTextCoverSettings, OrientationFromThePredominantReadingType)
{
    const struct
    {
        int type; // -1: no reading
        const char *symbol, *name;
    } cases[] = {
        {3, "\u25C7", "Wall"},    {5, "__", "Floor"},        {6, "\u00AF\u00AF", "Ceiling"},
        {0, "\u2716", "Unknown"}, {-1, "\u2716", "Unknown"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CCovermeterData store;
        if (c.type >= 0) {
            // The reading type sits in the flag bits from bit 10 upward. Types 3, 5 and 6 name an
            // orientation, while type 0 and an empty store give Unknown.
            ASSERT_TRUE(store.InsertReading(0, 0, Reading(1.0F, StandardFlags | (c.type << 10))));
        }
        const CCoverSettings settings(&store, true);
        EXPECT_EQ(settings.GetOrientationSymbol(), QString::fromUtf8(c.symbol));
        EXPECT_EQ(settings.GetOrientationName(), QString::fromUtf8(c.name));
        // The probe position reuses the orientation name.
        EXPECT_EQ(settings.GetProbePosition(), QString::fromUtf8(c.name));
    }
}

TEST(DisplayTextCoverSettings, AxesInUseFollowTheScannedLines)
{
    const struct
    {
        const char *what;
        std::vector<int> lines;
        bool x, y;
    } cases[] = {
        {"nothing scanned", {}, false, false},
        {"X lines", {0, 3}, true, false},
        {"Y lines only", {62}, false, true},
        {"both", {1, 70}, true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CCovermeterData store;
        for (const int line : c.lines) {
            FillLine(store, line, std::vector<float>(20, 1.0F));
        }
        const CCoverSettings settings(&store, true);
        EXPECT_EQ(settings.HasAxis(0), c.x);
        EXPECT_EQ(settings.HasAxis(1), c.y);
        EXPECT_FALSE(settings.HasAxis(2));
        EXPECT_FALSE(settings.HasAxis(-1));
    }
}

TEST(DisplayTextCoverSettings, CalibrationInputsAreClampedMillimetres)
{
    struct Case
    {
        int measured, reference, diameter;
        const char *measuredText, *referenceText, *diameterText;
    };
    // Calibration inputs are clamped: 0 becomes 1, 200 and 191 become 190, a diameter of 3 becomes
    // 6 and 50 becomes 40, while values inside the range pass unchanged and show with two
    // decimals.
    for (const Case &c : {Case{0, 0, 3, "1.00", "1.00", "6"}, Case{200, 191, 50, "190.00", "190.00", "40"},
                          Case{35, 40, 12, "35.00", "40.00", "12"}}) {
        CCovermeterData store;
        store.SetUnitSystem(2); // no inch factor: these stay millimetres
        store.Settings().measuredCover = static_cast<uint8_t>(c.measured);
        store.Settings().referenceCover = static_cast<uint8_t>(c.reference);
        store.Settings().calibrationDiameter = static_cast<uint8_t>(c.diameter);
        const CCoverSettings settings(&store, true);
        QString value;
        QString unit;
        settings.GetMeasuredCover(&value, &unit);
        EXPECT_EQ(value, QLatin1String(c.measuredText));
        EXPECT_EQ(unit, QStringLiteral("mm"));
        settings.GetReferenceCover(&value, &unit);
        EXPECT_EQ(value, QLatin1String(c.referenceText));
        EXPECT_EQ(unit, QStringLiteral("mm"));
        settings.GetDiameterSetting(&value, &unit);
        EXPECT_EQ(value, QLatin1String(c.diameterText));
        EXPECT_EQ(unit, QStringLiteral("mm"));
    }
}

TEST(DisplayTextCoverSettings, NamedValuesAndFlags)
{
    CCovermeterData store;
    TCoverEvalSettings &s = store.Settings();
    s.probeClass = 2;
    s.coverCalculation = 0;
    s.signalGain = 0.125;
    s.signalOffset = 0.5;
    s.sharpening = true;
    s.neighbourCorrection = true;
    s.correctionAvailable = true;
    CCoverSettings settings(&store, true);
    QString text;
    EXPECT_EQ(settings.GetScanCart(&text), 2);
    EXPECT_EQ(text, QStringLiteral("Ruggedized"));
    settings.GetCoverCalculation(&text);
    EXPECT_EQ(text, QStringLiteral("Conservative (Underestimation)"));
    EXPECT_EQ(settings.GetSignalGain(&text), 0.125);
    EXPECT_EQ(text, QStringLiteral("0.12")); // printf's tie to even
    settings.GetSignalOffset(&text);
    EXPECT_EQ(text, QStringLiteral("0.50"));
    EXPECT_TRUE(settings.GetSharpening(&text));
    EXPECT_EQ(text, CheckMarkText(true));
    EXPECT_TRUE(settings.IsRebarCorrectionOn());
    // calibrationOn was never set, so it reads false with an empty check text.
    EXPECT_FALSE(settings.IsCoverCalibrationOn(&text));
    EXPECT_EQ(text, CheckMarkText(false));
    EXPECT_TRUE(settings.IsNeighbourCorrectionAvailable());

    s.probeClass = 1;
    s.coverCalculation = 1;
    // The same settings object is reused: Update re-reads the edited store settings, so probe
    // class 1 and calculation method 1 show their own names.
    settings.Update();
    EXPECT_EQ(settings.GetScanCart(&text), 1);
    EXPECT_EQ(text, QStringLiteral("Standard"));
    settings.GetCoverCalculation(&text);
    EXPECT_EQ(text, QStringLiteral("Progressive"));
    s.probeClass = 0;
    settings.Update();
    settings.GetScanCart(&text);
    EXPECT_EQ(text, QStringLiteral("None"));
}

TEST(DisplayTextCoverStats, StandardStatisticsInMillimetresAndInches)
{
    CCovermeterData store;
    AddBars(store, 0, {200, 250, 305}); // 20, 25, 30.5 mm over 20 counts: 54 mm scanned
    // The flag is set beforehand so the test can see that a standard statistics call clears it.
    store.SetDbvCut(true);
    struct Case
    {
        int unitSystem;
        const char *unit, *mean, *median, *smallest, *largest, *deviation, *length;
    };
    // The mean (20 + 25 + 30.5) / 3 = 25.17 shows as "25.2", and the extremes are whole
    // millimetres, so 30.5 shows as 31. The deviation divides by the count: squared distances sum
    // to 55.17, / 3 = 18.39, root 4.3. In inches the extremes convert the whole millimetres, 31 /
    // 25.4 = 1.22, while mean and deviation convert the exact values, 0.991 and 4.288 / 25.4 =
    // 0.169.
    for (const Case &c : {Case{0, "mm", "25.2", "25.0", "20", "31", "4.3", "54.0"},
                          Case{2, "\"", "0.991", "0.984", "0.79", "1.22", "0.169", "2.126"}}) {
        SCOPED_TRACE(c.unitSystem);
        CCorrosionStatText texts;
        ASSERT_TRUE(CStatTextBuilder(&store, nullptr).GetCoverStats(c.unitSystem, -2, texts));
        EXPECT_FALSE(store.DbvCut());
        EXPECT_EQ(texts.count, QStringLiteral("3"));
        EXPECT_EQ(texts.unit, QLatin1String(c.unit));
        EXPECT_EQ(texts.mean, QLatin1String(c.mean));
        EXPECT_EQ(texts.median, QLatin1String(c.median));
        EXPECT_EQ(texts.smallest, QLatin1String(c.smallest));
        EXPECT_EQ(texts.largest, QLatin1String(c.largest));
        EXPECT_EQ(texts.deviation, QLatin1String(c.deviation));
        EXPECT_EQ(texts.length, QLatin1String(c.length));
    }

    CCovermeterData empty;
    CCorrosionStatText texts;
    // An empty store still succeeds, with count "0" and dashes in the value fields.
    ASSERT_TRUE(CStatTextBuilder(&empty, nullptr).GetCoverStats(0, -2, texts));
    EXPECT_EQ(texts.count, QStringLiteral("0"));
    EXPECT_EQ(texts.mean, QStringLiteral("-"));
    EXPECT_EQ(texts.smallest, QStringLiteral("-"));
}

// All covers equal: the store's DBV fit degenerates to a step at that cover,
// so both quantiles are exactly 25 mm.
TEST(DisplayTextCoverStats, DbvVerdictsAgainstTheMinimumCover)
{
    struct Case
    {
        int minLimit;
        const char *percent, *verdict;
        uint32_t color;
    };
    const Case cases[] = {
        {25, "50.0%", "Accepted", 0x24A02D},
        {26, "100.0%", "Not Accepted", 0x0000FF},
        {0, "-", "", 0xDEAD}, // no limit: neither share nor verdicts
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.minLimit);
        CCovermeterData store;
        AddBars(store, 0, std::vector<std::uint16_t>(20, 250));
        store.SetLowerLimit(c.minLimit, false);
        CCoverStatText texts;
        // Both colours start at a sentinel; with no limit the builder leaves them unchanged.
        uint32_t color5 = 0xDEAD;
        uint32_t color10 = 0xDEAD;
        ASSERT_TRUE(CStatTextBuilder(&store, nullptr).GetDbvStats(0, -2, texts, &color5, &color10));
        // After a DBV call the store's DBV cut flag is on, the opposite of what the standard
        // statistics call leaves.
        EXPECT_TRUE(store.DbvCut());
        EXPECT_EQ(texts.count, QStringLiteral("20"));
        EXPECT_EQ(texts.unit, QStringLiteral("mm"));
        EXPECT_EQ(texts.mean, QStringLiteral("25.0"));
        EXPECT_EQ(texts.median, QStringLiteral("25.0"));
        EXPECT_EQ(texts.percentBelow, QLatin1String(c.percent));
        EXPECT_EQ(texts.quantile5, QStringLiteral("25"));
        EXPECT_EQ(texts.quantile10, QStringLiteral("25"));
        EXPECT_EQ(texts.verdict5, QLatin1String(c.verdict));
        EXPECT_EQ(texts.verdict10, QLatin1String(c.verdict));
        EXPECT_EQ(color5, c.color);
        EXPECT_EQ(color10, c.color);
    }
    CCovermeterData store;
    AddBars(store, 0, std::vector<std::uint16_t>(20, 250));
    store.SetLowerLimit(25, false);
    CCoverStatText texts;
    // In imperial units the mean shows three decimals, 25 / 25.4 = 0.984, and the quantiles two,
    // "0.98". The verdict text comes from the string table.
    ASSERT_TRUE(CStatTextBuilder(&store, nullptr).GetDbvStats(2, -2, texts));
    EXPECT_EQ(texts.verdict5, LoadResString(IdsAccepted));
    EXPECT_EQ(texts.unit, QStringLiteral("\""));
    EXPECT_EQ(texts.mean, QStringLiteral("0.984"));
    EXPECT_EQ(texts.quantile5, QStringLiteral("0.98"));
}

TEST(DisplayTextCoverStats, DbvRefusesFewerThanTwentyCovers)
{
    CCovermeterData store;
    AddBars(store, 0, std::vector<std::uint16_t>(19, 250));
    CCoverStatText texts;
    texts.count = QStringLiteral("old");
    // Nineteen covers are one too few. The call fails and resets the record, so count is a dash
    // and unit is empty, unlike the store-less failure, which writes nothing.
    EXPECT_FALSE(CStatTextBuilder(&store, nullptr).GetDbvStats(0, -2, texts));
    EXPECT_EQ(texts.count, QStringLiteral("-"));
    EXPECT_TRUE(texts.unit.isEmpty());
}

TEST(DisplayTextCoverStats, BarSpacings)
{
    CCovermeterData store;
    AddBars(store, 0, {250, 250, 250}, 100); // two spacings of 274.9 mm
    struct Case
    {
        int unitSystem;
        const char *unit, *spacing, *deviation;
    };
    // Spacings show whole millimetres, so 274.9 shows as "275", and two decimals in inches, 274.9
    // / 25.4 = 10.82. Equal gaps give zero deviation.
    for (const Case &c : {Case{0, "mm", "275", "0"}, Case{2, "\"", "10.82", "0.00"}}) {
        SCOPED_TRACE(c.unitSystem);
        CSpacingStatText texts;
        ASSERT_TRUE(CStatTextBuilder(&store, nullptr).GetSpacingStats(c.unitSystem, -2, texts));
        // Three bars give two spacings.
        EXPECT_EQ(texts.count, QStringLiteral("2"));
        EXPECT_EQ(texts.unit, QLatin1String(c.unit));
        for (const QString *t : {&texts.mean, &texts.median, &texts.smallest, &texts.largest}) {
            EXPECT_EQ(*t, QLatin1String(c.spacing));
        }
        EXPECT_EQ(texts.deviation, QLatin1String(c.deviation));
    }
}

TEST(DisplayTextCoverStats, NoSpacingShowsDashesNotNumbers)
{
    CCovermeterData store;
    AddBars(store, 0, {250}); // a single bar has no spacing
    CSpacingStatText texts;
    // With no spacing the call still succeeds and sets count "0" and unit "mm", unlike Reset,
    // which empties the unit.
    ASSERT_TRUE(CStatTextBuilder(&store, nullptr).GetSpacingStats(0, -2, texts));
    EXPECT_EQ(texts.count, QStringLiteral("0"));
    EXPECT_EQ(texts.unit, QStringLiteral("mm"));
    for (const QString *t : {&texts.mean, &texts.median, &texts.deviation, &texts.smallest, &texts.largest}) {
        EXPECT_EQ(*t, QStringLiteral("-"));
    }
}

TEST(DisplayTextCoverStats, SnapshotStatistics)
{
    CCovermeterData store;
    CCorrosionStatText texts;
    // An empty store yields count "0" and dashes.
    ASSERT_TRUE(CStatTextBuilder(&store, nullptr).GetSnapshotStats(0, texts));
    EXPECT_EQ(texts.count, QStringLiteral("0"));
    EXPECT_EQ(texts.smallest, QStringLiteral("-"));

    for (int k = 0; k < 2; ++k) {
        TSnapshotReading record;
        record.diameter = 16;
        // Covers 200 and 300 are 20 and 30 mm.
        record.cover = static_cast<std::uint16_t>(200 + 100 * k);
        ASSERT_TRUE(store.InsertSnapshot(0, k * 10, record));
    }
    ASSERT_TRUE(CStatTextBuilder(&store, nullptr).GetSnapshotStats(0, texts));
    EXPECT_EQ(texts.count, QStringLiteral("2"));
    EXPECT_EQ(texts.unit, QStringLiteral("mm"));
    EXPECT_EQ(texts.mean, QStringLiteral("25.0"));
    EXPECT_EQ(texts.median, QStringLiteral("25.0"));
    EXPECT_EQ(texts.smallest, QStringLiteral("20"));
    EXPECT_EQ(texts.largest, QStringLiteral("30"));
    // The deviation divides by the count: both covers lie 5 mm from the mean of 25, giving 5.0.
    // Dividing by one less would give 7.1.
    EXPECT_EQ(texts.deviation, QStringLiteral("5.0"));
    // Snapshots give no scanned length, so the length stays a dash.
    EXPECT_EQ(texts.length, QStringLiteral("-"));
}

TEST(DisplayTextCoverStats, WithoutCoverStoreEveryRecordIsUntouched)
{
    const CStatTextBuilder builder(nullptr, nullptr);
    CCorrosionStatText normal;
    normal.count = QStringLiteral("keep");
    CCoverStatText dbv;
    dbv.unit = QStringLiteral("keep");
    CSpacingStatText spacing;
    spacing.mean = QStringLiteral("keep");
    // Every builder call fails without a cover store and leaves its record untouched, unlike the
    // too-few-covers case, which resets the record.
    EXPECT_FALSE(builder.GetCoverStats(0, -2, normal));
    EXPECT_FALSE(builder.GetSnapshotStats(0, normal));
    EXPECT_FALSE(builder.GetDbvStats(0, -2, dbv));
    EXPECT_FALSE(builder.GetSpacingStats(0, -2, spacing));
    EXPECT_EQ(normal.count, QStringLiteral("keep"));
    EXPECT_EQ(dbv.unit, QStringLiteral("keep"));
    EXPECT_EQ(spacing.mean, QStringLiteral("keep"));
}

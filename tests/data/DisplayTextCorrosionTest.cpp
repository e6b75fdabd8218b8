/*
 * Checks the display texts built on the corrosion side: CCorrosionSettings turns the stored
 * TCorrosionParams into values, units and names in metric and imperial unit systems, and
 * CStatTextBuilder turns the stored potentials into a CCorrosionStatText record. Each test fills a
 * CorrosionStore, builds the settings object or the builder over it, and compares strings. Tests
 * that change the store after building settings call Update before reading again. One test
 * confirms that a German locale is really active, so the German pass can show that the expected
 * texts keep their decimal point under a comma locale.
 */
#include "data/CorrosionData.h"
#include "data/CorrosionSettings.h"
#include "data/StatTextBuilder.h"
#include "data/StatTexts.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Owns a corrosion store built from six empty arguments and offers two shortcuts for filling it.
struct CorrosionStore
{
    CCorrosionData store{{}, {}, {}, {}, {}, {}};

    // Reads the current parameters first, so every field the lambda leaves alone keeps the store's
    // default, and only then writes them back.
    void Set(void (*change)(TCorrosionParams &))
    {
        TCorrosionParams p;
        store.GetSettings(&p);
        change(p);
        store.SetSettings(p);
    }
    // Adds one reading that carries only a potential, at the given line and position. A failing
    // ASSERT_TRUE leaves Add only, as gtest assertions in a void helper do.
    void Add(int line, int position, int potential)
    {
        auto r = std::make_unique<TCorrosionReading>();
        r->potential = potential;
        ASSERT_TRUE(store.AddReading(std::move(r), position, false, line, 0, true, true));
    }
};

} // namespace

// The German-locale run of these suites is only worth something when the
// locale really is in force: then printf would write a decimal comma.
TEST(DisplayTextLocale, RequestedLocaleIsInForce)
{
    // Skips unless LC_ALL names a de_DE locale, because the other passes have nothing to check
    // here.
    const char *requested = std::getenv("LC_ALL");
    if (requested == nullptr || std::strncmp(requested, "de_DE", 5) != 0) {
        GTEST_SKIP() << "runs in the German-locale pass only";
    }
    // An empty locale name applies the locale from the environment. A null result means the system
    // cannot provide it, and that is reported as a failure rather than a skip.
    ASSERT_NE(std::setlocale(LC_ALL, ""), nullptr) << "locale " << requested << " not generated";
    char buffer[16];
    // With the German locale in force, C formatting writes 1.5 as "1,5", and Qt's system locale
    // must agree.
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    EXPECT_STREQ(buffer, "1,5");
    EXPECT_EQ(QLocale::system().decimalPoint(), QStringLiteral(","));
}

TEST(DisplayTextCorrosionSettings, GridSpacingAndLimitInBothUnitSystems)
{
    CorrosionStore s; // spacing 150 mm, limit 5 m
    // The Y axis gets half an inch (12.7 mm) and one foot (0.3048 m), so the imperial case shows
    // round numbers: 12.7 / 25.4 = 0.50 and 0.3048 m = 1.00 ft.
    s.Set([](TCorrosionParams &p) {
        p.gridSpacingY = 12.7;
        p.gridLimitY = 0.3048;
    });
    struct Case
    {
        int unitSystem;
        const char *spacingX, *spacingY, *smallUnit, *limitX, *limitY, *largeUnit;
    };
    // Unit system 2 is imperial: 150 mm / 25.4 = 5.905 shows as "5.91" inches, and 5 m / 0.3048 =
    // 16.404 shows as "16.40" ft. Unit system 0 shows whole millimetres, so 12.7 becomes "13", and
    // metres with two decimals.
    for (const Case &c :
         {Case{2, "5.91", "0.50", "\"", "16.40", "1.00", "ft"}, Case{0, "150", "13", "mm", "5.00", "0.30", "m"}}) {
        SCOPED_TRACE(c.unitSystem);
        CCorrosionSettings settings(&s.store, 0);
        settings.SetUnitSystem(c.unitSystem);
        QString text;
        QString unit;
        settings.GetGridSpacing(0, &text, &unit);
        EXPECT_EQ(text, QLatin1String(c.spacingX));
        EXPECT_EQ(unit, QLatin1String(c.smallUnit));
        // A null unit pointer is allowed when only the text is wanted.
        settings.GetGridSpacing(1, &text, nullptr);
        EXPECT_EQ(text, QLatin1String(c.spacingY));
        settings.GetGridLimit(0, &text, &unit);
        EXPECT_EQ(text, QLatin1String(c.limitX));
        EXPECT_EQ(unit, QLatin1String(c.largeUnit));
        settings.GetGridLimit(1, &text, nullptr);
        EXPECT_EQ(text, QLatin1String(c.limitY));
    }
}

TEST(DisplayTextCorrosionSettings, UnitSystemComesFromTheStoreAtConstruction)
{
    CorrosionStore s;
    s.store.SetUnitSystem(2);
    CCorrosionSettings settings(&s.store, 7);
    QString text;
    // The return value is the number in the display unit, 150 / 25.4 = 5.905511811 inches, in the
    // unit system the store had when the settings were built. The second constructor argument
    // comes back unchanged as the tag.
    EXPECT_NEAR(settings.GetGridSpacing(0, &text), 5.905511811, 1e-9);
    EXPECT_EQ(text, QStringLiteral("5.91"));
    EXPECT_EQ(settings.GetTag(), 7);
}

TEST(DisplayTextCorrosionSettings, PotentialsFlagsAndNamedValues)
{
    CorrosionStore s;
    s.Set([](TCorrosionParams &p) {
        p.probeType = 2;
        p.palette = 3;
        p.halfCellAgAgCl = true;
        p.orientation = 1;
        p.lowestThreshold = -612.5;
        p.highestThreshold = 99.4;
        p.coarseGridFactor = 4;
        p.autoSave = false;
        p.gridLimitsOn = true;
        p.flags = {true, false, true, true};
    });
    CCorrosionSettings settings(&s.store, 0);
    QString text;
    QString unit;
    // The returned number keeps the stored -612.5; only the text is rounded to whole millivolts.
    EXPECT_EQ(settings.GetMinThreshold(&text, &unit), -612.5);
    EXPECT_EQ(text, QStringLiteral("-612")); // printf rounds the exact half to even
    EXPECT_EQ(unit, QStringLiteral("mV"));
    settings.GetMaxThreshold(&text, nullptr);
    EXPECT_EQ(text, QStringLiteral("99"));
    // The lambda does not set the active and passive limits or the distribution resolution, so
    // these texts show the store's defaults.
    settings.GetMaxActiveLimit(&text, nullptr);
    EXPECT_EQ(text, QStringLiteral("-400"));
    settings.GetMinPassiveLimit(&text, nullptr);
    EXPECT_EQ(text, QStringLiteral("-100"));
    settings.GetDistributionResolution(&text, nullptr);
    EXPECT_EQ(text, QStringLiteral("10"));
    EXPECT_EQ(settings.GetCoarseGridFactor(&text), 4);
    EXPECT_EQ(text, QStringLiteral("4 x"));
    // Boolean settings return their value and give a ballot-box character as text, empty for false
    // and checked for true.
    EXPECT_FALSE(settings.GetAutoSave(&text));
    EXPECT_EQ(text, QStringLiteral("☐"));
    EXPECT_TRUE(settings.GetEnableGridLimits(&text));
    EXPECT_EQ(text, QStringLiteral("☑"));
    EXPECT_TRUE(settings.GetDisplayFlag(0));
    EXPECT_FALSE(settings.GetDisplayFlag(1));
    EXPECT_FALSE(settings.GetDisplayFlag(2)); // only the first two are shown
    // Probe type 2, palette 3 and orientation 1 map to these names; the other values of each list
    // are checked through the static text functions below.
    EXPECT_EQ(settings.GetProbeType(&text), 2);
    EXPECT_EQ(text, QStringLiteral("Four Wheel"));
    EXPECT_EQ(settings.GetPalette(&text), 3);
    EXPECT_EQ(text, QStringLiteral("Red"));
    EXPECT_EQ(settings.GetHalfCellText(), QStringLiteral("Ag/AgCl"));
    EXPECT_EQ(settings.GetOrientationText(), QStringLiteral("Left"));

    // Other axes have no value.
    EXPECT_EQ(settings.GetGridSpacing(2, &text, &unit), 0.0);
    // Both output strings are emptied rather than left holding the previous axis's text.
    EXPECT_TRUE(text.isEmpty());
    EXPECT_TRUE(unit.isEmpty());
}

TEST(DisplayTextCorrosionSettings, TextsOfEveryValue)
{
    const struct
    {
        // Points at the static text functions, which need no settings object or store.
        QString (*fn)(int);
        int value;
        const char *text;
    } cases[] = {
        {&CCorrosionSettings::ProbeTypeText, 0, "Rod"},
        {&CCorrosionSettings::ProbeTypeText, 1, "One Wheel"},
        {&CCorrosionSettings::ProbeTypeText, 3, "Unknown"},
        {&CCorrosionSettings::OrientationText, 0, "Right"},
        {&CCorrosionSettings::OrientationText, 2, "Top"},
        {&CCorrosionSettings::OrientationText, 3, "Down"},
        {&CCorrosionSettings::OrientationText, -1, "-"},
        {&CCorrosionSettings::OrientationText, 7, "Unknown"},
        {&CCorrosionSettings::OrientationText, -2, "Unknown"},
        {&CCorrosionSettings::PaletteText, 0, "Multicolor (default)"},
        {&CCorrosionSettings::PaletteText, 1, "Blue"},
        {&CCorrosionSettings::PaletteText, 2, "Gray"},
        {&CCorrosionSettings::PaletteText, 4, "Unknown"},
    };
    // Values past the end of each list give "Unknown". Among the negative orientations, -1 has its
    // own text, a dash, while -2 is Unknown. The streamed text labels a failing row.
    for (const auto &c : cases) {
        EXPECT_EQ(c.fn(c.value), QString::fromUtf8(c.text)) << c.text;
    }
    EXPECT_EQ(CCorrosionSettings::HalfCellText(false), QStringLiteral("Cu/CuSO4"));
}

TEST(DisplayTextCorrosionSettings, OrientationOutOfRangeInTheStore)
{
    CorrosionStore s;
    s.Set([](TCorrosionParams &p) { p.orientation = -1; });
    CCorrosionSettings settings(&s.store, 0);
    EXPECT_EQ(settings.GetOrientationText(), QStringLiteral("-"));
    // The same settings object is kept while the store changes underneath it.
    s.Set([](TCorrosionParams &p) { p.orientation = 7; });
    // Update re-reads the store; the check below relies on it to see orientation 7.
    settings.Update();
    EXPECT_EQ(settings.GetOrientationText(), QStringLiteral("Unknown"));
}

TEST(DisplayTextReset, EachRecordResetsItsOwnWay)
{
    // The three records reset differently: the corrosion record sets all eight texts to a dash,
    // the cover record empties its unit, and the spacing record empties its unit and leaves count
    // alone.
    CCorrosionStatText corrosion;
    corrosion.count = corrosion.unit = corrosion.mean = corrosion.median = QStringLiteral("x");
    corrosion.smallest = corrosion.largest = corrosion.deviation = corrosion.length = QStringLiteral("x");
    corrosion.Reset();
    for (const QString *t : {&corrosion.count, &corrosion.unit, &corrosion.mean, &corrosion.median, &corrosion.smallest,
                             &corrosion.largest, &corrosion.deviation, &corrosion.length}) {
        EXPECT_EQ(*t, QStringLiteral("-"));
    }

    CCoverStatText cover;
    cover.count = cover.unit = cover.mean = cover.median = cover.percentBelow = QStringLiteral("x");
    cover.quantile5 = cover.quantile10 = cover.verdict5 = cover.verdict10 = QStringLiteral("x");
    cover.Reset();
    EXPECT_EQ(cover.count, QStringLiteral("-"));
    EXPECT_TRUE(cover.unit.isEmpty());
    for (const QString *t : {&cover.mean, &cover.median, &cover.percentBelow, &cover.quantile5, &cover.quantile10,
                             &cover.verdict5, &cover.verdict10}) {
        EXPECT_EQ(*t, QStringLiteral("-"));
    }

    CSpacingStatText spacing;
    spacing.count = spacing.unit = spacing.mean = spacing.median = QStringLiteral("x");
    spacing.deviation = spacing.smallest = spacing.largest = QStringLiteral("x");
    spacing.Reset();
    // Count survives Reset in the spacing record, so a caller that needs a fresh count must set it
    // itself.
    EXPECT_EQ(spacing.count, QStringLiteral("x"));
    EXPECT_TRUE(spacing.unit.isEmpty());
    for (const QString *t : {&spacing.mean, &spacing.median, &spacing.deviation, &spacing.smallest, &spacing.largest}) {
        EXPECT_EQ(*t, QStringLiteral("-"));
    }
}

TEST(DisplayTextCorrosionStats, PotentialsOfAllLinesAndTheMeasuredLength)
{
    CorrosionStore s;
    s.Add(0, 0, -101);
    s.Add(0, 1, -200);
    s.Add(2, 0, -302);
    s.Add(2, 1, -450);
    CStatTextBuilder builder(nullptr, &s.store);
    struct Case
    {
        int unitSystem;
        const char *length;
    };
    for (const Case &c : {Case{0, "600"}, Case{2, "23.62"}}) {
        SCOPED_TRACE(c.unitSystem);
        CCorrosionStatText texts;
        ASSERT_TRUE(builder.GetCorrosionStats(c.unitSystem, texts));
        EXPECT_EQ(texts.count, QStringLiteral("4"));
        EXPECT_EQ(texts.unit, QStringLiteral("mV"));
        EXPECT_EQ(texts.median, QStringLiteral("-251")); // -251.0 exactly: (-200 - 302) / 2
        EXPECT_EQ(texts.mean, QStringLiteral("-263.2")); // the exact tie rounds to even
        EXPECT_EQ(texts.smallest, QStringLiteral("-450"));
        EXPECT_EQ(texts.largest, QStringLiteral("-101"));
        // The deviation divides by the count, not by the count minus one. The squared distances
        // from -263.25 sum to 66702.75; divided by 4 that is 16675.69, whose root is 129.1.
        // Dividing by 3 would give 149.1.
        EXPECT_EQ(texts.deviation, QStringLiteral("129.1"));
        // The length is converted too: 600 mm / 25.4 = 23.62 inches.
        EXPECT_EQ(texts.length, QLatin1String(c.length));
    }
}

TEST(DisplayTextCorrosionStats, MedianHalvesRoundAwayFromZero)
{
    CorrosionStore s;
    s.Add(0, 0, -100);
    s.Add(0, 1, -201);
    CCorrosionStatText texts;
    // The median text rounds a half away from zero, -150.5 to -151, whereas the mean text keeps
    // printf's tie to even.
    ASSERT_TRUE(CStatTextBuilder(nullptr, &s.store).GetCorrosionStats(0, texts));
    EXPECT_EQ(texts.median, QStringLiteral("-151")); // -150.5
}

TEST(DisplayTextCorrosionStats, NoPotentialShowsCountZeroAndNoValues)
{
    CorrosionStore s;
    CCorrosionStatText texts;
    // An empty store still succeeds: count is "0", unit and length keep their texts, and the value
    // fields stay dashes.
    ASSERT_TRUE(CStatTextBuilder(nullptr, &s.store).GetCorrosionStats(0, texts));
    EXPECT_EQ(texts.count, QStringLiteral("0"));
    EXPECT_EQ(texts.unit, QStringLiteral("mV"));
    for (const QString *t : {&texts.mean, &texts.median, &texts.smallest, &texts.largest, &texts.deviation}) {
        EXPECT_EQ(*t, QStringLiteral("-"));
    }
    EXPECT_EQ(texts.length, QStringLiteral("0"));
}

TEST(DisplayTextCorrosionStats, WithoutCorrosionStoreTheRecordIsUntouched)
{
    CCorrosionStatText texts;
    texts.count = QStringLiteral("keep");
    // Without a corrosion store the call returns false and writes nothing; mean still holds the
    // dash a new record starts with.
    EXPECT_FALSE(CStatTextBuilder(nullptr, nullptr).GetCorrosionStats(0, texts));
    EXPECT_EQ(texts.count, QStringLiteral("keep"));
    EXPECT_EQ(texts.mean, QStringLiteral("-"));
}

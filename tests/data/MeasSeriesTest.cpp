/*
 * Tests the series record: what a series of each kind holds, unit conversions and texts, text
 * escaping, which modes of a loaded block are kept, and what unit changes do to a series. Kind 2
 * makes a corrosion store and kind 1 a cover store, both with the same default writer texts, while
 * a series without a kind answers with fixed fallback values.
 */
#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/MeasSeries.h"
#include "data/TextEscape.h"
#include "data/UnitHelpers.h"

#include "tests/data/SeriesSupport.h"

#include <gtest/gtest.h>

using namespace SeriesSupport;

namespace {

TEST(MeasSeries, ANewSeriesHoldsTheStoreOfItsKindAndNoneWithoutAKind)
{
    const std::array<QString, 5> writerTexts{QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"), QStringLiteral("-"),
                                             QStringLiteral("-"), QStringLiteral("RA-6VA")};
    TMeasSeries corrosion(2);
    ASSERT_NE(corrosion.corrosion, nullptr);
    EXPECT_EQ(corrosion.cover, nullptr);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(corrosion.corrosion->GetWriterTexts().Text(i), writerTexts[i]) << i;
    }
    EXPECT_EQ(corrosion.GetUnit(), 0);

    TMeasSeries cover(1);
    ASSERT_NE(cover.cover, nullptr);
    EXPECT_EQ(cover.corrosion, nullptr);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cover.cover->FileTexts()[i], writerTexts[i]) << i;
    }

    TMeasSeries none;
    EXPECT_EQ(none.kind, 0);
    // Without a store the unit is 4, which GetUnitText shows as "--".
    EXPECT_EQ(none.GetUnit(), 4);
    EXPECT_EQ(none.GetMeasurementMode(), -1);
    EXPECT_EQ(none.GetPredominantReadingType(), -1);
    EXPECT_EQ(none.GetFileComment(), QStringLiteral("No file comment"));
    EXPECT_TRUE(none.SetCurrentLine(0, false, false, true));
    EXPECT_EQ(none.displayIndex, -1);
    EXPECT_EQ(none.statMode, 1);
    EXPECT_EQ(none.zoomX, 1);
}

TEST(MeasSeries, UnitHelpers)
{
    // Unit 2 turns 254 mm into 10 (inches); unit 3 keeps metric distances, so 254 stays 254.
    EXPECT_DOUBLE_EQ(MmToUnit(2, 254), 10.0);
    EXPECT_DOUBLE_EQ(MmToUnit(3, 254), 254.0);
    EXPECT_DOUBLE_EQ(MmToUnitF(0, 12.5), 12.5);
    EXPECT_DOUBLE_EQ(BarDiameterInUnit(2, 16), 15 * 0.31496062992125984);
    EXPECT_EQ(GetUnitText(0), QStringLiteral("Metric"));
    EXPECT_EQ(GetUnitText(1), QStringLiteral("Metric Japanese"));
    EXPECT_EQ(GetUnitText(2), QStringLiteral("Imperial"));
    EXPECT_EQ(GetUnitText(3), QStringLiteral("Imperial Diameter, Metric Cover and Distance"));
    EXPECT_EQ(GetUnitText(4), QStringLiteral("--"));
    EXPECT_EQ(GetUnitText(-1), QStringLiteral("--"));
}

TEST(MeasSeries, EscapedTextsComeBackUnescaped)
{
    const QString text = QStringLiteral("A & B\r\n\"C\"\tD");
    const QString escaped = EscapeText(text, true);
    // Escapes have no closing semicolon, and the CR LF pair becomes the single "&#13".
    EXPECT_EQ(escaped, QStringLiteral("A &amp B&#13&quotC&quot&#9D"));
    EXPECT_EQ(EscapeText(escaped, false), text);
    // A bare line feed comes back as a Windows line break.
    EXPECT_EQ(EscapeText(EscapeText(QStringLiteral("x\ny"), true), false), QStringLiteral("x\r\ny"));
    // An escape already in the text survives the round trip.
    EXPECT_EQ(EscapeText(EscapeText(QStringLiteral("&#9"), true), false), QStringLiteral("&#9"));
}

TEST(MeasSeries, OnlyKnownModesOfALoadedBlockBecomeTheStoresMode)
{
    // Serialize reports the block's mode either way, but the store keeps only mode 3; mode 6
    // leaves it at 0.
    for (const auto &[blockMode, expected] : {std::pair{3, 3}, std::pair{6, 0}}) {
        TMeasSeries series(2);
        auto archive = LoadArchive(ToQt(CorrosionBlock(static_cast<std::uint32_t>(blockMode))));
        std::int32_t mode = 0;
        ASSERT_TRUE(series.Serialize(*archive, mode));
        EXPECT_EQ(mode, blockMode);
        EXPECT_EQ(series.GetMeasurementMode(), expected) << "block mode " << blockMode;
    }
}

TEST(MeasSeries, ImperialUnitsTurnTheDiametersIntoWholeEighthsOfAnInch)
{
    TMeasSeries series(1);
    // Index 1 sets the X diameter and index 0 the Y one, as the checks below read them.
    series.cover->SetDiameter(1, 16, false);
    series.cover->SetDiameter(0, 12, false);
    series.SetUnit(2);
    EXPECT_EQ(series.GetUnit(), 2);
    // 16 mm is bar #5 (15.875 mm), 12 mm bar #4 (12.7 mm).
    EXPECT_EQ(series.cover->GetSettings().diameterX, 16);
    // The whole eighths come back in millimetres: 15.875 rounds to 16 and 12.7 to 13.
    EXPECT_EQ(series.cover->GetSettings().diameterY, 13);

    // Potentials know metric and imperial only: "metric Japanese" is metric
    // to them, both imperial systems imperial.
    TMeasSeries corrosion(2);
    for (const auto &[unit, shown] : {std::pair{2, 2}, std::pair{1, 0}, std::pair{3, 2}, std::pair{0, 0}}) {
        corrosion.SetUnit(unit);
        EXPECT_EQ(corrosion.GetUnit(), shown) << unit;
    }
}

} // namespace

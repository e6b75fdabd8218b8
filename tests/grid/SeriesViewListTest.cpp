/*
 * Tests CSeriesViewList::Build. The cases cover the entries, titles and display flags each cover
 * measurement mode gets, how corrosion entries depend on the host flag and on a rebuild, clamping
 * of the stored current index, and imperial units. The views come from SpyFactory, so the tests
 * read the zoom, units, dirty flag and curve mode each view recorded.
 */
#include "SpyViews.h"

#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/MeasSeries.h"

#include <gtest/gtest.h>

namespace {

using K = SeriesViewKind;

std::unique_ptr<TMeasSeries> CoverSeries(int mode)
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCover);
    series->Cover()->SetMeasurementMode(mode);
    return series;
}

TEST(SeriesViewListTest, EntriesPerMeasurementMode)
{
    struct Expected
    {
        K kind;
        const char *title;
        unsigned flags; // line, scan, display, curve as bits 0..3
    };
    // Indexed by cover mode 0..4. For example, flags 9 are line plus curve (1 + 8), and 11 add the
    // scan direction (1 + 2 + 8).
    const std::vector<std::vector<Expected>> table = {
        {{K::Snapshot, "Snapshot", 0}, {K::SnapshotStatistics, "Statistics", 0}},
        {{K::Signal, "Single-Line", 8}, {K::Statistics, "Statistics", 0}, {K::Snapshot, "Snapshot", 0}},
        {{K::Line, "Multi-Line", 4},
         {K::Signal, "Single-Line", 9},
         {K::Statistics, "Statistics", 0},
         {K::Snapshot, "Snapshot", 0}},
        {{K::Area, "Area-Scan", 0},
         {K::Line, "Multi-Line", 4},
         {K::Statistics, "Statistics", 0},
         {K::Snapshot, "Snapshot", 0}},
        {{K::Cross, "Cross-Line", 4},
         {K::Signal, "Single-Line", 11},
         {K::Statistics, "Statistics", 2},
         {K::Snapshot, "Snapshot", 0}},
    };
    for (int mode = 0; mode < 5; ++mode) {
        SpyFactory factory;
        CSeriesViewList list(&factory);
        auto series = CoverSeries(mode);
        // Starts at -5, so the check below proves Build wrote the current index.
        int current = -5;
        list.Build(*series, false, false, false, 0, 1, 1, &current);
        const auto &expected = table[static_cast<std::size_t>(mode)];
        ASSERT_EQ(list.Entries().size(), expected.size()) << mode;
        EXPECT_EQ(current, 0);
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const CViewInfo &e = list.Entries()[i];
            EXPECT_EQ(e.kind, expected[i].kind) << mode << "/" << i;
            // Each entry points at the same view object that View() returns for its kind.
            EXPECT_EQ(e.view, list.View(expected[i].kind));
            EXPECT_EQ(e.title, QString::fromLatin1(expected[i].title));
            const unsigned flags = (e.showLine ? 1u : 0u) | (e.showScanDirection ? 2u : 0u) |
                                   (e.showDisplayMeasurement ? 4u : 0u) | (e.showCurve ? 8u : 0u);
            EXPECT_EQ(flags, expected[i].flags) << mode << "/" << i;
            EXPECT_FALSE(e.showMergeStep || e.showMergedBuffer || e.hasRangeToggle);
        }
        // Checked in every mode, including those without an Area or Snapshot entry, so View()
        // returns a view even for kinds missing from the entries.
        EXPECT_TRUE(list.View(K::Area)->IsZoomable());
        EXPECT_FALSE(list.View(K::Snapshot)->IsZoomable());
    }
}

TEST(SeriesViewListTest, CorrosionEntriesDependOnTheHost)
{
    for (bool hosted : {false, true}) {
        SpyFactory factory;
        CSeriesViewList list(&factory);
        TMeasSeries series(TMeasSeries::KindCorrosion);
        series.Corrosion()->SetMeasurementMode(5);
        // The current-index pointer may be null when the caller does not need it.
        list.Build(series, false, false, hosted, 0, 1, 1, nullptr);
        ASSERT_EQ(list.Entries().size(), 5u);
        const QStringList titles = {QStringLiteral("Corrosion-Scan"), QStringLiteral("Chipping Graph"),
                                    QStringLiteral("Chipping Graph ASTM"), QStringLiteral("Distribution"),
                                    QStringLiteral("Cumulative Distribution")};
        for (std::size_t i = 0; i < 5; ++i) {
            const CViewInfo &e = list.Entries()[i];
            EXPECT_EQ(e.title, titles[static_cast<int>(i)]);
            EXPECT_EQ(e.showMergeStep, !hosted);
            EXPECT_EQ(e.showMergedBuffer, hosted);
            // Only the two distribution entries, indices 3 and 4, have the range toggle.
            EXPECT_EQ(e.hasRangeToggle, i >= 3);
        }
        // A new document brings new corrosion views.
        CBaseView *before = list.View(K::PotentialMap);
        list.Build(series, true, true, hosted, 0, 1, 1, nullptr);
        EXPECT_NE(list.View(K::PotentialMap), before);
        EXPECT_EQ(list.Entries()[0].view, list.View(K::PotentialMap));
        // The rebuilt chipping view starts marked dirty.
        EXPECT_TRUE(static_cast<SpyView *>(list.View(K::ChippingMap))->dirty);
    }
}

TEST(SeriesViewListTest, StoredIndexIsClampedAndOtherModesGiveNoEntries)
{
    SpyFactory factory;
    auto series = CoverSeries(4);
    int current = 0;
    // Mode 4 has four entries, so a stored index of 9 clamps to 3 and -3 to 0, while 2 is kept.
    // Zoom x 4 and y 2 reach the cross view unchanged.
    for (auto [stored, expected] : {std::pair{9, 3}, std::pair{-3, 0}, std::pair{2, 2}}) {
        CSeriesViewList list(&factory);
        list.Build(*series, false, false, false, stored, 4, 2, &current);
        EXPECT_EQ(current, expected) << stored;
        EXPECT_EQ(list.View(K::Cross)->GetZoomX(), 4);
        EXPECT_EQ(list.View(K::Cross)->GetZoomY(), 2);
    }
    CSeriesViewList empty(&factory);
    auto other = CoverSeries(7);
    // Mode 7 gets no entries, so the current index becomes -1 and Entry(0) returns null.
    empty.Build(*other, false, false, false, 0, 1, 1, &current);
    EXPECT_TRUE(empty.Entries().empty());
    EXPECT_EQ(current, -1);
    EXPECT_EQ(empty.Entry(0), nullptr);
}

TEST(SeriesViewListTest, UnitSystemTwoGivesImperialUnitsAndKeepsTheCurve)
{
    SpyFactory factory;
    CSeriesViewList list(&factory);
    auto series = CoverSeries(2);
    series->Cover()->SetUnitSystem(2);
    list.Build(*series, false, false, false, 0, 1, 1, nullptr);
    auto *signal = static_cast<SpyView *>(list.View(K::Signal));
    // The curve mode set here on the signal view must survive the rebuild below.
    signal->curveMode = 2;
    list.Build(*series, true, false, false, 0, 1, 1, nullptr);
    ASSERT_EQ(signal->units.size(), 1u);
    const CCoverViewUnits &u = signal->units[0];
    // Factors convert millimetres: 1 / 304.8 gives feet and 1 / 25.4 gives inches.
    EXPECT_EQ(u.signal[0], (CViewUnit{QStringLiteral("ft"), 1 / 304.8, 0}));
    EXPECT_EQ(u.signal[1], (CViewUnit{QStringLiteral("\""), 1 / 25.4, 0}));
    EXPECT_EQ(u.signal[2], (CViewUnit{QStringLiteral("\""), 1 / 25.4, 0}));
    EXPECT_EQ(u.scan[2], (CViewUnit{QStringLiteral("in"), 1 / 25.4, 2}));
    EXPECT_EQ(u.single, (CViewUnit{QStringLiteral("\""), 1 / 25.4, 2}));
    EXPECT_EQ(signal->curveMode, 2);
    // After two builds every view kind up to SnapshotStatistics holds exactly one units record.
    for (int k = 0; k <= static_cast<int>(K::SnapshotStatistics); ++k) {
        EXPECT_EQ(static_cast<SpyView *>(list.View(static_cast<K>(k)))->units.size(), 1u) << k;
    }
    EXPECT_EQ(CCoverViewUnits::For(3).scan[3], (CViewUnit{QStringLiteral("#"), 8 / 25.4, 0}));
    // Unit system 0 keeps millimetres with factor 1.
    EXPECT_EQ(CCoverViewUnits::For(0).scan[3], (CViewUnit{QStringLiteral("mm"), 1, 0}));
}

} // namespace

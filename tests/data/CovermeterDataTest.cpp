/*
 * Checks the covermeter store apart from cover evaluation. It covers the defaults of a new store,
 * the limit and axis setters with the bar half widths they lead to, and the position scale each
 * store keeps for itself. Further tests cover live reading info, line selectors and layout, nearby
 * snapshot diameters, the listed and export walks, masking along links, and Clear. The listed walk
 * holds state: BeginListedReadings starts it, GetNextListedReading steps it until nothing is
 * returned, and a second Begin while one walk runs fails.
 */
#include "CoverTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace CoverTest;

TEST(CovermeterData, NewStoreDefaults)
{
    CCovermeterData store;
    const TCoverEvalSettings s = store.Settings();
    EXPECT_FALSE(s.neighbourCorrection);
    EXPECT_FALSE(s.calibrationOn);
    EXPECT_EQ(s.diameterX, 6);
    EXPECT_EQ(s.diameterY, 6);
    EXPECT_EQ(s.spacingX, 0);
    EXPECT_EQ(s.measuringRange, 0);
    EXPECT_EQ(s.lineHeight, 50);
    EXPECT_EQ(s.gridWidth, 50);
    EXPECT_EQ(s.minLimit, 0);
    EXPECT_EQ(s.maxLimit, 255);
    EXPECT_TRUE(s.alignRebars);
    EXPECT_EQ(s.probeClass, 1);
    EXPECT_EQ(s.positionScale, 2.749);
    EXPECT_EQ(s.correctionModel, 1);
    EXPECT_EQ(s.coverCalculation, 0);
    EXPECT_EQ(store.GetPositionScale(), 2.749);
    EXPECT_EQ(store.BarHalfWidth(false), 2); // int(6 x 0.5 / 2.749 + 0.9) + 1

    EXPECT_EQ(store.LiveState(), TCoverLiveState{});
    EXPECT_TRUE(store.LiveState().probeBit1);
    EXPECT_EQ(store.LiveState().storedValue, 360);
    EXPECT_EQ(store.VersionToWrite(), 22);
    EXPECT_EQ(store.TimeStamp(), 0u);
    EXPECT_TRUE(store.Comment().isEmpty());
    const std::array<QString, 7> texts{QStringLiteral("0.0.0.0"),
                                       QStringLiteral("0.0.0.0"),
                                       QStringLiteral("-"),
                                       QStringLiteral("-"),
                                       QStringLiteral("RA-6VA"),
                                       QString(),
                                       QString()};
    EXPECT_EQ(store.FileTexts(), texts);
    EXPECT_EQ(store.InstrumentInfo(), CInstrumentInfo{});

    std::int32_t first = 1, last = 1;
    std::uint8_t smallest = 0, largest = 1;
    // An empty line reports 0 for both ends, 255 as smallest and 0 as largest, so the extremes
    // cross.
    store.GetLineRange(5, &first, &last, &smallest, &largest);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(smallest, 255);
    EXPECT_EQ(largest, 0);
    int x = -1, y = -1, direction = -1;
    store.GetLineLayout(&x, &y, &direction);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(direction, 0);
}

TEST(CovermeterData, LimitSettersKeepTenMillimetresApart)
{
    CCovermeterData store;
    store.SetLowerLimit(10, false);
    store.SetUpperLimit(15, false);
    // The maximum is raised to the minimum plus 10 whichever of the two setters moves last.
    EXPECT_EQ(store.Settings().maxLimit, 20);
    store.SetUpperLimit(105, false);
    store.SetLowerLimit(100, false);
    EXPECT_EQ(store.Settings().maxLimit, 110);
    store.SetLowerLimit(250, false); // no wrap past 255
    EXPECT_EQ(store.Settings().maxLimit, 255);

    // A loaded maximum below minimum + 10 reads back raised.
    store.Settings().minLimit = 30;
    store.Settings().maxLimit = 20;
    // Settings() hands out the stored values unchanged, and GetSettings() returns them with the
    // maximum raised to minimum + 10.
    EXPECT_EQ(store.GetSettings().maxLimit, 40);
}

TEST(CovermeterData, AxisSettersAndHalfWidths)
{
    CCovermeterData store;
    // Index 1 sets the X axis in both setters, while Y is index 0 for the diameter and index 2 for
    // the spacing.
    store.SetDiameter(1, 16, false);
    store.SetDiameter(0, 20, false);
    store.SetSpacing(1, 150, false);
    store.SetSpacing(2, 120, false);
    EXPECT_EQ(store.Settings().diameterX, 16);
    EXPECT_EQ(store.Settings().diameterY, 20);
    EXPECT_EQ(store.Settings().spacingX, 150);
    EXPECT_EQ(store.Settings().spacingY, 120);
    EXPECT_EQ(store.BarHalfWidth(false), 4); // int(16 x 0.5 / 2.749 + 0.9) + 1
    // int(20 × 0.5 / 2.749 + 0.9) + 1 = int(4.54) + 1 = 5 for the Y diameter.
    EXPECT_EQ(store.BarHalfWidth(true), 5);
    store.SetPositionScale(CPositionScale::ProbeClass2);
    EXPECT_EQ(store.BarHalfWidth(false), 4); // int(2.625 + 0.9) + 1
    store.SetPositionScale(-1.0);            // nothing divides by a broken scale
    EXPECT_EQ(store.GetPositionScale(), CPositionScale::Default);
}

TEST(CovermeterData, EachStoreKeepsItsOwnPositionScale)
{
    CCovermeterData class2;
    CCovermeterData class1;
    TCoverReading r = Reading(1.0f, 0x8040); // probe class 2
    // Evaluating a probe class 2 reading switches only this store to the class 2 scale. The other
    // store, and one made afterwards, keep the default.
    EXPECT_TRUE(class2.EvaluateReading(r, 0, false, 0));
    EXPECT_EQ(class2.GetPositionScale(), CPositionScale::ProbeClass2);
    EXPECT_EQ(class2.Settings().probeClass, 2);
    EXPECT_EQ(class1.GetPositionScale(), CPositionScale::Default);
    CCovermeterData fresh;
    EXPECT_EQ(fresh.GetPositionScale(), CPositionScale::Default);

    // Distances follow each series' own scale.
    for (CCovermeterData *store : {&class2, &class1}) {
        store->InsertReading(5, 0, Bar(300));
        store->InsertReading(5, 100, Bar(300));
    }
    int count = 0;
    double mean2 = 0, mean1 = 0, unused = 0;
    class2.ComputeLineStatistics(count, mean2, unused, unused, unused, unused, 5);
    class1.ComputeLineStatistics(count, mean1, unused, unused, unused, unused, 5);
    // The same 100 count gap becomes 100 times each store's own scale.
    EXPECT_NEAR(mean2, 304.73448739820994, 1e-9);
    EXPECT_NEAR(mean1, 274.9, 1e-9);
}

TEST(CovermeterData, CurrentReadingInfo)
{
    CCovermeterData store;
    for (int p = 0; p <= 20; ++p) {
        store.EvaluateReading(Reading(1.0f), p, false, 0);
    }
    double cover = 0;
    std::int32_t position = 0;
    bool nearerEnd = false;
    int range = -1;
    std::uint8_t line = 9;
    store.GetCurrentReadingInfo(&cover, &position, &nearerEnd, &range, &line);
    EXPECT_EQ(cover, store.LiveState().averagedCover);
    EXPECT_EQ(position, 20);
    EXPECT_TRUE(nearerEnd); // as far from the first reading as from the last, or farther
    EXPECT_EQ(range, 0);
    EXPECT_EQ(line, 0);

    store.EvaluateReading(Reading(0.05f), 3, false, 0); // taken already: only the live state moves
    store.GetCurrentReadingInfo(&cover, &position, &nearerEnd, &range, nullptr);
    EXPECT_EQ(position, 3);
    // Position 3 is 3 counts from the first reading and 17 from the last.
    EXPECT_FALSE(nearerEnd);
    EXPECT_EQ(range, 2); // too weak: the cover at the weakest signal of the range
    EXPECT_EQ(cover, store.ComputeCover(64, 6, 0, false, 0.14f, true, false, false, 0));
}

TEST(CovermeterData, SelectorsAndLineQueries)
{
    CCovermeterData store;
    FillLine(store, 3, std::vector<float>(20, 1.0f), 100);
    store.SetCurrentLineIndex(3);
    store.LineSummary(3)->offset = 7;
    EXPECT_EQ(store.GetLineOffset(-1), 7);
    EXPECT_EQ(store.GetLineOffset(255), 7);
    EXPECT_EQ(store.GetLineOffset(200), 0);
    EXPECT_EQ(store.GetLineOffset(-2), 0);

    std::int32_t first = 0, last = 0;
    store.GetLineRange(255, &first, &last, nullptr, nullptr);
    EXPECT_EQ(first, 100);
    EXPECT_EQ(last, 119);
    store.GetLineRange(130, &first, &last, nullptr, nullptr);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);

    FillLine(store, 70, std::vector<float>(5, 1.0f), 1);
    int x = 0, y = 0, direction = 0;
    store.GetLineLayout(&x, &y, &direction);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 9);
    EXPECT_EQ(direction, 2);

    int lines = 0;
    std::int64_t length = 0;
    store.GetScannedLineStats(&lines, &length);
    EXPECT_EQ(lines, 2);
    // Each line's length is truncated on its own before summing: 19 counts give 52 and 4 counts
    // give 10.
    EXPECT_EQ(length, static_cast<std::int64_t>(19 * 2.749) + static_cast<std::int64_t>(4 * 2.749));

    EXPECT_NE(store.GetReading(3, 105), nullptr);
    // Position 120 lies just past the last reading at 119.
    EXPECT_EQ(store.GetReading(3, 120), nullptr);
    EXPECT_EQ(store.GetReading(124, 105), nullptr);
}

TEST(CovermeterData, DiameterNearSearchesFourCountsEachWay)
{
    CCovermeterData store;
    TSnapshotReading a;
    a.diameter = 12;
    TSnapshotReading b;
    b.diameter = 20;
    store.InsertSnapshot(2, 97, a);
    store.InsertSnapshot(2, 205, b);
    EXPECT_EQ(store.GetDiameterNear(100, false, 2), 12); // 3 counts before
    EXPECT_EQ(store.GetDiameterNear(200, false, 2), 0);  // 5 counts away
    EXPECT_EQ(store.GetDiameterNear(204, false, 2), 20);
    store.SetUnitSystem(2);
    // With conversion on and unit system 2, the 20 mm bar reads 6.
    EXPECT_EQ(store.GetDiameterNear(204, true, 2), 6);
    EXPECT_EQ(store.GetDiameterNear(100, false, 130), 0);
}

TEST(CovermeterData, ListedWalkSkipsReadingsThatAreNeitherBarsNorMarked)
{
    CCovermeterData store;
    for (int p = 0; p < 6; ++p) {
        TCoverReading r = Reading(1.0f);
        r.barState = p == 3 ? BarStatePeak : BarStateNone;
        r.marks = p == 5 ? MarkListed : 0;
        store.InsertReading(0, p * 10, r);
    }
    std::int32_t position = 5;
    // Begin moves the position to the first reading at or after 5, which here is 10.
    ASSERT_TRUE(store.BeginListedReadings(&position, 0));
    EXPECT_EQ(position, 10);
    std::int32_t busy = 0;
    EXPECT_FALSE(store.BeginListedReadings(&busy, 0)); // one walk at a time

    std::vector<std::int32_t> seen;
    const TCoverReading *next = nullptr;
    // The walk first returns the reading it starts on, although it is neither a bar nor listed.
    // After that come only the peak at 30 and the listed reading at 50.
    while (store.GetNextListedReading(&position, &next, true)) {
        seen.push_back(position);
    }
    EXPECT_EQ(seen, (std::vector<std::int32_t>{10, 30, 50}));
    EXPECT_EQ(position, CCovermeterData::EndPosition);
    EXPECT_EQ(next, nullptr);
    store.EndListedReadings();
    position = 60;
    // No reading lies at or after 60, so Begin fails.
    EXPECT_FALSE(store.BeginListedReadings(&position, 0));
}

TEST(CovermeterData, ListedWalkGoesOnAfterTheLineGrewUnderIt)
{
    // Readings added to the line between two steps (many, so that the line
    // moves in memory) are met when the walk reaches their positions.
    CCovermeterData store;
    for (int p = 0; p < 4; ++p) {
        store.InsertReading(0, p * 1000, Reading(1.0f));
    }
    std::int32_t position = 0;
    ASSERT_TRUE(store.BeginListedReadings(&position, 0));
    ASSERT_NE(store.GetNextListedReading(&position, nullptr, false), nullptr);
    EXPECT_EQ(position, 0);
    // 2997 readings fill the gaps between the four existing ones, giving 3001 in all.
    for (int p = 1; p < 3000; ++p) {
        if (p % 1000 != 0) {
            store.InsertReading(0, p, Reading(1.0f));
        }
    }
    std::vector<std::int32_t> seen;
    const TCoverReading *next = nullptr;
    while (const TCoverReading *r = store.GetNextListedReading(&position, &next, false)) {
        // Each pointer the walk returns must equal a fresh lookup, so the walk cannot keep using
        // storage from before the insertions.
        ASSERT_EQ(r, store.GetReading(0, position));
        seen.push_back(position);
    }
    store.EndListedReadings();
    // Positions 1000 to 3000 inclusive make 2001 readings.
    ASSERT_EQ(seen.size(), 2001u);
    EXPECT_EQ(seen.front(), 1000); // the walk had already passed positions 1..999
    EXPECT_EQ(seen.back(), 3000);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(store.ReadingsOf(0).size(), 3001u);
    EXPECT_TRUE(store.ReadingsOf(7).empty());
}

TEST(CovermeterData, ExportWalkGivesEverySnapshotInLineOrder)
{
    CCovermeterData store;
    TSnapshotReading s;
    s.diameter = 16;
    s.cover = 300;
    store.InsertSnapshot(5, 2, s);
    store.InsertSnapshot(1, 7, s);
    store.InsertSnapshot(1, 3, s);
    std::vector<std::pair<int, int>> seen;
    std::uint8_t line = 0;
    std::int32_t position = 0;
    // restart is true only on the first call. Snapshots then come ordered by line, then by
    // position, whatever order they were inserted in.
    for (bool restart = true; store.GetNextExportReading(restart, &line, &position, nullptr, nullptr, nullptr, nullptr);
         restart = false) {
        seen.emplace_back(line, position);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 3}, {1, 7}, {5, 2}}));
}

TEST(CovermeterData, MaskingFollowsLinksToTheSourcePeak)
{
    CCovermeterData store;
    FillLine(store, 0, std::vector<float>(20, 1.0f));
    TCoverReading *snapped = store.GetReading(0, 10);
    snapped->marks = MarkLinkBefore;
    snapped->link = 2;
    // Reading 10 links 2 back, so masking 9 to 11 also masks 8, the source peak.
    store.MarkLinkedReadings(9, 11, 0);
    for (int p : {8, 9, 10, 11}) {
        EXPECT_TRUE(store.GetReading(0, p)->marks & MarkMasked) << p;
    }
    EXPECT_FALSE(store.GetReading(0, 12)->marks & MarkMasked);
    store.MarkLinkedReadings(9, 10, 0); // the first reading decides: unmask
    EXPECT_FALSE(store.GetReading(0, 8)->marks & MarkMasked);
    EXPECT_FALSE(store.GetReading(0, 10)->marks & MarkMasked);
    // Position 11 lies outside the second range and keeps its mask.
    EXPECT_TRUE(store.GetReading(0, 11)->marks & MarkMasked);
}

TEST(CovermeterData, ClearEmptiesTheStoreButKeepsSettings)
{
    CCovermeterData store;
    FillLine(store, 0, std::vector<float>(20, 1.0f));
    store.SetComment(QStringLiteral("x"));
    store.SetTimeStamp(5);
    store.InstrumentInfo().Text(0) = QStringLiteral("9");
    store.SetDiameter(1, 16, false);
    store.LiveState().largestCover = 50;
    // Readings, comment, time stamp, instrument info and live state are reset, but settings such
    // as diameterX survive.
    store.Clear();
    EXPECT_FALSE(store.HasReadings());
    EXPECT_EQ(store.LineReadings(0), nullptr);
    EXPECT_TRUE(store.Comment().isEmpty());
    EXPECT_EQ(store.TimeStamp(), 0u);
    EXPECT_EQ(store.InstrumentInfo(), CInstrumentInfo{});
    EXPECT_EQ(store.LiveState(), TCoverLiveState{});
    EXPECT_EQ(store.Settings().diameterX, 16);
    EXPECT_EQ(store.Lock().FreeUnits(), 5);
}

/*
 * Tests the cover-meter store's evaluation of reading lines. Lines are filled with synthetic
 * signals and evaluated either all at once with Recalculate or one reading at a time with
 * EvaluateReading. The tests then check where bars are found, the covers compared against
 * ComputeCover, the live state and the line summaries. They also cover the snapping of bars onto
 * the bars of the line before and the store's lock, which makes the whole evaluation wait for
 * readers. Each test builds its own CCovermeterData, so no state is shared between tests.
 */
#include "CoverTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace CoverTest;

using Positions = std::vector<std::int32_t>;

TEST(ReadingEvaluation, BarsAreFoundAtTheSignalPeaks)
{
    CCovermeterData store;
    FillLine(store, 0, BumpSignals(200, {40, 120}));
    store.Recalculate();
    EXPECT_EQ(PeakPositions(store, 0), (Positions{40, 120}));

    const TCoverReading *peak = store.GetReading(0, 40);
    // The expected cover rounds ComputeCover's result by adding 0.5 and truncating, e.g. 236.6
    // gives 237. Diameter 6 is the one readings without their own diameter are evaluated with, as
    // OwnDiameterAndCalibration also shows.
    const int expected = static_cast<int>(
        store.ComputeCover(StandardFlags, 6, 0, false, peak->MeanSignal(), true, false, true, 0) + 0.5);
    EXPECT_EQ(peak->cover, expected);
    EXPECT_EQ(peak->link, 4); // found four readings later, at the fourth fall
    EXPECT_EQ(store.GetReading(0, 41)->barState, BarStateNone);
    // largestCover is the bar cover divided by ten with rounding, e.g. 237 gives (237 + 5) / 10 =
    // 24.
    EXPECT_EQ(store.LiveState().largestCover, (expected + 5) / 10);
    EXPECT_EQ(store.LiveState().lastBarCover, store.GetReading(0, 120)->cover);

    // The line's smallest cover is the one at the strongest signal, the bar. The flank readings,
    // with weaker signals, give larger covers, so the largest must exceed it.
    std::uint8_t smallest = 0, largest = 0;
    store.GetLineRange(0, nullptr, nullptr, &smallest, &largest);
    EXPECT_EQ(smallest, (expected + 5) / 10);
    EXPECT_GT(largest, smallest);
    EXPECT_FLOAT_EQ(store.LineSummary(0)->largestSignal, peak->MeanSignal());

    // Evaluating again changes nothing.
    const TReadingMap before = *store.LineReadings(0);
    store.Recalculate();
    for (const auto &[position, r] : *store.LineReadings(0)) {
        const TCoverReading &b = before.at(position);
        EXPECT_EQ(r.cover, b.cover);
        EXPECT_EQ(r.barState, b.barState);
        EXPECT_EQ(r.link, b.link);
    }
}

TEST(ReadingEvaluation, DetectionNeedsFourteenReadingsAndAValueAtEveryStep)
{
    // Ten rises to a peak at index 9, then falls: the fourth fall is the 14th reading.
    std::vector<float> rise;
    for (int k = 0; k < 14; ++k) {
        // Signals 0.5 up to 1.4 at k = 9, then 1.3, 1.2, 1.1, 1.0 for k = 10 to 13.
        rise.push_back(k <= 9 ? 0.5f + 0.1f * k : 1.4f - 0.1f * (k - 9));
    }
    struct Case
    {
        std::vector<float> signals;
        Positions peaks;
    };
    // Stops after the third fall, one reading short of detection.
    std::vector<float> thirteen(rise.begin(), rise.begin() + 13);
    std::vector<float> gap = BumpSignals(200, {40});
    gap[37] = 0.0f;                                                   // no signal on the rising flank
    std::vector<float> weak = BumpSignals(200, {40}, 3.0, 0.1, 0.01); // peak below the Standard minimum
    const Case cases[] = {
        {rise, {9}},
        {thirteen, {}},
        {gap, {}},
        {weak, {}},
    };
    for (const Case &c : cases) {
        CCovermeterData store;
        FillLine(store, 0, c.signals);
        store.Recalculate();
        EXPECT_EQ(PeakPositions(store, 0), c.peaks) << c.signals.size() << " readings";
    }
    // A zeroed reading also gets no cover of its own, not just no bar around it.
    CCovermeterData store;
    FillLine(store, 0, gap);
    store.Recalculate();
    EXPECT_EQ(store.GetReading(0, 37)->cover, CoverNoValue);
}

TEST(ReadingEvaluation, SpacingDeviationFlag)
{
    struct Case
    {
        int second, spacing;
        bool deviates;
    };
    // The position scale asserted below is 2.749. Bars 80 counts apart give 80 * 2.749 = 219.92,
    // so 219 mm; 100 counts give 274 mm, which wraps to 274 - 256 = 18. Each pair of spacings sits
    // on either side of the deviation boundary for its measured distance.
    const Case cases[] = {
        {120, 200, false}, // 80 counts: 219 mm
        {120, 198, true},
        {140, 270, true}, // 100 counts: 274 mm, taken as 18 modulo 256
        {140, 20, false},
    };
    for (const Case &c : cases) {
        CCovermeterData store;
        // The spacing comparison only runs with this correction on, as the case after the loop
        // shows.
        store.SetNeighbourCorrection(true, false);
        store.SetSpacing(1, c.spacing, false);
        FillLine(store, 0, BumpSignals(200, {40, c.second}));
        store.Recalculate();
        ASSERT_EQ(store.GetPositionScale(), 2.749);
        ASSERT_EQ(PeakPositions(store, 0), (Positions{40, c.second}));
        EXPECT_EQ(store.LiveState().spacingDeviation, c.deviates) << c.spacing;
    }
    // Without the correction the spacing is not looked at.
    CCovermeterData store;
    store.SetSpacing(1, 198, false);
    FillLine(store, 0, BumpSignals(200, {40, 120}));
    store.Recalculate();
    EXPECT_FALSE(store.LiveState().spacingDeviation);
}

TEST(ReadingEvaluation, SnapshotRecords)
{
    CCovermeterData store;
    TSnapshotReading strong;
    strong.probeCode = 64;
    strong.diameter = 20;
    strong.signal1 = strong.signal2 = 1.0f;
    // The copy differs only in its signals, which are zero, so this record can yield no cover.
    TSnapshotReading silent = strong;
    silent.signal1 = silent.signal2 = 0.0f;
    store.InsertSnapshot(0, 0, strong);
    store.InsertSnapshot(0, 1, silent);
    // Diameter 16 is set for the X lines. The records carry 20, and the expected cover below is
    // computed with 16.
    store.SetDiameter(1, 16, false);
    store.Recalculate();

    // The record's own diameter is not used; the cover is rounded to whole mm.
    const double computed = store.ComputeCover(64, 16, 0, false, 1.0, true, false, true, 0);
    // Snapshot covers are rounded to whole mm and stored times ten, e.g. 237.4 gives 24 mm, stored
    // as 240. lastSnapshotCover keeps the finer rounding, 237.
    const int mm = static_cast<int>(computed / 10 + 0.5);
    EXPECT_EQ(store.LineSnapshots(0)->at(0).cover, mm * 10);
    EXPECT_EQ(store.LineSnapshots(0)->at(1).cover, CoverNoValue);
    EXPECT_EQ(store.LiveState().largestSnapshotCover, mm);
    EXPECT_EQ(store.LiveState().lastSnapshotCover, static_cast<int>(computed + 0.5));
    std::vector<std::uint8_t> covers;
    // Only one cover comes back: the silent record has none to report.
    store.GetBarRecords(&covers, nullptr, 10, 0);
    EXPECT_EQ(covers, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(mm)}));
}

TEST(ReadingEvaluation, OwnDiameterAndCalibration)
{
    CCovermeterData store;
    FillLine(store, 0, std::vector<float>(5, 1.0f));
    TCoverReading *own = store.GetReading(0, 2);
    // Only reading 2 is marked, so its neighbours keep the default diameter 6.
    own->marks = MarkOwnDiameter;
    own->ownDiameter = 32;
    store.Recalculate();
    auto cover = [&](int d) {
        return static_cast<int>(store.ComputeCover(StandardFlags, d, 0, false, 1.0, true, false, true, 0) + 0.5);
    };
    EXPECT_EQ(store.GetReading(0, 2)->cover, cover(32));
    EXPECT_EQ(store.GetReading(0, 1)->cover, cover(6));

    store.Settings().measuredCover = 40;
    store.Settings().calibrationDiameter = 16;
    store.Settings().referenceCover = 45;
    // The readings change without another Recalculate, so this call re-evaluates the store itself.
    // The marked reading keeps its own 32 mm.
    store.SetUseEstimatedDiameter(true, true);
    const int estimated = store.EstimateDiameter(40, 16, 45);
    ASSERT_LT(estimated, 41);
    EXPECT_EQ(store.Settings().estimatedDiameter, estimated);
    EXPECT_EQ(store.GetReading(0, 1)->cover, cover(estimated));
    EXPECT_EQ(store.GetReading(0, 2)->cover, cover(32));
}

namespace {

// Line 0 with bars at 40 and 120; line 1 with the same bars two counts off
// (42 and 118) and no reading at 120.
void SnapLines(CCovermeterData &store, int count = 200)
{
    FillLine(store, 0, BumpSignals(count, {40, 120}));
    const std::vector<float> second = BumpSignals(count, {42, 118});
    for (int p = 0; p < count; ++p) {
        // Position 120 is left out so that snapping has to place a new reading there rather than
        // move a bar onto an existing one.
        if (p != 120) {
            store.InsertReading(1, p, Reading(second[static_cast<std::size_t>(p)]));
        }
    }
}

} // namespace

TEST(ReadingEvaluation, BarsSnapOntoTheBarsOfTheLineBefore)
{
    CCovermeterData store;
    SnapLines(store);
    store.Recalculate();
    EXPECT_EQ(PeakPositions(store, 0), (Positions{40, 120}));
    EXPECT_EQ(PeakPositions(store, 1), (Positions{40, 120}));

    // The bar detected at 42 is moved to 40. link holds the distance to the source, 2, and
    // MarkLinkAfter says the source lies after it.
    const TCoverReading *moved = store.GetReading(1, 40); // source two counts after
    EXPECT_EQ(moved->marks & MarkLinked, MarkLinkAfter);
    EXPECT_EQ(moved->link, 2);
    const TCoverReading *source = store.GetReading(1, 42);
    EXPECT_EQ(source->barState, BarStateNone);
    EXPECT_EQ(source->link, LinkNone);

    // No reading existed at 120, so the evaluation inserts a copy of the reading at 118 and marks
    // it as linked to a source two counts before.
    const TCoverReading *copy = store.GetReading(1, 120); // placed where no reading was
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->marks & MarkLinked, MarkLinkBefore);
    EXPECT_EQ(copy->link, 2);
    EXPECT_EQ(copy->signal1, store.GetReading(1, 118)->signal1);
    EXPECT_EQ(store.LineSummary(1)->readingCount, 1); // counted by the evaluation that placed it

    // A second evaluation finds the same arrangement.
    store.Recalculate();
    EXPECT_EQ(PeakPositions(store, 1), (Positions{40, 120}));
    EXPECT_EQ(store.GetReading(1, 40)->marks & MarkLinked, MarkLinkAfter);
    // The 199 inserted readings plus the one placed copy make 200. A second evaluation reuses the
    // copy rather than adding another.
    EXPECT_EQ(store.LineReadings(1)->size(), 200u);
}

TEST(ReadingEvaluation, NoSnappingWithoutAlignmentOrForShortLines)
{
    CCovermeterData off;
    SnapLines(off);
    // No Recalculate follows, so switching alignment off evaluates the store itself, without
    // snapping.
    off.SetLineAlignment(false);
    EXPECT_EQ(PeakPositions(off, 1), (Positions{42, 118}));
    EXPECT_EQ(off.GetReading(1, 120), nullptr);

    CCovermeterData shortLines;
    SnapLines(shortLines, 153);
    shortLines.Recalculate();
    EXPECT_EQ(PeakPositions(shortLines, 1), (Positions{42, 118}));

    // The first Y line is never snapped to the last X line.
    CCovermeterData axes;
    FillLine(axes, 61, BumpSignals(200, {40, 120}));
    FillLine(axes, 62, BumpSignals(200, {42, 118}));
    axes.Recalculate();
    EXPECT_EQ(PeakPositions(axes, 62), (Positions{42, 118}));
}

TEST(ReadingEvaluation, SnappingNeedsMoreThan153ReadingsInBothLines)
{
    // Line 1 leaves out position 120, so it holds exactly `second` readings.
    struct Case
    {
        int first, second;
        bool snapped;
    };
    const Case cases[] = {
        {153, 200, false}, {200, 153, false}, {154, 153, false}, {154, 154, true}, {200, 200, true},
    };
    for (const Case &c : cases) {
        CCovermeterData store;
        FillLine(store, 0, BumpSignals(c.first, {40, 120}));
        // One signal more than c.second, because position 120 is dropped, leaving exactly c.second
        // readings.
        const std::vector<float> second = BumpSignals(c.second + 1, {42, 118});
        for (int p = 0; p <= c.second; ++p) {
            if (p != 120) {
                store.InsertReading(1, p, Reading(second[static_cast<std::size_t>(p)]));
            }
        }
        ASSERT_EQ(store.LineReadings(1)->size(), static_cast<std::size_t>(c.second));
        store.Recalculate();
        EXPECT_EQ(PeakPositions(store, 1), c.snapped ? (Positions{40, 120}) : (Positions{42, 118}))
            << c.first << " " << c.second;
    }
}

TEST(ReadingEvaluation, SnappingMovesAnOwnDiameterAndEvaluatesWithIt)
{
    CCovermeterData store;
    SnapLines(store);
    // An own diameter set on the source reading must travel with the bar when it is snapped to 40.
    TCoverReading *source = store.GetReading(1, 42);
    source->marks = MarkOwnDiameter;
    source->ownDiameter = 25;
    store.Recalculate();

    const TCoverReading *moved = store.GetReading(1, 40);
    EXPECT_TRUE(moved->marks & MarkOwnDiameter);
    EXPECT_EQ(moved->ownDiameter, 25);
    EXPECT_FALSE(store.GetReading(1, 42)->marks & MarkOwnDiameter);
    // The second pass evaluated the moved bar with its diameter.
    EXPECT_EQ(moved->cover,
              static_cast<int>(
                  store.ComputeCover(StandardFlags, 25, 0, false, moved->MeanSignal(), true, false, true, 0) + 0.5));
    // And the next evaluation gives it back to the source first, then moves it again.
    store.Recalculate();
    EXPECT_TRUE(store.GetReading(1, 40)->marks & MarkOwnDiameter);
    EXPECT_FALSE(store.GetReading(1, 42)->marks & MarkOwnDiameter);
}

TEST(ReadingEvaluation, EvaluateReadingInsertsAndFollowsTheLiveState)
{
    CCovermeterData store;
    TCoverReading r = Reading(1.0f, StandardFlags | ProbeFlagBit2);
    EXPECT_TRUE(store.EvaluateReading(r, 10, false, 255));
    const TCoverReading *stored = store.GetReading(0, 10);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->cover,
              static_cast<int>(store.ComputeCover(StandardFlags, 6, 0, false, 1.0, true, false, true, 0) + 0.5));
    EXPECT_EQ(store.LiveState().lastPosition, 10);
    EXPECT_EQ(store.LiveState().averagedCover, stored->cover);
    EXPECT_TRUE(store.LiveState().probeBit2);
    EXPECT_FALSE(store.LiveState().probeBit1);
    EXPECT_EQ(store.LineSummary(0)->readingCount, 1);

    EXPECT_FALSE(store.EvaluateReading(r, 10, false, 0));   // taken
    EXPECT_FALSE(store.EvaluateReading(r, 10, false, 124)); // no such line
    // Extend-only refuses positions well inside the line.
    for (int p = 11; p < 30; ++p) {
        // Fills positions 11 to 29, so that 20 lies well inside the line and 31 lies just past its
        // end.
        store.EvaluateReading(r, p, false, 0);
    }
    EXPECT_FALSE(store.EvaluateReading(r, 20, true, 0));
    EXPECT_TRUE(store.EvaluateReading(r, 31, true, 0));

    TCoverReading silent = Reading(0.0f);
    // A silent reading is still stored, but both its own cover and the averaged live cover become
    // CoverNoValue.
    EXPECT_TRUE(store.EvaluateReading(silent, 40, false, 0));
    EXPECT_EQ(store.GetReading(0, 40)->cover, CoverNoValue);
    EXPECT_EQ(store.LiveState().averagedCover, CoverNoValue);
}

namespace {

// The evaluated parts of a reading, so two stores can be compared with one vector equality.
struct TEvaluated
{
    std::int32_t position;
    std::uint16_t cover;
    std::uint8_t barState;
    std::uint8_t link;
    bool operator==(const TEvaluated &) const = default;
};

// Returns the readings in map order. It returns an empty vector when the line holds no readings at
// all.
std::vector<TEvaluated> Evaluated(const CCovermeterData &store, int line)
{
    std::vector<TEvaluated> readings;
    if (const TReadingMap *map = store.LineReadings(line)) {
        for (const auto &[position, r] : *map) {
            readings.push_back({position, r.cover, r.barState, r.link});
        }
    }
    return readings;
}

} // namespace

// The instrument adds readings one at a time at the end of the line; each
// insertion smooths the reading two places back and looks for a bar in the
// newest fourteen. The result must be what evaluating the finished line
// gives.
TEST(ReadingEvaluation, ReadingsInsertedOneByOneGiveTheBarsOfTheFinishedLine)
{
    const struct
    {
        int spacing;
        bool deviates;
    } cases[] = {{200, false}, {198, true}}; // bars 80 counts (219 mm) apart
    for (const auto &c : cases) {
        SCOPED_TRACE(c.spacing);
        const std::vector<float> raw = BumpSignals(200, {40, 120});
        CCovermeterData live;
        live.SetNeighbourCorrection(true, false);
        live.SetSpacing(1, c.spacing, false); // 1: the X lines
        // Every reading is appended with extend-only set, as the instrument delivers them, and
        // each must be accepted.
        for (std::size_t k = 0; k < raw.size(); ++k) {
            ASSERT_TRUE(live.EvaluateReading(Reading(raw[k]), static_cast<std::int32_t>(k), true, 0)) << k;
        }

        // Five-point smoothing, 1 2 4 2 1, over what the line held at the
        // time: the two readings before are smoothed already, the two after
        // not yet; the last two readings are never smoothed.
        std::vector<double> smoothed(raw.begin(), raw.end());
        // Weights 1 2 4 2 1 sum to 10. At k = 2 the two readings before are still raw, since
        // indices 0 and 1 are never smoothed.
        for (std::size_t k = 2; k + 2 < raw.size(); ++k) {
            smoothed[k] = (smoothed[k - 2] + 2 * smoothed[k - 1] + 4.0 * raw[k] + 2.0 * raw[k + 1] + raw[k + 2]) / 10;
        }
        std::vector<float> finished;
        for (std::size_t k = 0; k < raw.size(); ++k) {
            const TCoverReading *r = live.GetReading(0, static_cast<std::int32_t>(k));
            ASSERT_NE(r, nullptr);
            // The tolerance is relative, 1e-5 of the expected value, to allow for float storage.
            EXPECT_NEAR(r->signal1, smoothed[k], 1e-5 * smoothed[k]) << k;
            finished.push_back(r->signal1);
        }

        CCovermeterData whole;
        whole.SetNeighbourCorrection(true, false);
        whole.SetSpacing(1, c.spacing, false);
        // The whole store gets the signals the live store ended with, not the raw ones, so the two
        // evaluations start from the same values.
        FillLine(whole, 0, finished);
        whole.Recalculate();

        EXPECT_EQ(PeakPositions(live, 0), (Positions{40, 120}));
        EXPECT_EQ(Evaluated(live, 0), Evaluated(whole, 0));
        EXPECT_EQ(live.LiveState().spacingDeviation, c.deviates);
        EXPECT_EQ(whole.LiveState().spacingDeviation, c.deviates);
    }
}

TEST(ReadingEvaluation, TheWholeEvaluationWaitsUntilNoReaderWalksTheStore)
{
    CCovermeterData store;
    FillLine(store, 0, BumpSignals(200, {40, 120}));
    const TReadingMap unevaluated = *store.LineReadings(0);
    std::atomic<bool> done = false;
    std::thread evaluation;
    {
        // A reader holds the store's shared lock while the evaluation thread starts. Recalculate
        // must wait until this guard leaves the block.
        CSharedLockGuard reader(store.Lock());
        evaluation = std::thread([&] {
            store.Recalculate();
            done = true;
        });
        // However long the reader stays, what it walks is not rewritten.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_FALSE(done);
        for (const auto &[position, r] : *store.LineReadings(0)) {
            EXPECT_EQ(r.cover, unevaluated.at(position).cover) << position;
            EXPECT_EQ(r.barState, unevaluated.at(position).barState) << position;
        }
    }
    // The guard has been released at the end of the block, so the evaluation can now run and be
    // joined.
    evaluation.join();
    EXPECT_EQ(PeakPositions(store, 0), (Positions{40, 120}));
    // Once both the reader and the evaluation are done, every lock unit is free again.
    EXPECT_EQ(store.Lock().FreeUnits(), store.Lock().Units());
}

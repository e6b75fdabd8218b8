/*
 * Tests CCorrosionData, which stores corrosion potential readings per line. The tests cover filler
 * entries between readings, clamping of potentials, line ranges and counts, and channel state.
 * They also cover the lock that makes writers give up, comment reference counting and id offsets,
 * listings, clearing, and per-line tables that grow with the lines used. The fixture keeps one
 * empty store built from six empty texts, and Add wraps AddReading with a fresh reading whose
 * fifth argument is 0 and sixth is true.
 */
#include "data/CorrosionData.h"
#include "data/MeasSeries.h"

#include "tests/data/SeriesSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <utility>

namespace {

class CorrosionStore : public ::testing::Test
{
protected:
    // Six empty construction texts.
    CCorrosionData store{{}, {}, {}, {}, {}, {}};

    static std::unique_ptr<TCorrosionReading> Reading(int potential, uint16_t flags = 0)
    {
        auto r = std::make_unique<TCorrosionReading>();
        r->potential = potential;
        r->flags = flags;
        return r;
    }
    bool Add(int position, int potential, int line = 0, bool checkInside = false, bool noFill = false)
    {
        // Argument order: reading, position, checkInside, line, 0, true, noFill.
        return store.AddReading(Reading(potential), position, checkInside, line, 0, true, noFill);
    }
};

} // namespace

TEST_F(CorrosionStore, GapBetweenReadingsIsFilledButNothingBeyondTheEnds)
{
    // Readings at 3 and 7 leave positions 4, 5 and 6 filled with flag 0x0100, potential 2550 and
    // their own position.
    ASSERT_TRUE(Add(3, -100));
    ASSERT_TRUE(Add(7, -200));
    for (int p : {4, 5, 6}) {
        const TCorrosionReading *r = store.GetReading(p, 0);
        ASSERT_NE(r, nullptr) << p;
        EXPECT_EQ(r->flags, 0x0100);
        EXPECT_EQ(r->potential, 2550);
        EXPECT_EQ(r->position, p);
    }
    // Two real readings plus three fillers give 5, and nothing is added before 3 or after 7.
    EXPECT_EQ(store.GetReadingCount(0), 5);
    EXPECT_EQ(store.GetReading(2, 0), nullptr);
    EXPECT_EQ(store.GetReading(8, 0), nullptr);

    // Because noFill is set, positions 8 to 11 stay empty.
    ASSERT_TRUE(Add(12, -300, 0, false, /*noFill*/ true));
    EXPECT_EQ(store.GetReading(8, 0), nullptr);
    // A reading inside an unfilled stretch fills towards both neighbours.
    ASSERT_TRUE(Add(9, -300));
    for (int p : {8, 10, 11}) {
        ASSERT_NE(store.GetReading(p, 0), nullptr) << p;
        EXPECT_TRUE(store.GetReading(p, 0)->IsFiller()) << p;
    }
    // Every position from 3 to 12 is now present: 10 entries.
    EXPECT_EQ(store.GetReadingCount(0), 10);
}

TEST_F(CorrosionStore, InsideCheckAcceptsOnlyPositionsNearTheEnds)
{
    ASSERT_TRUE(Add(0, -100));
    ASSERT_TRUE(Add(20, -100));
    // Position 10 lies between readings at 0 and 20, so the inside check refuses it and the filler
    // there keeps potential 2550. At 16 the check passes and the real reading replaces the filler.
    EXPECT_FALSE(Add(10, -555, 0, true));
    EXPECT_EQ(store.GetReading(10, 0)->potential, 2550);
    EXPECT_TRUE(Add(16, -555, 0, true));
    EXPECT_EQ(store.GetReading(16, 0)->potential, -555);
}

TEST_F(CorrosionStore, FarPositionIsRefusedInsteadOfPaddedWithFillers)
{
    ASSERT_TRUE(Add(0, -100));
    // Both far positions would need a fill gap beyond MaxFillGap, so the store refuses them and
    // adds no fillers.
    EXPECT_FALSE(Add(2000000000, -100));
    EXPECT_FALSE(Add(-2000000000, -100));
    EXPECT_EQ(store.GetReadingCount(0), 1);

    // A gap of exactly MaxFillGap fillers is allowed: the two ends plus the fillers give
    // MaxFillGap + 2.
    EXPECT_TRUE(Add(CCorrosionData::MaxFillGap + 1, -100));
    EXPECT_EQ(store.GetReadingCount(0), CCorrosionData::MaxFillGap + 2);
}

TEST_F(CorrosionStore, MeasuredLengthCountsReadingsNotPositions)
{
    ASSERT_TRUE(Add(0, -100, 4));
    ASSERT_TRUE(Add(4, -100, 4)); // three fillers between, not measured
    // This reading is placed with noFill, so it sits far away with no fillers between.
    ASSERT_TRUE(Add(2000000000, -100, 4, false, /*noFill*/ true));
    ASSERT_TRUE(Add(5, -100, 6));
    int lines = 0;
    double length = 0;
    store.GetMeasuredLineStats(&lines, &length);
    EXPECT_EQ(lines, 2);
    // Four real readings at 150 each make 600. The three fillers and the distance to 2000000000
    // add nothing.
    EXPECT_EQ(length, 4 * 150.0);
}

TEST_F(CorrosionStore, PotentialsAreClampedButTheChannelKeepsTheGivenValue)
{
    const struct
    {
        int given;
        int stored;
    } cases[] = {{1500, 1000}, {-1200, -1000}, {2550, 2550}, {-999, -999}};
    int position = 0;
    for (const auto &c : cases) {
        // Stepping by 2 with noFill set means no fillers join the line.
        ASSERT_TRUE(store.AddReading(Reading(c.given), position, false, 1, 0, true, true));
        EXPECT_EQ(store.GetReading(position, 1)->potential, c.stored) << c.given;
        EXPECT_EQ(store.GetChannelState(0)->potential, c.given);
        position += 2;
    }
    int smallest = 0;
    int largest = 0;
    store.GetLineRange(nullptr, nullptr, &smallest, &largest, 1);
    EXPECT_EQ(smallest, -1000);
    EXPECT_EQ(largest, 1000);
}

TEST_F(CorrosionStore, ChannelStateFollowsReadingsUnlessTheReadingSaysNot)
{
    TCorrosionParams params;
    params.probeType = 1;
    store.SetSettings(params);
    auto typed = Reading(-100, 0x0C04); // type 3, probe flag
    ASSERT_TRUE(store.AddReading(std::move(typed), 5, false, 2, 0, true, false));
    const TCorrosionChannelState *state = store.GetChannelState(0);
    EXPECT_EQ(state->readingType, 3);
    EXPECT_TRUE(state->probeFlag);
    EXPECT_TRUE(state->movingForward);
    EXPECT_EQ(state->lineOfLastReading, 2);

    auto quiet = Reading(-900);
    quiet->status = TCorrosionReading::KeepChannelState;
    ASSERT_TRUE(store.AddReading(std::move(quiet), 1, false, 3, 0, true, false));
    // KeepChannelState leaves the potential and direction alone, but the line of the last reading
    // still moves to 3.
    EXPECT_EQ(state->potential, -100);
    EXPECT_TRUE(state->movingForward);
    EXPECT_EQ(state->lineOfLastReading, 3);

    ASSERT_TRUE(store.AddReading(Reading(-50), 1, false, 3, 0, true, false));
    // A normal reading at position 1 now updates the state and reads as not moving forward.
    EXPECT_FALSE(state->movingForward);

    EXPECT_FALSE(store.AddReading(Reading(0), 0, false, 10000, 0, true, false));
    EXPECT_FALSE(store.AddReading(Reading(0), 0, false, 0, 4, true, false));
    EXPECT_FALSE(store.AddReading(nullptr, 0, false, 0, 0, true, false));
}

TEST_F(CorrosionStore, LineRangeAndSelectors)
{
    int first = 9, last = 9, smallest = 9, largest = 9;
    // An empty line reports false with first and last at 0 and an inverted potential range
    // (smallest 1000, largest -1000).
    EXPECT_FALSE(store.GetLineRange(&first, &last, &smallest, &largest, 0));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(smallest, 1000);
    EXPECT_EQ(largest, -1000);

    ASSERT_TRUE(Add(4, -300, 2));
    ASSERT_TRUE(Add(6, -500, 2));
    ASSERT_TRUE(Add(1, -100, 7, false, true));
    ASSERT_TRUE(Add(3, -100, 7, false, true));
    ASSERT_TRUE(Add(8, -100, 7, false, true));
    ASSERT_TRUE(store.SetStoreCurrentLine(2));
    EXPECT_TRUE(store.GetLineRange(&first, &last, &smallest, &largest, CCorrosionData::CurrentLine));
    EXPECT_EQ(first, 4);
    EXPECT_EQ(last, 6);
    EXPECT_EQ(smallest, -500);
    EXPECT_EQ(largest, -300);
    // GetLineRange refuses both an out-of-range line and the AllLines selector.
    EXPECT_FALSE(store.GetLineRange(&first, &last, nullptr, nullptr, 10000));
    EXPECT_FALSE(store.GetLineRange(&first, &last, nullptr, nullptr, CCorrosionData::AllLines));

    EXPECT_EQ(store.GetReadingCount(CCorrosionData::AllLines), 6); // filler at 5 included
    EXPECT_EQ(store.GetReadingCount(CCorrosionData::CurrentLine), 3);
    EXPECT_EQ(store.GetReadingCount(7), 3);
    EXPECT_EQ(store.GetReadingCount(12000), 0);
    EXPECT_EQ(store.GetReading(3, CCorrosionData::CurrentLine), nullptr);
    EXPECT_NE(store.GetReading(3, 7), nullptr);

    int lastLine = 0;
    EXPECT_TRUE(store.GetLastLine(&lastLine));
    EXPECT_EQ(lastLine, 7);
    ASSERT_TRUE(Add(2, -700, 0));
    // Extents span every line: positions 1..8 and potentials -700..-100.
    EXPECT_TRUE(store.GetExtents(&first, &last, &smallest, &largest));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(last, 8);
    EXPECT_EQ(smallest, -700);
    EXPECT_EQ(largest, -100);
}

TEST_F(CorrosionStore, ClearedLineStartsWithAnEmptyRange)
{
    ASSERT_TRUE(Add(0, -800, 3));
    // Clearing resets the line's range, so the old -800 does not widen the next one.
    ASSERT_TRUE(store.ClearLine(3));
    EXPECT_EQ(store.GetReadingCount(3), 0);
    ASSERT_TRUE(Add(0, -100, 3));
    int smallest = 0, largest = 0;
    ASSERT_TRUE(store.GetLineRange(nullptr, nullptr, &smallest, &largest, 3));
    EXPECT_EQ(smallest, -100);
    EXPECT_EQ(largest, -100);
    int lastLine = 0;
    store.Clear();
    EXPECT_FALSE(store.GetLastLine(&lastLine));
    // GetLastLine writes -1 when the store is empty.
    EXPECT_EQ(lastLine, -1);
    EXPECT_FALSE(store.GetExtents(nullptr, nullptr, nullptr, nullptr));
}

TEST_F(CorrosionStore, WritersGiveUpWhileAViewHoldsTheLock)
{
    ASSERT_TRUE(Add(0, -100));
    store.Lock();
    const auto start = std::chrono::steady_clock::now();
    // The lock is held, so the delete waits between 200 ms and 2 s and then gives up, leaving the
    // reading in place.
    store.DeleteReading(0, 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(store.ClearLine(0));
    store.Unlock();
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::milliseconds(2000));
    EXPECT_NE(store.GetReading(0, 0), nullptr);
    // Once the lock is released, all 5 units are free again.
    EXPECT_EQ(store.GetLock().FreeUnits(), 5);

    // Deleting from an invalid line leaves all 5 lock units free.
    store.DeleteReading(0, 12000);
    EXPECT_EQ(store.GetLock().FreeUnits(), 5);
    store.DeleteReading(0, 0);
    EXPECT_EQ(store.GetReading(0, 0), nullptr);
}

TEST_F(CorrosionStore, CommentLivesAsLongAsAReadingRefersToIt)
{
    // Comment ids start at 1, and each AddComment takes the next id.
    EXPECT_EQ(store.GetNextCommentId(), 1);
    store.SetNextCommentId(store.GetNextCommentId());
    store.AddComment();
    store.SetCommentText(QStringLiteral("crack"));
    EXPECT_EQ(store.GetCommentText(1), QStringLiteral("crack"));
    EXPECT_EQ(store.GetNextCommentId(), 2);

    for (int position : {0, 1}) {
        auto r = Reading(-100);
        r->commentId = 1;
        ASSERT_TRUE(store.AddReading(std::move(r), position, false, position * 3, 0, true, false));
    }
    EXPECT_EQ(store.CountCommentRefs(1, false, true), 2);
    store.DeleteReading(0, 0);
    EXPECT_EQ(store.GetCommentText(1), QStringLiteral("crack"));
    store.DeleteReading(1, 3);
    // Deleting the last reading that refers to the comment removes it from the table.
    EXPECT_EQ(store.GetCommentText(1), QString());
    EXPECT_TRUE(store.GetComments().empty());
}

TEST_F(CorrosionStore, OffsetMovesIdsButNotTableKeys)
{
    store.SetNextCommentId(1);
    store.AddComment();
    store.SetCommentText(QStringLiteral("a"));
    auto r = Reading(-100);
    r->commentId = 1;
    ASSERT_TRUE(store.AddReading(std::move(r), 0, false, 0, 0, true, false));
    ASSERT_TRUE(Add(1, -100)); // no comment: stays 0

    // Adding 4 changes a reading's id from 1 to 5 and the next id from 2 to 6. A 0 id stays 0, and
    // the comment table stays keyed by 1.
    store.OffsetCommentIds(4);
    EXPECT_EQ(store.GetReading(0, 0)->commentId, 5);
    EXPECT_EQ(store.GetReading(1, 0)->commentId, 0);
    EXPECT_EQ(store.GetCommentText(1), QStringLiteral("a"));
    EXPECT_EQ(store.GetCommentText(5), QString());
    EXPECT_EQ(store.GetNextCommentId(), 6);
}

TEST_F(CorrosionStore, CurrentLineOfAChannelIsClampedAndAdvancesOnlyPastReadings)
{
    EXPECT_FALSE(store.SetCurrentLine(0, -5, false, true));
    EXPECT_EQ(store.GetChannelLine(0), 0);
    EXPECT_EQ(store.GetFlags() & CCorrosionData::LineClampedFlag, 0x2U);

    EXPECT_FALSE(store.SetCurrentLine(0, 1, false, true)); // line 0 holds nothing
    EXPECT_EQ(store.GetChannelLine(0), 0);
    ASSERT_TRUE(Add(0, -100, 0));
    EXPECT_FALSE(store.SetCurrentLine(0, 1, false, true));
    EXPECT_EQ(store.GetChannelLine(0), 1);
    EXPECT_EQ(store.GetPreviousChannelState(0)->potential, -100);

    // With the third argument true, 12000 clamps to 9999 and returns true.
    EXPECT_TRUE(store.SetCurrentLine(0, 12000, true, true));
    EXPECT_EQ(store.GetChannelLine(0), 9999);
    // Every channel's line stays a valid line index.
    store.SetCurrentLine(2, -1, true, true);
    EXPECT_EQ(store.GetChannelLine(2), 0);
    // Channel 4 is refused.
    EXPECT_FALSE(store.SetCurrentLine(4, 1, true, true));
}

TEST_F(CorrosionStore, ListingWalksOneLineAndSurvivesChangesUnderIt)
{
    for (int p : {2, 4, 8}) {
        ASSERT_TRUE(Add(p, -100, 1, false, true));
    }
    int position = 3;
    // The listing starts at the first reading at or after position 3, which is 4.
    ASSERT_TRUE(store.BeginListedReadings(&position, 1));
    EXPECT_EQ(position, 4);
    int other = 0;
    // A second listing cannot begin while one is open.
    EXPECT_FALSE(store.BeginListedReadings(&other, 1));

    EXPECT_NE(store.GetNextListedReading(&position), nullptr);
    EXPECT_EQ(position, 4);
    store.DeleteReading(8, 1);
    ASSERT_TRUE(Add(6, -100, 1, false, true));
    // The listing follows the changed line: 8 is gone, and the new 6 comes next after 4.
    EXPECT_NE(store.GetNextListedReading(&position), nullptr);
    EXPECT_EQ(position, 6);
    EXPECT_EQ(store.GetNextListedReading(&position), nullptr);
    EXPECT_EQ(position, CCorrosionData::EndOfListing);

    store.EndListedReadings();
    position = 9;
    // A listing cannot start past the last reading.
    EXPECT_FALSE(store.BeginListedReadings(&position, 1));
    position = 0;
    ASSERT_TRUE(store.BeginListedReadings(&position, 1));
    ASSERT_TRUE(store.ClearLine(1)); // ends the listing
    EXPECT_EQ(store.GetNextListedReading(&position), nullptr);
}

TEST_F(CorrosionStore, ClearKeepsParametersAndMovesTheComment)
{
    TCorrosionParams params;
    params.gridSpacingX = 250.0;
    store.SetSettings(params);
    store.SetComment(QStringLiteral("bridge deck"));
    store.SetTimeStamp(1700000000);
    store.AddComment();
    ASSERT_TRUE(Add(0, -100, 5));
    // Clear keeps the settings, moves the comment to the previous comment, zeroes the time stamp
    // and empties the comment table.
    store.Clear();
    double x = 0;
    store.GetGridSpacing(&x, nullptr);
    EXPECT_EQ(x, 250.0);
    EXPECT_TRUE(store.GetComment().isEmpty());
    EXPECT_EQ(store.GetPreviousComment(), QStringLiteral("bridge deck"));
    EXPECT_EQ(store.GetTimeStamp(), 0U);
    EXPECT_TRUE(store.GetComments().empty());
    EXPECT_TRUE(store.IsEmpty());
}

TEST(CorrosionStoreTexts, ConstructionTextsAndInstrumentModel)
{
    CCorrosionData store(QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"), QStringLiteral("-"), QStringLiteral("-"),
                         QStringLiteral("RA-6VA"), QStringLiteral("\\"));
    // The fifth construction text reads back as writer text 4, while texts 5 and 6 stay empty.
    EXPECT_EQ(store.GetWriterTexts().Text(4), QStringLiteral("RA-6VA"));
    EXPECT_TRUE(store.GetWriterTexts().Text(5).isEmpty());
    EXPECT_TRUE(store.GetWriterTexts().Text(6).isEmpty());
    EXPECT_EQ(store.GetInstrumentInfo(), CInstrumentInfo());
    EXPECT_FALSE(store.IsKR3500());
    CInstrumentInfo info;
    info.Text(4) = QStringLiteral("KR3500");
    info.Text(5) = QStringLiteral("KR3500");
    // IsKR3500 becomes true once the loaded instrument info names KR3500 in texts 4 and 5.
    store.SetLoadedInstrumentInfo(info);
    EXPECT_TRUE(store.IsKR3500());
}

TEST(CorrosionStoreTables, LineTablesGrowWithTheLinesUsed)
{
    // A loaded series of two lines holds tables for two lines.
    TMeasSeries series(TMeasSeries::KindCorrosion);
    auto archive = SeriesSupport::LoadArchive(SeriesSupport::ToQt(SeriesSupport::CorrosionBlock(5, 2, 40)));
    std::int32_t mode = 0;
    ASSERT_TRUE(series.Serialize(*archive, mode));
    CCorrosionData &store = *series.Corrosion();
    // Loading creates tables only for the lines it used.
    EXPECT_EQ(store.GetLineTableCount(), 2);
    EXPECT_EQ(store.GetReadingCount(1), 40);

    // Lines beyond read as never measured, and the last line can be filled.
    const TCorrosionLineValues *unused = std::as_const(store).GetLineValues(9000);
    ASSERT_NE(unused, nullptr);
    EXPECT_EQ(unused->largestPotential, -1000);
    EXPECT_EQ(unused->smallestPotential, 1000);
    EXPECT_EQ(store.GetReadingCount(9000), 0);
    EXPECT_FALSE(store.GetLineRange(nullptr, nullptr, nullptr, nullptr, 9000));
    EXPECT_TRUE(store.ClearLine(9000));
    EXPECT_EQ(store.GetLineTableCount(), 2);

    auto reading = std::make_unique<TCorrosionReading>();
    reading->potential = -250;
    ASSERT_TRUE(store.AddReading(std::move(reading), 3, false, 9999, 0, true, false));
    EXPECT_EQ(store.GetLineTableCount(), 10000);
    int smallest = 0;
    int largest = 0;
    ASSERT_TRUE(store.GetLineRange(nullptr, nullptr, &smallest, &largest, 9999));
    EXPECT_EQ(smallest, -250);
    EXPECT_EQ(largest, -250);
    EXPECT_EQ(store.GetReadingCount(1), 40);
    // 10000 is past the last valid line, so no values exist for it.
    EXPECT_EQ(std::as_const(store).GetLineValues(10000), nullptr);

    store.Clear();
    EXPECT_EQ(store.GetLineTableCount(), 0);
}

/*
 * Checks the merging of one corrosion store into another. CheckInput turns offset strings, a
 * quarter-turn rotation and a unit into a TCheck that holds a message id and a TTransform.
 * MakeTransform takes the source's extents, and TTransform::Apply turns a grid point and then
 * moves it by the offsets. ApplyStep runs the check, asks an overlap callback and writes the
 * source's readings and comments into the merged store. The LaterStep fixture supplies two stores
 * whose values encode where each reading came from.
 */
#include "grid/CorrMerge.h"
#include "resources/StringIds.h"

#include "MergeFixture.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

#include <algorithm>
#include <tuple>

using namespace CorrMerge;
using KvTest::MergeStore;
using KvTest::Put;
using KvTest::Readings;

namespace {

// A later step: a merged grid of two lines and a source of one, both on a
// 150 x 150 mm grid.
struct LaterStep
{
    std::unique_ptr<CCorrosionData> merged = MergeStore();
    std::unique_ptr<CCorrosionData> source = MergeStore();
    LaterStep()
    {
        for (int p = 0; p < 4; ++p) {
            Put(*merged, p, 0, -10 - p);
            Put(*merged, p, 1, -20 - p);
            Put(*source, p, 0, -30 - p);
        }
    }
    // The last argument is false, the flag that the first-step tests set to true, so every check
    // here runs as a later step against existing merged content; unit 0 is metric and unit 2
    // imperial.
    TCheck Check(const QString &x, const QString &y, int rotation = 0, int unit = 0) const
    {
        return CheckInput(*merged, *source, unit, x, y, rotation, false);
    }
};

} // namespace

TEST(CorrMergeCheck, OffsetsAreMetresOrFeetOnTheMergedGrid)
{
    // Four hundred nines lie far beyond the range of a double, so the string counts as not a
    // number rather than as a place outside the grid.
    const QString digits400(400, QLatin1Char('9'));
    struct Case
    {
        QString x, y;
        StringId message;
        int ox, oy;
    };
    // On the 150 mm grid 0.45 m is 3 cells and 0.30 m is 2. 0.46 m is no whole number of cells,
    // and twelve nines parse as a number but land outside the grid.
    const Case cases[] = {
        {u"0.45"_s, u"0.30"_s, {}, 3, 2},
        {u"-0.30"_s, u"0.0"_s, {}, -2, 0},
        {u"0.46"_s, u"0.30"_s, IdsOffGrid, 0, 0},
        {u"abc"_s, u"0"_s, IdsNotNumbers, 0, 0},
        {u"1e400"_s, u"0"_s, IdsNotNumbers, 0, 0},
        {u"0"_s, digits400, IdsNotNumbers, 0, 0},
        {u"-"_s, u"0"_s, IdsNotNumbers, 0, 0},
        {u"999999999999"_s, u"0"_s, IdsOutsideGrid, 0, 0},
        {u"0"_s, u"-999999999999"_s, IdsOutsideGrid, 0, 0},
    };
    LaterStep step;
    for (const Case &c : cases) {
        SCOPED_TRACE((c.x + u' ' + c.y).toStdString());
        const TCheck check = step.Check(c.x, c.y);
        EXPECT_EQ(check.message, c.message);
        // Offsets are compared only for accepted inputs; the failing rows' offsets are never
        // compared.
        if (c.message == StringId{}) {
            EXPECT_EQ(check.transform.ox, c.ox);
            EXPECT_EQ(check.transform.oy, c.oy);
        }
    }
}

TEST(CorrMergeCheck, ImperialOffsetsAreFeet)
{
    LaterStep step;
    // 152.4 mm is half a foot, so with unit 2 the offsets count in feet: 1.5 ft is 3 cells, -0.5
    // ft is -1 cell, and 0.3 ft falls between cells.
    KvTest::SetSpacing(*step.merged, 152.4, 152.4);
    KvTest::SetSpacing(*step.source, 152.4, 152.4);
    const TCheck check = step.Check(u"1.5"_s, u"-0.5"_s, 0, 2);
    EXPECT_EQ(check.message, StringId{});
    EXPECT_EQ(check.transform.ox, 3);
    EXPECT_EQ(check.transform.oy, -1);
    EXPECT_EQ(step.Check(u"1.5"_s, u"0.3"_s, 0, 2).message, IdsOffGrid);
}

TEST(CorrMergeCheck, FirstFailingCheckInOrderIsReported)
{
    // Together the rows fix the check order: not numbers, then incompatible conventions, then off
    // grid, then differing spacing, then outside the grid.
    LaterStep step;
    KvTest::SetSpacing(*step.source, 150.0, 200.0);
    // Spacing differs throughout; each row adds an earlier failure.
    EXPECT_EQ(step.Check(u"999999999999"_s, u"0"_s).message, IdsSpacingDiffers);
    EXPECT_EQ(step.Check(u"0.46"_s, u"0"_s).message, IdsOffGrid);
    // Only the source follows the KR3500 convention, so the stores disagree, and that failure is
    // reported ahead of the off-grid offset.
    KvTest::MarkKR3500(*step.source);
    EXPECT_EQ(step.Check(u"0.46"_s, u"0"_s).message, IdsIncompatible);
    EXPECT_EQ(step.Check(u"x"_s, u"0"_s).message, IdsNotNumbers);
}

TEST(CorrMergeCheck, SpacingsMustAgreeAfterTurningAndConventionsMatch)
{
    // The source's 150 x 200 spacing becomes 200 x 150 after a 90 or 270 degree turn and then
    // matches the merged 200 x 150. At 0 and 180 degrees the axes are not exchanged, so the
    // spacings differ.
    auto merged = MergeStore(200.0, 150.0);
    auto source = MergeStore(150.0, 200.0);
    Put(*merged, 0, 0, -1);
    Put(*source, 0, 0, -1);
    EXPECT_EQ(CheckInput(*merged, *source, 0, u"0"_s, u"0"_s, 90, false).message, StringId{});
    EXPECT_EQ(CheckInput(*merged, *source, 0, u"0"_s, u"0"_s, 270, false).message, StringId{});
    EXPECT_EQ(CheckInput(*merged, *source, 0, u"0"_s, u"0"_s, 0, false).message, IdsSpacingDiffers);
    EXPECT_EQ(CheckInput(*merged, *source, 0, u"0"_s, u"0"_s, 180, false).message, IdsSpacingDiffers);

    // With equal spacings only the convention differs, which is reported as incompatible.
    KvTest::SetSpacing(*merged, 150.0, 200.0);
    KvTest::MarkKR3500(*source);
    EXPECT_EQ(CheckInput(*merged, *source, 0, u"0"_s, u"0"_s, 0, false).message, IdsIncompatible);
}

TEST(CorrMergeTransform, QuarterTurnsInBothConventions)
{
    TTransform t;
    t.first = 2;
    t.last = 5;
    t.lastLine = 3;
    const std::tuple<int, bool, TGridPoint> cases[] = {
        {0, false, {0, 0}}, {90, false, {3, 0}}, {180, false, {3, 3}}, {270, false, {0, 3}},
        {0, true, {0, 0}},  {90, true, {0, 3}},  {180, true, {3, 3}},  {270, true, {3, 0}},
    };
    for (const auto &[rotation, kr3500, expected] : cases) {
        t.rotation = rotation;
        t.kr3500 = kr3500;
        EXPECT_EQ(t.Apply(2, 0), expected) << rotation << (kr3500 ? " KR3500" : "");
    }
    t.rotation = 90;
    t.kr3500 = false;
    t.ox = 4;
    t.oy = -1;
    // Turned to (2, 3), then moved by the offsets.
    EXPECT_EQ(t.Apply(5, 1), (TGridPoint{6, 2}));
}

TEST(CorrMergeTransform, ExtentsComeFromLinesHoldingReadings)
{
    auto source = MergeStore();
    Put(*source, 3, 1, -1);
    Put(*source, 7, 2, -1);
    const TTransform t = MakeTransform(*source, 0, 0, 0);
    EXPECT_EQ(t.first, 3);
    EXPECT_EQ(t.last, 7);
    EXPECT_EQ(t.lastLine, 2);
}

TEST(CorrMergeBuild, FirstStepStartsAtPositionZeroAndTurns)
{
    // Before the step the merged store holds the same readings as the source. The exact lists
    // asserted below leave none of them at positions 3 and 4, so a first step replaces the merged
    // content.
    for (const int rotation : {0, 90}) {
        auto merged = MergeStore(150.0, 200.0);
        auto source = MergeStore(150.0, 200.0);
        for (auto *store : {merged.get(), source.get()}) {
            Put(*store, 3, 0, -3);
            Put(*store, 4, 0, -4);
            Put(*store, 3, 1, -13);
        }
        // The options are x, y, rotation, unit and the first-step flag, set here; no overlap
        // callback is given.
        const TStepResult result = ApplyStep(*merged, *source, {u"0.0"_s, u"0.0"_s, rotation, 0, true}, {});
        ASSERT_EQ(result.outcome, EStepOutcome::Built);
        double x = 0;
        double y = 0;
        merged->GetGridSpacing(&x, &y);
        using R = std::tuple<int, int, int>;
        // Unturned, the first position 3 moves to 0: (3, 0) -> (0, 0), (4, 0) -> (1, 0), (3, 1) ->
        // (0, 1). Turned, (3, 1) -> (1 - 1, 3 - 3) = (0, 0) and (4, 0) -> (1 - 0, 4 - 3) = (1, 1).
        if (rotation == 0) {
            EXPECT_EQ(Readings(*merged), (std::vector<R>{{0, 0, -3}, {1, 0, -4}, {0, 1, -13}}));
            EXPECT_EQ(x, 150.0);
        } else {
            // (L - b, a - F) with F 3, L 1; spacings exchanged.
            EXPECT_EQ(Readings(*merged), (std::vector<R>{{0, 0, -13}, {1, 0, -3}, {1, 1, -4}}));
            EXPECT_EQ(x, 200.0);
            EXPECT_EQ(y, 150.0);
        }
    }
}

TEST(CorrMergeBuild, NegativeOffsetShiftsTheMergedGrid)
{
    // -0.30 m is -2 cells and -0.15 m is -1 line. The merged readings therefore move by (+2, +1)
    // while the source keeps position 0: merged (0, 0, -10) goes to (2, 1), and (3, 1, -23) goes
    // to (5, 2).
    LaterStep step;
    // Placed 2 cells to the left and 1 line above the merged grid.
    ASSERT_EQ(ApplyStep(*step.merged, *step.source, {u"-0.30"_s, u"-0.15"_s, 0, 0, false}, {}).outcome,
              EStepOutcome::Built);
    const auto readings = Readings(*step.merged);
    using R = std::tuple<int, int, int>;
    EXPECT_EQ(std::count(readings.begin(), readings.end(), R{0, 0, -30}), 1);
    EXPECT_EQ(std::count(readings.begin(), readings.end(), R{3, 0, -33}), 1);
    EXPECT_EQ(std::count(readings.begin(), readings.end(), R{2, 1, -10}), 1);
    EXPECT_EQ(std::count(readings.begin(), readings.end(), R{5, 2, -23}), 1);
    // Eight merged and four source readings, none sharing a cell.
    EXPECT_EQ(readings.size(), 12U);
}

TEST(CorrMergeBuild, OverlapPolicyDecidesAndCancelChangesNothing)
{
    struct Case
    {
        int answer;
        EStepOutcome outcome;
        int atOne; // potential at (1, 0) afterwards
    };
    // Answers 0, 1 and 2 keep the merged value, take the source value, or return without building.
    // -30 at (1, 0) is the source's position 0.
    for (const Case c :
         {Case{0, EStepOutcome::Built, -11}, Case{1, EStepOutcome::Built, -30}, Case{2, EStepOutcome::Returned, -11}}) {
        LaterStep step;
        // Shifted one cell right: source positions 0..3 land on 1..4.
        int asked = 0;
        const TStepResult result = ApplyStep(*step.merged, *step.source, {u"0.15"_s, u"0"_s, 0, 0, false}, [&] {
            ++asked;
            return c.answer;
        });
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(step.merged->GetReading(1, 0)->potential, c.atOne) << c.answer;
        // Position 4 is free in the merged line, so it receives the source's -33 whenever the step
        // builds and stays empty on a return.
        EXPECT_EQ(step.merged->GetReading(4, 0) != nullptr, c.answer != 2);
    }
}

TEST(CorrMergeBuild, ReadingsWithoutValueNeitherOverlapNorHideValues)
{
    LaterStep step;
    // The merged line 0 gets a filler at 5 (reading at 6); the source's
    // reading without value lands on a merged value.
    Put(*step.merged, 6, 0, -16);
    // Putting a reading at 6 leaves the merged line with a no-value reading at 5 in front of it.
    ASSERT_EQ(step.merged->GetReading(5, 0)->potential, TCorrosionReading::NoValue);
    step.source->ClearLine(0);
    Put(*step.source, 0, 0, TCorrosionReading::NoValue);
    Put(*step.source, 5, 0, -35);
    int asked = 0;
    // Source positions 0 and 5 land on merged 0 and 5.
    ASSERT_EQ(ApplyStep(*step.merged, *step.source, {u"0"_s, u"0"_s, 0, 0, false}, [&] { return ++asked, 0; }).outcome,
              EStepOutcome::Built);
    // Neither landing counts as an overlap. The source's no-value reading leaves the merged -10 in
    // place, and the source's -35 fills the merged no-value cell, so the callback is never called.
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(step.merged->GetReading(0, 0)->potential, -10);
    EXPECT_EQ(step.merged->GetReading(5, 0)->potential, -35);
}

TEST(CorrMergeBuild, SourceCommentsAreNumberedAfterTheMergedOnes)
{
    // Merged comments carry ids 1 and 2 and the source comment id 1. The source comment is
    // renumbered to one past the merged ids and keeps its flag 7 and its text.
    LaterStep step;
    for (std::uint16_t id : {1, 2}) {
        step.merged->InsertComment({1, id, u"merged %1"_s.arg(id)});
    }
    step.merged->GetReading(0, 0)->commentId = 2;
    step.source->InsertComment({7, 1, u"source"_s});
    step.source->GetReading(1, 0)->commentId = 1;
    // 0.30 m moves the source two lines down, so its reading at (1, 0) lands at (1, 2) with
    // comment id 3.
    ASSERT_EQ(ApplyStep(*step.merged, *step.source, {u"0"_s, u"0.30"_s, 0, 0, false}, {}).outcome, EStepOutcome::Built);
    EXPECT_EQ(step.merged->GetCommentText(3), u"source"_s);
    EXPECT_EQ(step.merged->GetComments().at(3).flag, 7);
    EXPECT_EQ(step.merged->GetCommentText(2), u"merged 2"_s);
    EXPECT_EQ(step.merged->GetReading(1, 2)->commentId, 3);
    // A merged reading keeps the comment id it already had.
    EXPECT_EQ(step.merged->GetReading(0, 0)->commentId, 2);
}

TEST(CorrMergeRange, ResultOutsideTheGridIsRefusedBeforeAnythingChanges)
{
    struct Case
    {
        QString x, y;
        int rotation;
    };
    // With 150 mm cells, 1500 m is 10000 lines and 15000.15 m is 100001 positions, one past what
    // the final check accepts.
    const Case cases[] = {
        {u"0"_s, u"1500"_s, 0},     // line 10000
        {u"0"_s, u"-1500"_s, 0},    // the merged lines shifted down by 10000
        {u"15000.15"_s, u"0"_s, 0}, // position 100001
        {u"0"_s, u"1499.85"_s, 90}, // turned: the source's 4 positions become lines 9999..10002
    };
    for (const Case &c : cases) {
        LaterStep step;
        const auto before = Readings(*step.merged);
        const auto revision = step.merged->Revision();
        const TStepResult result = ApplyStep(*step.merged, *step.source, {c.x, c.y, c.rotation, 0, false}, {});
        EXPECT_EQ(result.outcome, EStepOutcome::Refused) << c.x.toStdString() << ' ' << c.y.toStdString();
        EXPECT_EQ(result.message, IdsOutsideGrid);
        // Revision and readings are unchanged, so the refusal comes before any write.
        EXPECT_EQ(step.merged->Revision(), revision);
        EXPECT_EQ(Readings(*step.merged), before);
    }
    // The source's last reading at position 100000 of line 9999 still fits.
    LaterStep fits;
    EXPECT_EQ(fits.Check(u"14999.55"_s, u"1499.85"_s).message, StringId{});
}

TEST(CorrMergeRange, FirstStepTurnedBeyondTheLastLineIsRefused)
{
    auto merged = MergeStore();
    auto source = MergeStore();
    for (auto *store : {merged.get(), source.get()}) {
        Put(*store, 0, 0, -1);
        Put(*store, 10000, 0, -2);
    }
    const auto revision = merged->Revision();
    EXPECT_EQ(ApplyStep(*merged, *source, {u"0.0"_s, u"0.0"_s, 90, 0, true}, {}).message, IdsOutsideGrid);
    EXPECT_EQ(merged->Revision(), revision);
    EXPECT_EQ(ApplyStep(*merged, *source, {u"0.0"_s, u"0.0"_s, 0, 0, true}, {}).outcome, EStepOutcome::Built);
}

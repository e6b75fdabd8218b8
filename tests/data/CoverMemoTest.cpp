// An evaluation handed the memo of the one before gives exactly what an
// evaluation without it gives, whatever changed in between: settings that
// enter every cover, and single readings whose signal, flags or own
// diameter were edited.
#include "data/CoverMemo.h"
#include "data/CovermeterData.h"

#include "tests/data/CoverTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Three lines over the same bars, long enough to be snapped.
void Fill(CCovermeterData &store)
{
    for (int line = 0; line < 3; ++line) {
        // The bump centres shift by one per line so the three lines differ, while the bumps at 140
        // and 330 sit at the same place in each line.
        CoverTest::FillLine(store, line, CoverTest::BumpSignals(400, {40 + line, 140, 250 - line, 330}));
    }
}

// Sizes and positions are asserted first, so a mismatch stops before indexing past the shorter
// line. Cover, bar state and marks are then compared per reading, followed by each line's largest
// and smallest cover.
void ExpectSameResults(const CCovermeterData &expected, const CCovermeterData &actual)
{
    for (int line = 0; line < 3; ++line) {
        SCOPED_TRACE(line);
        const auto want = expected.ReadingsOf(line);
        const auto got = actual.ReadingsOf(line);
        ASSERT_EQ(want.size(), got.size());
        for (std::size_t k = 0; k < want.size(); ++k) {
            ASSERT_EQ(want[k].first, got[k].first);
            EXPECT_EQ(want[k].second.cover, got[k].second.cover) << want[k].first;
            EXPECT_EQ(want[k].second.barState, got[k].second.barState) << want[k].first;
            EXPECT_EQ(want[k].second.marks, got[k].second.marks) << want[k].first;
        }
        EXPECT_EQ(expected.LineSummary(line)->largestCover, actual.LineSummary(line)->largestCover);
        EXPECT_EQ(expected.LineSummary(line)->smallestCover, actual.LineSummary(line)->smallestCover);
    }
}

TEST(CoverMemo, NextEvaluationGivesWhatOneWithoutTheMemoGives)
{
    using TChange = std::function<void(CCovermeterData &)>;
    auto reading = [](CCovermeterData &store) -> TCoverReading & { return store.ReadingsOf(1)[140].second; };
    const struct
    {
        const char *what;
        TChange change;
    } cases[] = {
        {"nothing", [](CCovermeterData &) {}},
        {"cover offset", [](CCovermeterData &s) { s.SetCoverOffset(12, false); }},
        {"bar diameter", [](CCovermeterData &s) { s.SetDiameter(1, 25, false); }},
        {"bar spacing", [](CCovermeterData &s) { s.SetSpacing(1, 120, false); }},
        {"progressive covers",
         [](CCovermeterData &s) {
             s.Settings().coverCalculation = 1;
             s.Settings().diameterX = 16;
         }},
        {"one signal", [&](CCovermeterData &s) { reading(s).signal1 *= 1.5f; }},
        {"one probe flag", [&](CCovermeterData &s) { reading(s).flags ^= ProbeFlagBit1; }},
        {"one own diameter",
         [&](CCovermeterData &s) {
             reading(s).marks |= MarkOwnDiameter;
             reading(s).ownDiameter = 32;
         }},
        {"one reading more", [](CCovermeterData &s) { s.InsertReading(2, 400, CoverTest::Reading(0.3f)); }},
    };
    // Both stores get the same fill and the same first evaluation, and only the memoized one
    // carries state from run to run, so any stale memo entry would show up as a difference.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CCovermeterData plain;
        CCovermeterData memoized;
        Fill(plain);
        Fill(memoized);
        CCoverMemo memo;
        plain.Recalculate();
        // This first evaluation goes through the same memo that is handed to the evaluation after
        // the change.
        memoized.Recalculate(false, &memo);
        c.change(plain);
        c.change(memoized);
        plain.Recalculate();
        memoized.Recalculate(false, &memo);
        ExpectSameResults(plain, memoized);
        // and once more, from a memo the change went through
        plain.Recalculate();
        memoized.Recalculate(false, &memo);
        ExpectSameResults(plain, memoized);
    }
}

} // namespace

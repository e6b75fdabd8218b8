// A folder that adds a series evaluates it once where a second evaluation
// after the alignment could change nothing; the result must be the one of
// loading, aligning and evaluating again.
#include "data/CovermeterData.h"
#include "data/MeasSeries.h"

#include "tests/data/SeriesSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using BlockBytes::TCoverBlockBytes;
using BlockBytes::TCoverLineBytes;

// Bars every 60 counts starting at `bar`, over a low floor; `hole` leaves
// one position out (a snapped copy may be placed there).
TCoverLineBytes BarLine(std::uint32_t index, int count, int bar, int hole = -1, std::int32_t offset = 0)
{
    TCoverLineBytes line;
    line.index = index;
    line.offset = offset;
    for (int p = 0; p < count; ++p) {
        if (p == hole) {
            continue;
        }
        const int k = ((p - bar) % 60 + 60) % 60;
        const double d = k <= 30 ? k : k - 60; // distance to the nearest bar
        BlockBytes::TCoverReadingBytes r;
        r.position = p;
        r.signal1 = static_cast<float>(0.2 + 4.8 * std::exp(-d * d / 18.0));
        r.signal2 = r.signal1;
        line.readings.push_back(r);
    }
    return line;
}

struct TFixture
{
    std::string name;
    TCoverBlockBytes block;
};

std::vector<TFixture> Fixtures()
{
    std::vector<TFixture> fixtures;
    auto add = [&](std::string name, bool align, std::vector<TCoverLineBytes> lines, bool snapshots = false) {
        TCoverBlockBytes b;
        b.mode = 2;
        b.align = align ? 1 : 0;
        b.lines = std::move(lines);
        if (snapshots) {
            BlockBytes::TSnapshotLineBytes s;
            s.index = 1;
            for (int k = 0; k < 3; ++k) {
                BlockBytes::TSnapshotBytes r;
                r.position = 10 + 40 * k;
                r.signal1 = r.signal2 = 1.0f + static_cast<float>(k);
                s.records.push_back(r);
            }
            b.snapshots.push_back(s);
        }
        fixtures.push_back({std::move(name), std::move(b)});
    };
    for (const bool align : {false, true}) {
        const std::string tag = align ? " aligned" : " unaligned";
        // Equal lines: nothing to move, the offsets stay 0.
        add("equal" + tag, align, {BarLine(0, 300, 40), BarLine(1, 300, 40), BarLine(2, 300, 40)}, true);
        // Bars two counts off, at the snapping thresholds of 153/154 readings.
        add("shifted 154" + tag, align, {BarLine(0, 154, 40), BarLine(1, 155, 42, 100)});
        add("shifted 153" + tag, align, {BarLine(0, 154, 40), BarLine(1, 154, 42, 100)});
        // A line stored with an offset the alignment does not find.
        add("stale offset" + tag, align, {BarLine(0, 300, 40), BarLine(1, 300, 40, -1, 7), BarLine(2, 300, 43, 160, 7)},
            true);
        // Lines that drift, the third one with a hole where a copy lands.
        add("drift" + tag, align, {BarLine(0, 400, 30), BarLine(1, 400, 33), BarLine(2, 400, 36, 96)});
    }
    return fixtures;
}

void ExpectSameStore(const CCovermeterData &once, const CCovermeterData &twice)
{
    for (int l = 0; l < CoverLineCount; ++l) {
        const auto a = once.ReadingsOf(l);
        const auto b = twice.ReadingsOf(l);
        ASSERT_EQ(a.size(), b.size()) << "line " << l;
        for (std::size_t k = 0; k < a.size(); ++k) {
            const TCoverReading &x = a[k].second;
            const TCoverReading &y = b[k].second;
            ASSERT_EQ(a[k].first, b[k].first) << "line " << l;
            // Everything but the tick, the clock time of a placed copy.
            EXPECT_TRUE(x.flags == y.flags && x.marks == y.marks && x.spare == y.spare && x.cover == y.cover &&
                        x.extraOffset == y.extraOffset && x.ownDiameter == y.ownDiameter && x.barState == y.barState &&
                        x.reserved == y.reserved && x.link == y.link && x.signal1 == y.signal1 &&
                        x.signal2 == y.signal2)
                << "line " << l << " position " << a[k].first;
        }
        const auto s = once.SnapshotsOf(l);
        const auto t = twice.SnapshotsOf(l);
        ASSERT_EQ(s.size(), t.size()) << "line " << l;
        for (std::size_t k = 0; k < s.size(); ++k) {
            EXPECT_EQ(s[k].first, t[k].first);
            EXPECT_EQ(s[k].second.cover, t[k].second.cover);
            EXPECT_EQ(s[k].second.diameter, t[k].second.diameter);
        }
        EXPECT_EQ(*once.LineSummary(l), *twice.LineSummary(l)) << "line " << l;
    }
    std::vector<std::uint8_t> covers[2];
    std::vector<std::uint8_t> diameters[2];
    once.GetBarRecords(&covers[0], &diameters[0], 1000, -2);
    twice.GetBarRecords(&covers[1], &diameters[1], 1000, -2);
    EXPECT_EQ(covers[0], covers[1]);
    EXPECT_EQ(diameters[0], diameters[1]);
    EXPECT_EQ(once.LiveState(), twice.LiveState());
    EXPECT_EQ(once.Settings(), twice.Settings());
    EXPECT_EQ(once.GetCurrentLine(), twice.GetCurrentLine());
}

} // namespace

TEST(SeriesOpenEvaluation, AddedSeriesMatchesOneEvaluatedAgainAfterAlignment)
{
    int snapped = 0;
    for (const TFixture &f : Fixtures()) {
        SCOPED_TRACE(f.name);
        const std::vector<std::uint8_t> bytes = f.block.Build();

        CDeviceData folder;
        ASSERT_TRUE(SeriesSupport::AddBlock(folder, TMeasSeries::KindCover, bytes, QStringLiteral("once")));
        const CCovermeterData &once = *folder.GetSeries(0)->Cover();

        TMeasSeries twice(TMeasSeries::KindCover);
        auto archive = SeriesSupport::LoadArchive(SeriesSupport::ToQt(bytes));
        std::int32_t mode = 0;
        ASSERT_TRUE(twice.Serialize(*archive, mode));
        twice.SetCurrentLine(0, false, false, true);
        twice.AlignAllLines();
        twice.Recalculate(false);

        ExpectSameStore(once, *twice.Cover());
        snapped += twice.Cover()->LastEvaluationSnapped() ? 1 : 0;
    }
    // The fixtures reach both ways: some snap bars, some leave them.
    EXPECT_GT(snapped, 0);
}

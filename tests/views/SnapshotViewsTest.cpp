/*
 * Checks the snapshot bar view, the snapshot histogram and the statistical view on a
 * CCovermeterStore. It covers the default axis ranges of an empty store, the note shown without
 * snapshots, histogram heights, upward diameter labels, and hollow classes above the DBV. It also
 * checks the axis-end helpers of CoverChart. Snapshots inserts one snapshot per cover, 10
 * positions apart, and records the largest cover in the live state. Bars picks the class bars out
 * of a recording.
 */
#include "resources/StringIds.h"
#include "views/SnapshotStatView.h"
#include "views/SnapshotView.h"
#include "views/StatisticalView.h"

#include "platform/StringTable.h"
#include "platform/draw/QtDc.h"
#include "tests/views/CoverViewSupport.h"
#include "views/CoverChart.h"
#include "views/CovermeterStore.h"
#include "views/Kardo6Scheme.h"

#include <gtest/gtest.h>

namespace {

using namespace CoverViewTest;

class SnapshotViewsTest : public ::testing::Test
{
protected:
    void Snapshots(std::initializer_list<int> covers, int diameter = 16)
    {
        int p = 0;
        int largest = 0;
        for (const int c : covers) {
            TSnapshotReading s;
            // Covers are stored ten times the given value, so 20 is stored as 200.
            s.cover = static_cast<std::uint16_t>(c * 10);
            s.diameter = static_cast<std::uint8_t>(diameter);
            data.InsertSnapshot(0, p, s);
            p += 10;
            largest = std::max(largest, c);
        }
        // The live state keeps the largest cover in the given units, not the stored ones.
        data.LiveState().largestSnapshotCover = static_cast<std::uint8_t>(largest);
    }
    // The class bars that have a height, in class order.
    static std::vector<DcCall> Bars(const RecordingDc &dc)
    {
        const CKardo6Scheme *scheme = GetColorScheme();
        return Where(dc, QStringLiteral("Rectangle"), [&](const DcCall &c) {
            // Class bars are the rectangles drawn with the data or statistics-line pen colour.
            // Requiring the top to lie above the bottom drops classes of zero height.
            return (c.state.pen.color == scheme->dataColor || c.state.pen.color == scheme->statisticsLineColor) &&
                   c.args[1] < c.args[3];
        });
    }

    CCovermeterData data;
    CCovermeterStore store{&data};
    RecordingDc dc;
};

TEST_F(SnapshotViewsTest, EmptyStoreGivesDefaultRanges)
{
    CSnapshotView snapshots(&store);
    snapshots.Draw(&dc, 0, 0, 600, 300);
    EXPECT_EQ(snapshots.Grid().Params().xMin, 0.5);
    EXPECT_EQ(snapshots.Grid().Params().xMax, 1.5);
    EXPECT_EQ(snapshots.Grid().Params().yMax, 10.0);
    CSnapshotStatView histogram(&store);
    histogram.Draw(&dc, 0, 0, 600, 300);
    EXPECT_EQ(histogram.Grid().Params().yMax, 20.0);
    EXPECT_EQ(histogram.Grid().Params().xMax, 25.0);
    CStatisticalView statistics(&store);
    statistics.Draw(&dc, 0, 0, 600, 300);
    EXPECT_EQ(statistics.Grid().Params().yMax, 20.0);
}

// A series without snapshots says so in the middle of the plot of both
// snapshot views, instead of an empty frame; with snapshots no note.
TEST_F(SnapshotViewsTest, WithoutSnapshotsThePlotSaysSo)
{
    const QString note = LoadResString(IdsNoSnapshots);
    // Counts the note texts drawn across the whole plot rectangle, centred, in the scheme's text
    // colour.
    auto notes = [&](const CRect &plot) {
        return Where(dc, QStringLiteral("DrawText"),
                     [&](const DcCall &c) {
                         return c.text == note && c.args.size() >= 4 && c.args[0] == plot.left &&
                                c.args[1] == plot.top && c.args[2] == plot.right && c.args[3] == plot.bottom &&
                                (c.flags & DT_CENTER) != 0 && c.state.textColor == GetColorScheme()->textColor;
                     })
            .size();
    };
    for (const bool withSnapshots : {false, true}) {
        SCOPED_TRACE(withSnapshots);
        if (withSnapshots) {
            Snapshots({20, 30});
        }
        CSnapshotView bars(&store);
        CSnapshotStatView histogram(&store);
        // Both snapshot views follow the same rule, so one loop checks each of them through
        // CBaseView.
        for (CBaseView *view : {static_cast<CBaseView *>(&bars), static_cast<CBaseView *>(&histogram)}) {
            dc.Clear();
            view->Draw(&dc, 0, 0, 600, 300);
            CRect plot;
            view->GetPlotRect(&plot);
            ASSERT_FALSE(plot.IsRectEmpty());
            EXPECT_EQ(notes(plot), withSnapshots ? 0u : 1u);
        }
    }
}

TEST(CoverChart, AxisEnds)
{
    struct Case
    {
        int smallest, largest, lower;
        double axis;
    };
    // Each case gives smallest, largest and lower with the axis end expected. For example, a
    // largest of 250 ends at 255 and 251 ends at 256.
    for (const Case c : {Case{0, 250, 0, 255}, {0, 251, 0, 256}, {0, 15, 0, 25}, {0, 15, 40, 45}, {100, 20, 0, 101}}) {
        EXPECT_EQ(CoverChart::CoverAxisMax(c.smallest, c.largest, c.lower), c.axis) << c.largest;
    }
    // Up in steps of 5 once a class reaches the top, down only when the
    // highest class lies more than 5 below it, within 20..100.
    double top = 0;
    // top carries over between calls. 66.67 lifts it to 70; 70 then reaches it and lifts it to 75,
    // and a second 70 leaves it there.
    EXPECT_EQ(CoverChart::PercentTop(top, 66.67), 70.0);
    EXPECT_EQ(CoverChart::PercentTop(top, 70.0), 75.0);
    EXPECT_EQ(CoverChart::PercentTop(top, 70.0), 75.0);
    // 12 lowers top to 15, yet the returned end does not go below 20.
    EXPECT_EQ(CoverChart::PercentTop(top, 12.0), 20.0);
    EXPECT_EQ(top, 15.0);
}

TEST_F(SnapshotViewsTest, SnapshotHistogramInHundredthsOfAPercent)
{
    Snapshots({20, 20, 30});
    CSnapshotStatView view(&store);
    view.Draw(&dc, 0, 0, 600, 300);
    // Covers of 20, 20 and 30 give classes of 66.67 and 33.33 percent, and PercentTop turns 66.67
    // into a top of 70.
    EXPECT_EQ(view.Grid().Params().yMax, 70.0);
    const auto bars = Bars(dc);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars[0].args[1], view.Grid().ValueToY(66.67));
    EXPECT_EQ(bars[1].args[1], view.Grid().ValueToY(33.33));
}

TEST_F(SnapshotViewsTest, DiameterLabelReadsUpwardsFromTheBarFoot)
{
    Snapshots({20, 20, 30});
    CSnapshotView view(&store);
    view.Draw(&dc, 0, 0, 600, 300);
    const auto diameters =
        Where(dc, QStringLiteral("DrawText"), [](const DcCall &c) { return c.text == QStringLiteral("\u00D8:16"); });
    ASSERT_EQ(diameters.size(), 3u);
    const auto bars = Where(dc, QStringLiteral("Rectangle"), [](const DcCall &c) {
        return c.state.pen == DcPen{PS_SOLID, 1, 0x000000} && c.state.brush.color == GetColorScheme()->dataColor;
    });
    ASSERT_EQ(bars.size(), 3u);
    const DcCall &bar = bars[0];
    const DcCall &label = diameters[0];
    // j is the bar's centre less half the label height. The label starts one pixel left of j and 6
    // pixels above the bar's foot.
    const int j = (bar.args[0] + bar.args[2]) / 2 - view.LabelHeight() / 2;
    EXPECT_EQ(label.state.font.escapement, 900);
    EXPECT_EQ(label.args[0], j - 1);
    EXPECT_EQ(label.args[1], bar.args[3] - 6);
    EXPECT_GT(label.args[1], label.args[3]); // top below bottom, as the upward text needs

    QImage image(600, 300, QImage::Format_RGB32);
    QtDc qdc(image);
    view.Invalidate();
    view.Draw(&qdc, 0, 0, 600, 300);
    SaveForViewing(image, "snapshot.png");
}

TEST_F(SnapshotViewsTest, DbvClassesAboveTheValueAreHollow)
{
    for (const bool dbv : {true, false}) {
        CCovermeterData bars;
        CCovermeterStore barStore{&bars};
        int p = 0;
        // Cover readings of 200 to 600, placed 20 positions apart, fall into five classes.
        for (const int c : {200, 200, 250, 300, 400, 600}) {
            bars.InsertReading(0, p, CoverTest::Bar(static_cast<std::uint16_t>(c)));
            p += 20;
        }
        bars.SetDbvCut(dbv);
        TCoverStatistics stats;
        // With the cut on, the DBV falls between 30 and 40; with the cut off it is 255.
        ASSERT_TRUE(barStore.CoverStatistics(-2, 0, &stats));
        if (dbv) {
            ASSERT_GT(stats.dbv, 30);
            ASSERT_LT(stats.dbv, 40);
        } else {
            ASSERT_EQ(stats.dbv, 255);
        }
        CStatisticalView view(&barStore);
        RecordingDc rec;
        view.Draw(&rec, 0, 0, 600, 300);
        const auto classes = Bars(rec);
        ASSERT_EQ(classes.size(), 5u); // 20, 25, 30, 40, 60
        for (std::size_t i = 0; i < classes.size(); ++i) {
            // With the cut on, classes 40 and 60, which lie above the DBV, have a null brush and
            // so are hollow. With the cut off, every class is filled.
            EXPECT_EQ(classes[i].state.brush.null, dbv && i >= 3) << i;
        }
        if (dbv) {
            QImage image(600, 300, QImage::Format_RGB32);
            QtDc qdc(image);
            view.Invalidate();
            view.Draw(&qdc, 0, 0, 600, 300);
            SaveForViewing(image, "statistics-dbv.png");
        }
    }
}

TEST(StatisticalView, LineSelection)
{
    CCovermeterData data;
    CCovermeterStore store{&data};
    CStatisticalView view(&store);
    // -2, -3 and -4 are kept, and any other value, such as 5 or -1, becomes -2.
    for (const auto &[given, kept] : {std::pair{-3, -3}, {-4, -4}, {-2, -2}, {5, -2}, {-1, -2}}) {
        view.SetLineSelection(given);
        EXPECT_EQ(view.LineSelection(), kept) << given;
    }
}

} // namespace

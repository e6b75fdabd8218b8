/*
 * Tests the corrosion potential histogram (CCorrDistributionView) and the cumulative distribution
 * view (CCorrCumulativeDistView) against a store filled through CorrosionFixture. Each test draws
 * into a RecordingDc and reads back the recorded calls. The fixture helpers read and write the
 * histogram range and the cumulative active/passive limits and resolution held in the store, so a
 * test can check what a draw writes back. Bars are recognised as rectangles filled in the scheme's
 * data colour, which is why SetUp fixes the dark scheme first.
 */
#include "CorrosionFixture.h"
#include "TextBoxes.h"

#include "platform/draw/QtDc.h"
#include "platform/draw/RecordingDc.h"
#include "views/CorrCumulativeDistView.h"
#include "views/CorrDistributionView.h"
#include "views/Kardo6Scheme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>

namespace {

class CorrDistribution : public ::testing::Test, public CorrosionFixture
{
protected:
    void SetUp() override { GetColorScheme()->SetDark(true); }

    // Bars: rectangles in the data colour.
    static std::vector<CRect> Bars(const RecordingDc &dc)
    {
        std::vector<CRect> bars;
        for (const DcCall &c : dc.Calls(QStringLiteral("Rectangle"))) {
            // Rectangles with a null brush are skipped even when their colour matches.
            if (c.state.brush.color == GetColorScheme()->dataColor && !c.state.brush.null) {
                bars.emplace_back(c.args[0], c.args[1], c.args[2], c.args[3]);
            }
        }
        return bars;
    }

    std::pair<int, int> StoredRange() const
    {
        int lo = 0, hi = 0;
        store->GetDistributionViewParams(&lo, &hi);
        return {lo, hi};
    }

    void Limits(double active, double passive, int resolution)
    {
        store->SetCumulativeViewParams(active, passive, resolution);
    }

    std::tuple<double, double, double> StoredLimits() const
    {
        double a = 0, p = 0, r = 0;
        store->GetCumulativeViewParams(&a, &p, &r);
        return {a, p, r};
    }
};

} // namespace

TEST_F(CorrDistribution, ClassesFollowTheResolution)
{
    // One reading in each 10 mV class, and one at +1000: class 200,
    // counted but never drawn.
    for (int c = 0; c <= 200; ++c) {
        // Values run from -995 for class 0 to 995 for class 199, one in the middle of each 10 mV
        // class; c = 200 would give 1005 and is capped at 1000.
        Add(0, c, std::min(c * 10 - 1000 + 5, 1000));
    }
    store->SetDistributionResolution(10);
    CCorrDistributionView view(store.get());
    RecordingDc dc;
    view.Draw(&dc, 0, 0, 800, 400);
    const std::vector<CRect> bars = Bars(dc);
    ASSERT_EQ(bars.size(), 200U);
    // At 10 mV per class, the last drawn bar starts at 990, the lower edge of class 199.
    EXPECT_EQ(bars.back().left, view.Grid().ValueToX(990)); // class 199, too narrow for insets

    // A coarse resolution merges the same readings into only four drawn bars.
    store->SetDistributionResolution(700);
    dc.Clear();
    view.Draw(&dc, 0, 0, 800, 400);
    EXPECT_EQ(Bars(dc).size(), 4U);
}

TEST_F(CorrDistribution, DataRangeAndToggling)
{
    struct Case
    {
        std::vector<int> values;
        std::pair<int, int> range;
    };
    // For -420..-180, the expected range reaches 24 mV beyond each end of the 240 mV span; two
    // equal readings at -300 expect -300..-250.
    const Case cases[] = {{{-420, -300, -180}, {-444, -156}}, {{-300, -300}, {-300, -250}}};
    for (const Case &c : cases) {
        CorrosionFixture f;
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            f.Add(0, static_cast<int>(i), c.values[i]);
        }
        CCorrDistributionView view(f.store.get());
        RecordingDc dc;
        view.Draw(&dc, 0, 0, 800, 400);
        // The range is checked after a second draw, both as written to the store and as the grid's
        // X limits.
        view.ToggleRange(true);
        EXPECT_EQ(view.RangeMode(), 1);
        view.Draw(&dc, 0, 0, 800, 400);
        int lo = 0, hi = 0;
        f.store->GetDistributionViewParams(&lo, &hi);
        EXPECT_EQ(std::make_pair(lo, hi), c.range);
        EXPECT_EQ(view.Grid().Params().xMin, c.range.first);
        EXPECT_EQ(view.Grid().Params().xMax, c.range.second);
    }
    CCorrDistributionView view(store.get());
    // From a fresh view, two forward toggles reach mode 2, and a backward toggle from there leaves
    // it at 2.
    view.ToggleRange(true);
    view.ToggleRange(true);
    EXPECT_EQ(view.RangeMode(), 2);
    view.ToggleRange(false);
    EXPECT_EQ(view.RangeMode(), 2);
}

TEST_F(CorrDistribution, YAxisFollowsTheLargestShare)
{
    // Shares 10 %, 1 % and 90 % of the largest class.
    struct Case
    {
        int same, spread;
        double yMax;
    };
    // The readings counted as "same" all fall in the -500 class, and each "spread" reading lands
    // in its own class from 0 upward. The largest class therefore holds "same" out of "same" +
    // "spread" readings.
    for (const Case &c : {Case{1, 9, 12.0}, Case{1, 99, 2.0}, Case{9, 1, 100.0}}) {
        CorrosionFixture f;
        int position = 0;
        for (int i = 0; i < c.same; ++i) {
            f.Add(0, position++, -500);
        }
        for (int i = 0; i < c.spread; ++i) {
            f.Add(1, position++, 5 + 10 * i); // one reading per 10 mV class, none at -500
        }
        f.store->SetDistributionResolution(10);
        CCorrDistributionView view(f.store.get());
        RecordingDc dc;
        view.Draw(&dc, 0, 0, 800, 400);
        EXPECT_NEAR(view.Grid().Params().yMax, c.yMax, 1e-9) << c.same << "/" << c.spread;
    }
}

TEST_F(CorrDistribution, BarsStayInsideThePlotInTheDataRange)
{
    for (int v = -900; v <= 900; v += 37) {
        Add(0, (v + 900) / 37, v);
    }
    Add(1, 0, -420);
    Add(1, 1, -180);
    store->SetDistributionResolution(10);
    CCorrDistributionView view(store.get());
    // With the range set to the data, every bar must still lie within the plot rectangle.
    view.ToggleRange(true);
    RecordingDc dc;
    view.Draw(&dc, 0, 0, 800, 400);
    CRect plot;
    view.GetPlotRect(&plot);
    const std::vector<CRect> bars = Bars(dc);
    ASSERT_FALSE(bars.empty());
    for (const CRect &bar : bars) {
        EXPECT_GE(bar.left, plot.left);
        EXPECT_LE(bar.right, plot.right);
        EXPECT_GE(bar.top, plot.top);
        EXPECT_LE(bar.bottom, plot.bottom);
    }
}

TEST_F(CorrDistribution, CumulativeProbabilityLines)
{
    Add(0, 0, -300);
    CCorrCumulativeDistView view(store.get());
    // The normal table has 1000 entries; the test pins its first entry and its middle one.
    ASSERT_EQ(view.NormalTable().size(), 1000U);
    EXPECT_NEAR(view.NormalTable()[0], -7.0 / 6, 1e-12);
    EXPECT_NEAR(view.NormalTable()[500], 0.5, 1e-3);
    RecordingDc dc;
    view.Draw(&dc, 0, 0, 800, 401);
    CRect plot;
    view.GetPlotRect(&plot);
    std::map<QString, int> labels;
    for (const DcCall &c : dc.Calls(QStringLiteral("DrawText"))) {
        // Keys each label by its text and stores its top plus 8, the value compared with the
        // plot's vertical middle; a repeated text keeps its last position.
        labels[c.text] = c.args[1] + 8;
    }
    for (const char *p : {"99.8%", "50.0%", "0.2%"}) {
        EXPECT_EQ(labels.count(QString::fromLatin1(p)), 1U) << p;
    }
    // The 50.0% line sits at the plot's middle, and 99.8% lies above it because device y grows
    // downward.
    EXPECT_EQ(labels[QStringLiteral("50.0%")], plot.top + plot.Height() / 2);
    EXPECT_LT(labels[QStringLiteral("99.8%")], labels[QStringLiteral("50.0%")]);
}

TEST_F(CorrDistribution, TickLabelsLeaveRoomForTheEndLabels)
{
    Add(0, 0, -300);
    Add(0, 1, -120);
    CCorrCumulativeDistView view(store.get());
    // Font metrics give TextBoxes real text extents, so overlapping tick labels can be detected.
    RecordingDc dc(RecordingDc::Metric::Font);
    for (const int width : {300, 433, 517, 640, 801, 1000}) {
        for (const bool toggle : {false, true}) {
            dc.Clear();
            view.ToggleRange(toggle);
            view.Draw(&dc, 0, 0, width, 300);
            CRect plot;
            view.GetPlotRect(&plot);
            std::vector<TextBox> below;
            for (const TextBox &t : TextBoxes(dc)) {
                // Only boxes at or below the plot's bottom edge, the X axis labels, are compared.
                if (t.box.top >= plot.bottom) {
                    below.push_back(t);
                }
            }
            EXPECT_GE(below.size(), 3u) << width;
            EXPECT_EQ(FirstOverlap(below).toStdString(), "") << width << " range " << view.RangeMode();
        }
    }
    // Setting KV_RENDER_DIR saves a rendered image for viewing; nothing in the image is checked.
    if (const QByteArray dir = qgetenv("KV_RENDER_DIR"); !dir.isEmpty()) {
        QImage image(517, 300, QImage::Format_RGB32);
        QtDc screen(image);
        view.Draw(&screen, 0, 0, image.width(), image.height());
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("cumulative-distribution.png")));
    }
}

TEST_F(CorrDistribution, LimitsSnapInPotentialsNotPixels)
{
    Add(0, 0, -300);
    Limits(-400, -100, 10);
    store->SetDistributionResolution(10);
    CCorrCumulativeDistView view(store.get());
    RecordingDc dc;
    for (const int width : {150 + 67, 1500 + 67}) {
        view.Draw(&dc, 0, 0, width, 400);
        EXPECT_EQ(StoredLimits(), std::make_tuple(-400.0, -100.0, 10.0)) << width;
    }

    Limits(-400, -100, 7);
    for (const int width : {1500 + 67, 150 + 67, 800}) {
        dc.Clear();
        view.Draw(&dc, 0, 0, width, 400);
        // Each expected limit is a whole multiple of 7 mV from the single reading at -300 (-98 and
        // +203), the nearest such to -400 and -100. The limits must not vary with the width.
        EXPECT_EQ(StoredLimits(), std::make_tuple(-398.0, -97.0, 7.0)) << width;
    }
    std::map<QString, COLORREF> labels;
    for (const DcCall &c : dc.Calls(QStringLiteral("DrawText"))) {
        labels[c.text] = c.state.textColor;
    }
    EXPECT_EQ(labels[QStringLiteral("-398 mV")], 0x0000FFU);
    EXPECT_EQ(labels[QStringLiteral("-97 mV")], 0x50FF00U);
    const CGraphGrid &grid = view.Grid();
    int found = 0;
    for (const DcCall &c : dc.Calls(QStringLiteral("LineTo"))) {
        // Vertical lines, with the same x at both ends, drawn in each limit colour must sit
        // exactly at the snapped potentials.
        if (c.args[0] == c.args[2] && c.state.pen.color == 0x0000FFU) {
            EXPECT_EQ(c.args[0], grid.ValueToX(-398));
            ++found;
        }
        if (c.args[0] == c.args[2] && c.state.pen.color == 0x50FF00U) {
            EXPECT_EQ(c.args[0], grid.ValueToX(-97));
            ++found;
        }
    }
    EXPECT_EQ(found, 2);
}

// The range a view writes back as it draws is a change of the series only
// when it moved: otherwise every repaint would rebuild the series' texts.
TEST_F(CorrDistribution, DrawingAgainChangesNoRevision)
{
    Add(0, 0, -420);
    Add(0, 1, -180);
    Limits(-400, -100, 10);
    CCorrDistributionView histogram(store.get());
    CCorrCumulativeDistView cumulative(store.get());
    for (int round = 0; round < 3; ++round) {
        RecordingDc dc;
        histogram.Draw(&dc, 0, 0, 800, 400);
        cumulative.Draw(&dc, 0, 0, 800, 400);
        // This is the revision after the first draw of this round; a second draw with nothing
        // moved must leave it unchanged.
        const std::uint64_t drawn = store->Revision();
        histogram.Draw(&dc, 0, 0, 800, 400);
        cumulative.Draw(&dc, 0, 0, 800, 400);
        EXPECT_EQ(store->Revision(), drawn) << "range mode " << histogram.RangeMode();
        // Toggling between rounds repeats the check in each range mode.
        histogram.ToggleRange(true);
        cumulative.ToggleRange(true);
    }
    // A real change still counts.
    const std::uint64_t before = store->Revision();
    // A range that differs from the stored one raises the revision.
    store->SetDistributionViewParams(-500, 0);
    EXPECT_GT(store->Revision(), before);
}

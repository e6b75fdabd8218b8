/*
 * Exercises CCrossScanView and its CCrossScanImage: what display mode 2 paints, how samples are
 * written into the image, the signal palette, and when the view rebuilds its picture across draws,
 * zoom and drags. It also checks that a view keeping a bar picture paints the same pixels as one
 * drawing bars directly after every kind of change. The fixture owns the data and a store over it.
 * TearDown sets the scheme back to dark and rebuilds the brushes, since both are global and the
 * tests change them.
 */
#include "views/CrossScanView.h"

#include "platform/draw/QtDc.h"
#include "tests/views/CoverViewSupport.h"
#include "views/CovermeterStore.h"
#include "views/Kardo6Scheme.h"

#include <gtest/gtest.h>

namespace {

using namespace CoverViewTest;

class CrossScanTest : public ::testing::Test
{
protected:
    // The signal repeats as signal times 1 to 7 along the line, so neighbouring samples differ.
    void Line(int line, int count, float signal)
    {
        for (int p = 0; p < count; ++p) {
            TCoverReading r = CoverTest::Reading(signal * (1 + (p % 7)));
            data.InsertReading(line, p, r);
        }
    }
    void TearDown() override
    {
        GetColorScheme()->SetDark(true);
        BuildColorSchemeBrushes();
    }

    CCovermeterData data;
    CCovermeterStore store{&data};
};

TEST_F(CrossScanTest, XLinesAloneGiveABlackPicture)
{
    GetColorScheme()->SetDark(false);
    BuildColorSchemeBrushes();
    Line(0, 300, 1.0f);
    Line(1, 300, 1.0f);
    QImage image(800, 440, QImage::Format_RGB32);
    // The green fill makes any pixel the view leaves untouched fail the black check.
    image.fill(Qt::green);
    QtDc dc(image);
    CCrossScanView view(&store);
    view.SetDisplayMode(2);
    view.Invalidate();
    view.Draw(&dc, 0, 40, 800, 440);
    const CRect plot = view.Grid().PlotRect();
    const int origin = view.Grid().ValueToX(0);
    int checked = 0;
    // Pixels within 2 of the x origin are skipped so the line drawn at 0 does not count, and
    // checked above 100,000 proves the loop covered a real area.
    for (int y = std::max(plot.top, 26) + 1; y < plot.bottom; ++y) {
        for (int x = plot.left + 1; x < plot.right - 1; ++x) {
            if (std::abs(x - origin) <= 2) {
                continue;
            }
            ASSERT_EQ(image.pixel(x, y) & 0xFFFFFFu, 0u) << x << " " << y;
            ++checked;
        }
    }
    EXPECT_GT(checked, 100000);
}

TEST(CrossScanImage, WritesStayInsideTheirLine)
{
    CCrossScanImage image;
    image.Resize(10, 5);
    image.BeginXLine(2);
    image.XSample(3, 0.5f);
    image.XSample(10, 0.9f); // one past the right edge: dropped, not the next row
    image.XSample(-1, 0.9f);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 10; ++c) {
            // XSample fills from the line start up to its column, so columns 0 to 3 of row 2 hold
            // 0.5; columns 10 and -1 lie outside the row and change nothing.
            EXPECT_EQ(image.X(r, c), r == 2 && c <= 3 ? 0.5f : 0.0f) << r << " " << c;
        }
    }
    image.BeginYLine(4);
    image.YSample(5, 0.7f);
    image.YSample(1, 0.2f);
    image.YSample(3, 0.6f);
    for (int r = 0; r < 5; ++r) {
        for (int c = 0; c < 10; ++c) {
            // YSample(5) is past the last of the five rows and is dropped. The first kept sample
            // fills rows 0 and 1 with 0.2. Row 2 lies between 0.2 at row 1 and 0.6 at row 3,
            // giving 0.4, and row 4 stays 0.
            const float expected = c != 4 ? 0.0f : r <= 1 ? 0.2f : r == 2 ? 0.4f : r == 3 ? 0.6f : 0.0f;
            EXPECT_FLOAT_EQ(image.Y(r, c), expected) << r << " " << c;
        }
    }
}

TEST(CrossScanImage, PaletteRunsFromBlueToRed)
{
    const auto palette = CCrossScanImage::SignalPalette(1.0);
    // Entry 0 is 0. With 1.0 only the top byte of the last entry is checked; with 4.0 it is
    // exactly 0xFF0000.
    EXPECT_EQ(palette[0], 0x000000u);
    EXPECT_EQ(palette[64], 0x0000FFu);
    EXPECT_EQ(palette[128], 0x00FFFFu);
    EXPECT_EQ(palette[255] >> 16, 255u);
    EXPECT_EQ(CCrossScanImage::SignalPalette(4.0)[255], 0xFF0000u);
}

TEST_F(CrossScanTest, PictureIsKeptWhileTheViewStaysInsideIt)
{
    for (int n = 0; n < 3; ++n) {
        Line(n, 400, 1.0f);
        Line(CoverXLineCount + n, 400, 1.0f);
    }
    data.SetSharpening(true);
    CCrossScanView view(&store);
    view.SetZoomable(true);
    view.SetDisplayMode(2);
    RecordingDc dc;
    view.Invalidate();
    view.Draw(&dc, 0, 40, 800, 440);
    view.Draw(&dc, 0, 40, 800, 440);
    // Two draws with nothing changed share one build.
    EXPECT_EQ(view.BuildCount(), 1);
    EXPECT_TRUE(view.LastBuildSharpened());

    view.SetZoomX(2);
    dc.Clear();
    view.Draw(&dc, 0, 40, 800, 440);
    // Right after the zoom the stored picture is drawn stretched instead of rebuilt; the draw
    // after that builds anew, again sharpened.
    EXPECT_EQ(view.BuildCount(), 1);
    ASSERT_EQ(dc.Calls(QStringLiteral("Image")).size(), 1u); // the stored picture, stretched
    view.Draw(&dc, 0, 40, 800, 440);
    EXPECT_EQ(view.BuildCount(), 2);
    EXPECT_TRUE(view.LastBuildSharpened());

    // A drag out of the picture builds without sharpening; the release asks
    // for the sharpened one.
    const CRect plot = view.Grid().PlotRect();
    const int x = (plot.left + plot.right) / 2;
    const int y = (plot.top + plot.bottom) / 2;
    EXPECT_TRUE(view.OnMouseDown(x, y));
    view.OnMouseMove(x + 200, y);
    view.Draw(&dc, 0, 40, 800, 440);
    EXPECT_EQ(view.BuildCount(), 3);
    EXPECT_FALSE(view.LastBuildSharpened());
    EXPECT_TRUE(view.OnMouseUp(x, y, x + 200, y));
    view.Draw(&dc, 0, 40, 800, 440);
    EXPECT_EQ(view.BuildCount(), 4);
    EXPECT_TRUE(view.LastBuildSharpened());
    // A release where the mouse has not moved returns false.
    EXPECT_FALSE(view.OnMouseUp(x, y, x, y));
}

TEST_F(CrossScanTest, DrawsOnAnImage)
{
    // Bars every 70 positions along every line, and the peaks the
    // evaluation would have noted.
    for (const int line : {0, 1, 2, 3, CoverXLineCount, CoverXLineCount + 1, CoverXLineCount + 2}) {
        // Six signal bumps along each line, with the line's largest signal set to 5.
        CoverTest::FillLine(data, line, CoverTest::BumpSignals(400, {40, 110, 180, 250, 320, 390}, 8.0, 5.0));
        data.LineSummary(line)->largestSignal = 5.0f;
    }
    for (int p = 40; p < 400; p += 70) {
        *data.GetReading(0, p) = CoverTest::Bar(static_cast<std::uint16_t>(200 + p / 2));
        *data.GetReading(CoverXLineCount + 1, p) = CoverTest::Bar(static_cast<std::uint16_t>(200 + p / 2));
    }
    data.Settings().minLimit = 20;
    data.Settings().maxLimit = 31;
    QImage image(800, 440, QImage::Format_RGB32);
    QtDc dc(image);
    CCrossScanView view(&store);
    view.SetLimitToData(true);
    view.Invalidate();
    view.Draw(&dc, 0, 40, 800, 440);
    // SaveForViewing writes a file only when KV_VIEW_PNG is set.
    SaveForViewing(image, "crossscan.png");
    view.SetDisplayMode(2);
    view.Invalidate();
    view.Draw(&dc, 0, 40, 800, 440);
    SaveForViewing(image, "crossscan-signal.png");
    // Over both draws the view counts one build.
    EXPECT_EQ(view.BuildCount(), 1);
}

// Draws its bars straight on every Dc, as on a printer.
class DirectCrossScanView : public CCrossScanView
{
public:
    using CCrossScanView::CCrossScanView;

protected:
    // Returning false makes this view draw its bars on every Dc, the baseline the kept picture
    // must match.
    bool KeepsBarPicture(Dc &) const override { return false; }
};

TEST_F(CrossScanTest, KeptBarPictureMatchesDrawnBarsAfterEveryChange)
{
    for (const int line : {0, 1, 2, 3, CoverXLineCount, CoverXLineCount + 1, CoverXLineCount + 2}) {
        CoverTest::FillLine(data, line, CoverTest::BumpSignals(400, {40, 110, 180, 250, 320, 390}, 8.0, 5.0));
        data.LineSummary(line)->largestSignal = 5.0f;
    }
    for (int p = 40; p < 400; p += 70) {
        *data.GetReading(0, p) = CoverTest::Bar(static_cast<std::uint16_t>(200 + p / 2));
        *data.GetReading(CoverXLineCount + 1, p) = CoverTest::Bar(static_cast<std::uint16_t>(200 + p / 2));
    }
    // A masked bar and a listed sample, then Touch, so both views start from marked data.
    data.GetReading(0, 110)->marks |= MarkMasked;
    data.GetReading(1, 60)->marks |= MarkListed;
    data.Touch();
    CCrossScanView kept(&store);
    DirectCrossScanView direct(&store);
    CBaseView *views[] = {&kept, &direct};
    for (CBaseView *view : views) {
        view->SetLimitToData(true);
        view->SetZoomable(true);
    }
    int width = 800;
    int height = 440;
    // Draws both views afresh into green-filled images of the current size and compares them
    // whole, so any pixel the kept picture misses or misplaces makes them differ.
    auto same = [&](const char *change) {
        QImage shown[2];
        for (int i = 0; i < 2; ++i) {
            shown[i] = QImage(width, height, QImage::Format_RGB32);
            shown[i].fill(Qt::green);
            QtDc dc(shown[i]);
            dc.SetWindowOrg(-3, 5); // the picture lies where the bars would
            views[i]->Draw(&dc, 0, 40, width, height);
        }
        EXPECT_TRUE(shown[0] == shown[1]) << "after: " << change;
    };
    auto each = [&](auto change) {
        for (CBaseView *view : views) {
            change(*view);
        }
    };

    same("first draw");
    // Taken after the first draw so a second, unchanged draw can be shown to build nothing.
    const int builds = kept.BarPictureBuilds();
    same("nothing changed");
    EXPECT_EQ(kept.BarPictureBuilds(), builds);

    // Marks through the store, so only the data changes and both views must pick it up.
    store.MarkLinkedReadings(180, 180, CoverXLineCount + 1);
    same("a bar masked");
    ASSERT_TRUE(data.InsertReading(2, 401, CoverTest::Bar(300)));
    same("a reading added");
    each([](CBaseView &v) { v.SetZoomX(2); });
    same("zoom");
    const CRect plot = kept.Grid().PlotRect();
    const int x = (plot.left + plot.right) / 2;
    const int y = (plot.top + plot.bottom) / 2;
    each([&](CBaseView &v) {
        v.OnMouseDown(x, y);
        v.OnMouseMove(x - 150, y + 40);
        v.OnMouseUp(x, y, x - 150, y + 40);
    });
    same("pan");
    width = 700;
    height = 500;
    same("size");
    GetColorScheme()->SetDark(false);
    BuildColorSchemeBrushes();
    same("colour scheme");
    TScanUnits inches;
    inches.xUnit = QStringLiteral("in");
    inches.xFactor = 1 / 25.4;
    inches.yUnit = QStringLiteral("ft");
    inches.yFactor = 1 / 304.8;
    kept.SetDisplayUnits(inches);
    direct.SetDisplayUnits(inches);
    same("unit");
    each([](CBaseView &v) { v.SetDisplayMode(1); });
    same("diameter colours");
    each([](CBaseView &v) { v.SetDisplayMode(0); });
    same("cover colours");
    data.Settings().minLimit = 30;
    data.Settings().maxLimit = 36;
    same("cover limits");
    // At least one of the changes made the kept view rebuild its picture.
    EXPECT_GT(kept.BarPictureBuilds(), builds);

    // A recording gets the bars themselves.
    RecordingDc recordings[2];
    for (int i = 0; i < 2; ++i) {
        views[i]->Draw(&recordings[i], 0, 40, width, height);
    }
    // When recording, the kept view issues no Image call but does issue Rectangle calls, and as
    // many calls in all as the direct view.
    EXPECT_TRUE(recordings[0].Calls(QStringLiteral("Image")).empty());
    EXPECT_FALSE(recordings[0].Calls(QStringLiteral("Rectangle")).empty());
    EXPECT_EQ(recordings[0].Calls().size(), recordings[1].Calls().size());
}

} // namespace

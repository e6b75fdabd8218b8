/*
 * Draws CSignalView into a RecordingDc or a QImage and checks its profile curve, its measurement
 * balloons and its spacing labels. Fill inserts readings over inclusive position runs. DrawIn
 * redraws from scratch, clearing both the recorded calls and the view's balloons first.
 */
#include "views/SignalView.h"

#include "platform/draw/QtDc.h"
#include "tests/views/CoverViewSupport.h"
#include "views/CovermeterStore.h"
#include "views/Kardo6Scheme.h"

#include <gtest/gtest.h>

namespace {

using namespace CoverViewTest;

class SignalViewTest : public ::testing::Test
{
protected:
    void Fill(std::initializer_list<std::pair<int, int>> runs, std::uint16_t cover = 300)
    {
        for (const auto &[a, b] : runs) {
            for (int p = a; p <= b; ++p) {
                data.InsertReading(0, p, Sample(0, cover));
            }
        }
    }
    RecordingDc &DrawIn(CSignalView &view)
    {
        view.Invalidate();
        dc.Clear();
        view.ClearBalloons();
        view.Draw(&dc, 0, 0, 800, 400);
        return dc;
    }

    CCovermeterData data;
    CCovermeterStore store{&data};
    RecordingDc dc;
};

TEST_F(SignalViewTest, ProfileBridgesShortGapsAndBreaksAtMissingCovers)
{
    // Runs 0..9, 13..19, 24..29 and 31..35 leave gaps of three and four positions, and position 30
    // gets a reading without a cover.
    Fill({{0, 9}, {13, 19}, {24, 29}, {31, 35}});
    data.InsertReading(0, 30, Sample(0, CoverNoValue));
    CSignalView view(&store);
    view.SetCurveMode(1, false);
    DrawIn(view);
    const auto curves = Where(dc, QStringLiteral("Polyline"), [](const DcCall &c) {
        return c.state.pen == DcPen{PS_DOT, 1, 0x00FFFF};
    });
    // Each point takes an x and a y in args. The first curve has 23 points: 10 readings, 3
    // bridged, 7 readings, then 3 more bridged before the four-position gap breaks it. The reading
    // without a cover at 30 splits the other two curves, which have 6 and 5 points.
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves[0].args.size(), 2 * 23u);
    EXPECT_EQ(curves[1].args.size(), 2 * 6u);
    EXPECT_EQ(curves[2].args.size(), 2 * 5u);
    // The bridged points keep the row of the last reading.
    EXPECT_EQ(curves[0].args[2 * 12 + 1], curves[0].args[2 * 9 + 1]);

    view.SetCurveMode(0, false);
    DrawIn(view);
    // Curve mode 0 draws no profile.
    EXPECT_TRUE(dc.Calls(QStringLiteral("Polyline")).empty());
}

TEST_F(SignalViewTest, FarPositionsAreNotWalkedOneByOne)
{
    // A damaged position far out: the profile walks the readings there are.
    Fill({{0, 20}});
    data.InsertReading(0, 2000000000, Sample(0, 300));
    CSignalView view(&store);
    view.SetLimitToData(true);
    DrawIn(view);
    const auto curves = dc.Calls(QStringLiteral("Polyline"));
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].args.size(), 2 * 24u); // 21 readings and 3 bridged points
}

TEST_F(SignalViewTest, ImperialBalloon)
{
    Fill({{0, 150}});
    *data.GetReading(0, 50) = CoverTest::Bar(250);
    *data.GetReading(0, 100) = CoverTest::Bar(300, MarkMasked);
    data.Settings().diameterX = 16;
    data.SetUnitSystem(2);
    CSignalView view(&store);
    // Distance is shown in feet and cover and diameter in inches, each with its factor from
    // millimetres.
    view.SetUnits(
        {QStringLiteral("ft"), 1 / 304.8, QStringLiteral("\""), 1 / 25.4, QStringLiteral("\""), 1 / 25.4, false});
    view.SetCurveMode(1, false);
    DrawIn(view);
    ASSERT_EQ(view.Balloons().size(), 2u);
    // The second balloon belongs to the masked bar at 100, whose title carries a star and whose
    // starred flag is set.
    const CMeasBalloon &b = view.Balloons()[1];
    EXPECT_EQ(b.title, QStringLiteral("Rebar 2*"));
    EXPECT_EQ(b.text, QStringLiteral("Cover: 1.20 \"\nDistance: 0.90 ft\nDiameter: 5 #"));
    EXPECT_EQ(b.position, 100);
    EXPECT_EQ(b.starred, 1);
}

TEST_F(SignalViewTest, SpacingLabelsBelow999Millimetres)
{
    struct Case
    {
        int length;
        bool labelled;
    };
    for (const Case c : {Case{360, true}, {364, false}}) {
        CCovermeterData line;
        CCovermeterStore lineStore{&line};
        for (int p = 0; p <= c.length; ++p) {
            line.InsertReading(0, p, Sample(0, 300));
        }
        *line.GetReading(0, 0) = CoverTest::Bar(300);
        *line.GetReading(0, c.length) = CoverTest::Bar(300);
        CSignalView view(&lineStore);
        view.SetUnits({QStringLiteral("m"), 0.001, QStringLiteral("mm"), 1.0, QStringLiteral("mm"), 1.0, false});
        view.SetLimitToData(true);
        RecordingDc rec;
        view.Invalidate();
        view.Draw(&rec, 0, 0, 800, 400);
        // Spacing labels are the texts that begin with '<'.
        const auto labels =
            Where(rec, QStringLiteral("DrawText"), [](const DcCall &d) { return d.text.startsWith(QLatin1Char('<')); });
        if (c.labelled) {
            ASSERT_EQ(labels.size(), 1u);
            EXPECT_EQ(labels[0].text, QStringLiteral("<990 mm>"));
        } else {
            EXPECT_TRUE(labels.empty());
        }
    }
}

TEST_F(SignalViewTest, DrawsOnAnImage)
{
    Fill({{0, 9}, {13, 19}, {24, 29}, {31, 300}});
    // A bar is placed every 60 positions from 0 to 300, six in all, and each gives one balloon.
    for (int p = 0; p <= 300; p += 60) {
        *data.GetReading(0, p) = CoverTest::Bar(static_cast<std::uint16_t>(250 + p));
    }
    data.Settings().minLimit = 40;
    QImage image(800, 440, QImage::Format_RGB32);
    QtDc qdc(image);
    CSignalView view(&store);
    view.SetUnits({QStringLiteral("m"), 0.001, QStringLiteral("mm"), 1.0, QStringLiteral("mm"), 1.0, false});
    view.SetLimitToData(true);
    view.Invalidate();
    view.Draw(&qdc, 0, 40, 800, 440);
    SaveForViewing(image, "signal.png");
    EXPECT_EQ(view.Balloons().size(), 6u);
}

} // namespace

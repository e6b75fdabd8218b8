/*
 * Tests CZoom, a strip of factor boxes with an icon and a label, drawn as a row or a column on a
 * RecordingDc or, in the last test, on a QImage through QtDc. Draw lays out the boxes and keeps
 * their hit areas for OnClick and HitTest, while a measuring draw only returns the size.
 * Selection, enabling and label text are checked through Entries() and the recorded calls.
 */
#include "platform/draw/QtDc.h"
#include "platform/draw/RecordingDc.h"
#include "views/Zoom.h"

#include <gtest/gtest.h>

namespace {

// Fixed metric with the default 12-pixel font: "XXx" is 18 x 12.
TEST(ZoomTest, RowLaysOutBoxesIconAndLabel)
{
    CZoom row(CZoom::DefaultFactors(), CZoom::Row);
    RecordingDc dc;
    // The width 132 is the label's x of 114 plus the 18 pixels of "XXx".
    EXPECT_EQ(row.Draw(&dc, 0, 0, false), QSize(132, 18));
    const auto boxes = dc.Calls(QStringLiteral("Rectangle"));
    ASSERT_EQ(boxes.size(), 7u);
    // Boxes sit 14 pixels apart: 1x at 0, 2x at 14 and 4x at 28 to 36. So a click at 30 hits 4x
    // and a click at 37 hits nothing.
    EXPECT_EQ(boxes[2].args, (std::vector<int>{28, 0, 36, 14}));
    // 1x starts out selected. This is the same fill that PaintedBoxes reads back as qRgb(0, 0x84,
    // 0x8B).
    EXPECT_EQ(boxes[0].state.brush.color, 0x8B8400u);
    EXPECT_EQ(boxes[1].state.brush.color, 0xFFFFFFu);
    const auto icon = dc.Calls(QStringLiteral("Image"));
    ASSERT_EQ(icon.size(), 1u);
    EXPECT_EQ(icon[0].args, (std::vector<int>{98, -1, 113, 16}));
    const auto label = dc.Calls(QStringLiteral("TextOut"));
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].text, QStringLiteral("1x"));
    EXPECT_EQ(label[0].args[0], 114);

    int factor = 0;
    EXPECT_TRUE(row.OnClick(30, 7, &factor));
    EXPECT_EQ(factor, 4);
    EXPECT_TRUE(row.Entries()[2].selected);
    EXPECT_FALSE(row.Entries()[0].selected);
    EXPECT_FALSE(row.OnClick(37, 7, &factor)); // in the gap
}

TEST(ZoomTest, MeasuringGivesTheSameSizeAndRegistersNothing)
{
    CZoom row(CZoom::DefaultFactors(), CZoom::Row);
    RecordingDc dc;
    // A measuring draw records no calls and drops the hit areas of the earlier draw, so HitTest
    // and OnClick fail until the next real draw.
    row.Draw(&dc, 0, 0, false);
    EXPECT_TRUE(row.HitTest(30, 7));
    dc.Clear();
    EXPECT_EQ(row.Draw(&dc, 0, 0, true), QSize(132, 18));
    EXPECT_TRUE(dc.Calls().empty());
    EXPECT_FALSE(row.HitTest(30, 7));
    int factor = 0;
    EXPECT_FALSE(row.OnClick(30, 7, &factor));

    row.SetVisible(false);
    EXPECT_EQ(row.Draw(&dc, 0, 0, false), QSize(0, 0));
}

TEST(ZoomTest, ColumnRunsFromTheLargestFactorDown)
{
    CZoom column(CZoom::DefaultFactors(), CZoom::Column);
    RecordingDc dc;
    // Boxes are 14 wide, centred on x = 100, and sit 14 pixels apart from 30 down to 114. The last
    // one ends at 122, the height.
    EXPECT_EQ(column.Draw(&dc, 100, 0, false), QSize(18, 122));
    const auto boxes = dc.Calls(QStringLiteral("Rectangle"));
    ASSERT_EQ(boxes.size(), 7u);
    EXPECT_EQ(boxes.front().args, (std::vector<int>{93, 30, 107, 38}));  // 32x
    EXPECT_EQ(boxes.back().args, (std::vector<int>{93, 114, 107, 122})); // 1x
    const auto label = dc.Calls(QStringLiteral("TextOut"));
    ASSERT_EQ(label.size(), 1u);
    EXPECT_EQ(label[0].args[0], 94);
    int factor = 0;
    // y = 34 falls in the top box, 32x, which is Entries().back(), so the column draws the entries
    // in reverse.
    EXPECT_TRUE(column.OnClick(100, 34, &factor));
    EXPECT_EQ(factor, 32);
    EXPECT_TRUE(column.Entries().back().selected);
}

TEST(ZoomTest, EnableUpToResetsALostSelection)
{
    CZoom row(CZoom::DefaultFactors(), CZoom::Row);
    row.Select(4);
    // Disabling 4x drops its selection back to entry 0, so the call returns true. The repeat call
    // finds nothing to reset and returns false.
    EXPECT_TRUE(row.EnableUpTo(3));
    EXPECT_TRUE(row.Entries()[0].selected);
    EXPECT_TRUE(row.Entries()[1].enabled);
    EXPECT_FALSE(row.Entries()[2].enabled);
    EXPECT_FALSE(row.EnableUpTo(3));

    RecordingDc dc;
    row.Draw(&dc, 0, 0, false);
    // Greyed out and still seen: a mid-grey outline round a light grey box.
    EXPECT_EQ(dc.Calls(QStringLiteral("Rectangle"))[2].state.pen.color, 0xA0A0A0u);
    EXPECT_EQ(dc.Calls(QStringLiteral("Rectangle"))[2].state.brush.color, 0xE6E6E6u);
    EXPECT_EQ(dc.Calls(QStringLiteral("Rectangle"))[1].state.pen.color, 0x000000u);
    EXPECT_EQ(dc.Calls(QStringLiteral("Rectangle"))[1].state.brush.color, 0xFFFFFFu);
    int factor = 0;
    EXPECT_FALSE(row.OnClick(30, 7, &factor)); // 4x is disabled
    EXPECT_TRUE(row.OnClick(16, 7, &factor));
    EXPECT_EQ(factor, 2);

    EXPECT_FALSE(CZoom({}, CZoom::Row).EnableUpTo(3));
}

TEST(ZoomTest, SelectingADisabledFactorLeavesTheInitialLabels)
{
    for (const int orientation : {CZoom::Row, CZoom::Column}) {
        CZoom zoom(CZoom::DefaultFactors(), orientation);
        zoom.EnableUpTo(3);
        zoom.Select(4);
        for (const CZoomInfo &entry : zoom.Entries()) {
            EXPECT_FALSE(entry.selected);
        }
        RecordingDc dc;
        zoom.Draw(&dc, 100, 0, false);
        // With no entry selected, the label keeps its initial text: "X" in a row, "x" in a column.
        EXPECT_EQ(dc.Calls(QStringLiteral("TextOut")).at(0).text,
                  orientation == CZoom::Row ? QStringLiteral("X") : QStringLiteral("x"));
    }
}

TEST(ZoomTest, PaintedBoxesKeepTheirPixels)
{
    CZoom row(CZoom::DefaultFactors(), CZoom::Row);
    QImage image(140, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QtDc dc(image);
        // Drawn at y = 1, so (0, 1) is the top-left of the 1x frame. The inner scope ends the DC
        // before any pixel is read.
        row.Draw(&dc, 0, 1, false);
    }
    EXPECT_EQ(image.pixel(0, 1), qRgb(0, 0, 0));       // frame of 1x
    EXPECT_EQ(image.pixel(3, 5), qRgb(0, 0x84, 0x8B)); // selected fill
    EXPECT_EQ(image.pixel(8, 5), qRgb(255, 255, 255)); // right of the box
}

} // namespace

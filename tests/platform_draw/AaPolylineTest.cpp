/*
 * Draws anti-aliased polylines into a 100 x 40 image filled with a sentinel colour, then checks
 * which pixels changed. The half width is the outline's distance from the centre line, so a
 * horizontal line at y = 20 with half width 3 fully covers rows 17 to 22. A colour with a zero top
 * byte, an empty point list or points with no length draw nothing. Repeated, collinear and
 * non-finite points leave the picture as if they were absent. A clip keeps every pixel outside it,
 * and a dc without an image receives the outline as one polygon call.
 */
#include "platform/draw/AaPolyline.h"
#include "platform/draw/QtDc.h"
#include "platform/draw/RecordingDc.h"

#include <gtest/gtest.h>

#include <QImage>

#include <limits>
#include <vector>

namespace {

constexpr QRgb Sentinel = 0xFF204060;

QImage Canvas()
{
    QImage image(100, 40, QImage::Format_RGB32);
    image.fill(Sentinel);
    return image;
}

QImage Draw(const std::vector<double> &xs, const std::vector<double> &ys, double half, std::uint32_t colour,
            std::optional<CRect> clip = std::nullopt)
{
    QImage image = Canvas();
    QtDc dc(image);
    dc.SelectClipRect(clip);
    // The point count is passed as int, and xs and ys must be the same length, since both arrays
    // are read up to xs.size().
    DrawAAPolyline(&dc, xs.data(), ys.data(), static_cast<int>(xs.size()), half, colour);
    return image;
}

constexpr std::uint32_t OpaqueRed = 0xFF0000FF;

TEST(AaPolylineTest, OpaqueLineCoversItsOutlineExactly)
{
    const QImage image = Draw({10, 90}, {20, 20}, 3, OpaqueRed);
    for (int y = 17; y <= 22; ++y) {
        EXPECT_EQ(image.pixel(50, y), qRgb(255, 0, 0)) << y;
    }
    EXPECT_EQ(image.pixel(50, 16), Sentinel);
    // Rows 16 and 23 lie just outside the band from 17 to 23, so they keep the sentinel.
    EXPECT_EQ(image.pixel(50, 23), Sentinel);
}

TEST(AaPolylineTest, NothingChangesWithoutOpacityOrPoints)
{
    const QImage untouched = Canvas();
    EXPECT_EQ(Draw({10, 90}, {20, 20}, 3, 0x000000FF), untouched);
    EXPECT_EQ(Draw({}, {}, 3, OpaqueRed), untouched);
    // Three identical points make a path of zero length, which draws nothing, just like an empty
    // list.
    EXPECT_EQ(Draw({10, 10, 10}, {20, 20, 20}, 3, OpaqueRed), untouched);
}

TEST(AaPolylineTest, RepeatedAndCollinearPointsChangeNothing)
{
    const QImage plain = Draw({10, 90}, {20, 20}, 3, OpaqueRed);
    EXPECT_EQ(Draw({10, 50, 50, 90}, {20, 20, 20, 20}, 3, OpaqueRed), plain);
    const QImage bent = Draw({10, 50, 90}, {30, 10, 30}, 2.5, 0x80FF8000);
    // Repeating the bend point (50, 10) must give exactly the pixels of the plain bend, so a
    // zero-length segment adds no extra join.
    EXPECT_EQ(Draw({10, 50, 50, 90}, {30, 10, 10, 30}, 2.5, 0x80FF8000), bent);
    EXPECT_NE(bent, Canvas());
}

TEST(AaPolylineTest, NonFinitePointsAreSkipped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const QImage plain = Draw({10, 90}, {20, 20}, 3, OpaqueRed);
    // The points with NaN or infinity are dropped, and what remains is the same straight line as
    // the plain two-point case.
    EXPECT_EQ(Draw({10, nan, 50, inf, 90}, {20, 5, 20, 7, 20}, 3, OpaqueRed), plain);
}

TEST(AaPolylineTest, ClipKeepsEverythingOutsideIt)
{
    const QImage image = Draw({10, 90}, {20, 20}, 3, OpaqueRed, CRect(0, 0, 40, 40));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 40; x < image.width(); ++x) {
            ASSERT_EQ(image.pixel(x, y), Sentinel) << x << "," << y;
        }
    }
    // Inside the clip the line is still drawn in full colour, as at (30, 20).
    EXPECT_EQ(image.pixel(30, 20), qRgb(255, 0, 0));
}

TEST(AaPolylineTest, TranslucentColourBlendsAndEdgesAreSoft)
{
    // With the centre at y = 20.5 and half width 3, the edges fall at 17.5 and 23.5, halfway
    // through rows 17 and 23.
    const QImage image = Draw({10, 90}, {20.5, 20.5}, 3, 0x800000FF);
    const QRgb mid = image.pixel(50, 20);
    EXPECT_NE(mid, Sentinel);
    EXPECT_NE(mid, qRgb(255, 0, 0));
    // The outline runs through the middle of rows 17 and 23: partly covered.
    const QImage opaque = Draw({10, 90}, {20.5, 20.5}, 3, OpaqueRed);
    EXPECT_NE(opaque.pixel(50, 17), Sentinel);
    EXPECT_NE(opaque.pixel(50, 17), qRgb(255, 0, 0));
}

TEST(AaPolylineTest, WithoutAnImageTheOutlineReachesTheDc)
{
    RecordingDc dc;
    const double xs[] = {0, 10};
    const double ys[] = {0, 0};
    DrawAAPolyline(&dc, xs, ys, 2, 2, 0xFF336699);
    ASSERT_EQ(dc.Calls().size(), 1u);
    const DcCall &call = dc.Calls().front();
    // A segment from (0, 0) to (10, 0) with half width 2 becomes the four corners offset by 2 on
    // each side of it, in this order.
    EXPECT_EQ(call.points, (std::vector<QPointF>{{0, 2}, {10, 2}, {10, -2}, {0, -2}}));
    EXPECT_EQ(call.colors, std::vector<COLORREF>{0xFF336699});
}

} // namespace

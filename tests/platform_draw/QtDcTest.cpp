/*
 * Exercises QtDc, which carries out GDI-style drawing calls on a QImage, and RecordingDc, which
 * records each call with the state in force instead of drawing it. Most tests fill an image with a
 * sentinel colour, draw with a QtDc in an inner scope, then compare the bounding box of the
 * changed pixels with the expected one. Together they pin the GDI conventions the code keeps:
 * right and bottom edges are left out, LineTo omits its end point, the clip is in device
 * coordinates while drawing follows the window origin, and colours are written as 0x00BBGGRR. They
 * also pin DrawText's layout for each format flag, SaveDC and RestoreDC levels, stretching without
 * blending, and behaviour at huge coordinates.
 */
#include "platform/draw/QtDc.h"
#include "platform/draw/RecordingDc.h"
#include "tests/platform_draw/Checker.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

constexpr QRgb Sentinel = 0xFF123456;

QImage SentinelImage(int w = 64, int h = 64)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Sentinel);
    return image;
}

QRgb At(const QImage &image, int x, int y)
{
    // Forcing the alpha byte to opaque makes comparisons depend only on the colour channels.
    return image.pixel(x, y) | 0xFF000000;
}

// The bounding box of every pixel that is no longer the sentinel.
QRect Inked(const QImage &image)
{
    // The box starts empty and grows by each changed pixel, so an image with no change gives an
    // empty QRect, as the zero-length LineTo case expects.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (At(image, x, y) != Sentinel) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

TEST(QtDcTest, RectangleCoversLeftTopButNotRightBottom)
{
    QImage image = SentinelImage();
    {
        QtDc dc(image);
        dc.SelectPen(DcPen{PS_SOLID, 1, 0x0000FF});
        dc.SelectBrush(DcBrush{0x00FF00});
        dc.Rectangle(10, 10, 20, 20);
    }
    // Rectangle(10, 10, 20, 20) covers pixels 10 to 19: the pen draws the outermost ring and the
    // brush fills inside it.
    EXPECT_EQ(Inked(image), QRect(QPoint(10, 10), QPoint(19, 19)));
    for (int i = 10; i < 20; ++i) {
        EXPECT_EQ(At(image, i, 10), qRgb(255, 0, 0)) << i;
        EXPECT_EQ(At(image, i, 19), qRgb(255, 0, 0)) << i;
        EXPECT_EQ(At(image, 10, i), qRgb(255, 0, 0)) << i;
        EXPECT_EQ(At(image, 19, i), qRgb(255, 0, 0)) << i;
    }
    EXPECT_EQ(At(image, 11, 11), qRgb(0, 255, 0));
    EXPECT_EQ(At(image, 18, 18), qRgb(0, 255, 0));
}

TEST(QtDcTest, NullPenRectangleFillsOnePixelLess)
{
    QImage image = SentinelImage();
    {
        QtDc dc(image);
        dc.SelectPen(DcPen::Null());
        dc.SelectBrush(DcBrush{0x00FF00});
        dc.Rectangle(10, 10, 20, 20);
    }
    // With a null pen the fill alone stops at 18, one pixel short of the 19 reached with a pen.
    EXPECT_EQ(Inked(image), QRect(QPoint(10, 10), QPoint(18, 18)));
    EXPECT_EQ(At(image, 18, 18), qRgb(0, 255, 0));
}

TEST(QtDcTest, LineToLeavesOutItsEndPoint)
{
    struct Case
    {
        QPoint from, to;
        QRect inked;
    };
    // The start point is drawn and the end point is not, in either direction: 2 to 9 inks 2 to 8,
    // 9 to 2 inks 3 to 9, and a zero-length line inks nothing.
    const Case cases[] = {
        {{2, 30}, {9, 30}, QRect(QPoint(2, 30), QPoint(8, 30))},
        {{9, 30}, {2, 30}, QRect(QPoint(3, 30), QPoint(9, 30))},
        {{5, 2}, {5, 9}, QRect(QPoint(5, 2), QPoint(5, 8))},
        {{2, 2}, {9, 9}, QRect(QPoint(2, 2), QPoint(8, 8))},
        {{4, 4}, {4, 4}, QRect()},
    };
    for (const Case &c : cases) {
        QImage image = SentinelImage(40, 40);
        {
            QtDc dc(image);
            dc.MoveTo(c.from.x(), c.from.y());
            dc.LineTo(c.to.x(), c.to.y());
            // LineTo leaves the current position at its end point, ready for the next segment.
            EXPECT_EQ(dc.GetCurrentPosition(), c.to);
        }
        EXPECT_EQ(Inked(image), c.inked) << c.from.x() << "," << c.from.y();
    }
}

TEST(QtDcTest, DottedAndDashedPensFillGapsOnlyWhenOpaque)
{
    for (const int mode : {TRANSPARENT, OPAQUE}) {
        QImage image = SentinelImage(40, 8);
        {
            QtDc dc(image);
            dc.SetBkMode(mode);
            dc.SetBkColor(0xFFFFFF);
            dc.SelectPen(DcPen{PS_DOT, 1, 0x0000FF});
            dc.MoveTo(0, 2);
            dc.LineTo(20, 2);
            dc.SelectPen(DcPen{PS_DASH, 1, 0x0000FF});
            dc.MoveTo(0, 5);
            dc.LineTo(16, 5);
        }
        const QRgb gap = mode == OPAQUE ? qRgb(255, 255, 255) : Sentinel;
        for (int x = 0; x < 20; ++x) {
            // A dotted pen inks even x and leaves odd x as gaps. A dashed pen inks 6 pixels and
            // skips 2 in every 8, and its line ends at 16, so 16 to 19 keep the sentinel. Gaps
            // take the white background only in OPAQUE mode.
            EXPECT_EQ(At(image, x, 2), x % 2 == 0 ? qRgb(255, 0, 0) : gap) << "dot x=" << x << " mode " << mode;
            EXPECT_EQ(At(image, x, 5), x % 8 < 6 && x < 16 ? qRgb(255, 0, 0)
                                       : x < 16            ? gap
                                                           : Sentinel)
                << "dash x=" << x << " mode " << mode;
        }
    }
}

TEST(QtDcTest, ClipLimitsDrawingAndSaveRestoreBringsItBack)
{
    QImage image = SentinelImage(40, 40);
    {
        QtDc dc(image);
        // SaveDC returns the level that RestoreDC later takes to bring back the state saved here.
        const int level = dc.SaveDC();
        dc.IntersectClipRect(CRect(10, 10, 20, 20));
        dc.FillSolidRect(CRect(0, 0, 40, 40), 0x0000FF);
        // QRect(10, 10, 10, 10) covers pixels 10 to 19, exactly the clip rectangle.
        EXPECT_EQ(Inked(image), QRect(10, 10, 10, 10));
        dc.RestoreDC(level);
        EXPECT_FALSE(dc.GetClipRect().has_value());
        dc.FillSolidRect(CRect(30, 30, 32, 32), 0x00FF00);
    }
    EXPECT_EQ(At(image, 31, 31), qRgb(0, 255, 0));
}

TEST(QtDcTest, ClipIsInDeviceCoordinatesWhileDrawingMovesWithTheOrigin)
{
    QImage image = SentinelImage(40, 40);
    {
        QtDc dc(image);
        // Logical (0, 0) lands on device (10, 10), but the clip stays in device coordinates, so
        // the fill over device 10 to 19 is cut at x 14: inked 10..14 by 10..19.
        dc.SetWindowOrg(-10, -10); // logical (0, 0) lands on device (10, 10)
        dc.SelectClipRect(CRect(0, 0, 15, 40));
        dc.FillSolidRect(CRect(0, 0, 10, 10), 0x0000FF);
    }
    EXPECT_EQ(Inked(image), QRect(QPoint(10, 10), QPoint(14, 19)));
}

TEST(QtDcTest, TextIsPlacedByItsTopAndTurnedTextWritesUpwards)
{
    QImage image = SentinelImage(80, 80);
    {
        QtDc dc(image);
        dc.SetBkMode(TRANSPARENT);
        dc.SelectFont(DcFont{QStringLiteral("Arial"), -16});
        // The y given to TextOut is the top of the text, so all ink lies between 50 and 50 plus
        // the 16 pixel height.
        dc.TextOut(30, 50, QStringLiteral("HH"));
    }
    QRect ink = Inked(image);
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 30);
    EXPECT_GE(ink.top(), 50);
    EXPECT_LE(ink.bottom(), 50 + 16);

    image = SentinelImage(80, 80);
    {
        QtDc dc(image);
        dc.SetBkMode(TRANSPARENT);
        DcFont turned{QStringLiteral("Arial"), -16};
        // Escapement is in tenths of a degree, so 900 turns the text by 90 degrees and it runs
        // upwards, ending at or above y 30.
        turned.escapement = 900;
        dc.SelectFont(turned);
        dc.TextOut(20, 30, QStringLiteral("Hello"));
    }
    ink = Inked(image);
    EXPECT_FALSE(ink.isEmpty());
    EXPECT_GE(ink.left(), 20);
    EXPECT_LE(ink.bottom(), 30);
    EXPECT_GT(ink.height(), ink.width()); // it runs upwards
}

TEST(QtDcTest, VerticalCentringNeedsSingleLine)
{
    const DcFont font{QStringLiteral("Arial"), -12};
    QImage top = SentinelImage(100, 100);
    QImage centred = SentinelImage(100, 100);
    {
        QtDc dc(top);
        dc.SelectFont(font);
        dc.SetBkMode(TRANSPARENT);
        CRect r(0, 0, 100, 100);
        // DT_VCENTER without DT_SINGLELINE has no effect, so the text stays at the top of the
        // rectangle.
        dc.DrawText(QStringLiteral("Ab"), &r, DT_VCENTER | DT_NOPREFIX);
    }
    {
        QtDc dc(centred);
        dc.SelectFont(font);
        dc.SetBkMode(TRANSPARENT);
        CRect r(0, 0, 100, 100);
        dc.DrawText(QStringLiteral("Ab"), &r, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    EXPECT_LT(Inked(top).bottom(), 20);
    EXPECT_GT(Inked(centred).top(), 35);
    EXPECT_LT(Inked(centred).bottom(), 65);
}

TEST(QtDcTest, DrawTextLayoutByFormat)
{
    RecordingDc dc; // 12-pixel font: characters 6 x 12
    struct Case
    {
        unsigned format;
        QString text;
        std::vector<int> firstCell; // left, top, right, bottom of the first line
        int height;
    };
    // The rectangle is 100 wide and 40 high, and "ab" is 12 x 12. DT_RIGHT puts it at 110 - 12 =
    // 98, DT_CENTER at 10 + 88 / 2 = 54, and DT_BOTTOM with DT_SINGLELINE at 60 - 12 = 48. Without
    // DT_NOPREFIX, "&a&&b" shows as three characters, 18 wide. DT_WORDBREAK fits "aaaa bbbb cccc"
    // (84 wide) on the first of two lines.
    const Case cases[] = {
        {DT_NOPREFIX, QStringLiteral("ab"), {10, 20, 22, 32}, 12},
        {DT_RIGHT | DT_NOPREFIX, QStringLiteral("ab"), {98, 20, 110, 32}, 12},
        {DT_CENTER | DT_NOPREFIX, QStringLiteral("ab"), {54, 20, 66, 32}, 12},
        {DT_BOTTOM | DT_SINGLELINE, QStringLiteral("ab"), {10, 48, 22, 60}, 12},
        {DT_BOTTOM, QStringLiteral("ab"), {10, 20, 22, 32}, 12},
        {DT_VCENTER | DT_SINGLELINE, QStringLiteral("a\nb"), {10, 34, 22, 46}, 12},
        {DT_NOPREFIX, QStringLiteral("a\r\nbc"), {10, 20, 16, 32}, 24},
        {0, QStringLiteral("&a&&b"), {10, 20, 28, 32}, 12},
        {DT_WORDBREAK, QStringLiteral("aaaa bbbb cccc dddd eeee"), {10, 20, 94, 32}, 24},
    };
    for (const Case &c : cases) {
        dc.Clear();
        CRect r(10, 20, 110, 60);
        EXPECT_EQ(dc.DrawText(c.text, &r, c.format), c.height) << c.text.toStdString();
        const std::vector<int> args = dc.Calls().at(0).args;
        // The fifth to eighth arguments of the first recorded call give the first line's cell as
        // left, top, right and bottom.
        EXPECT_EQ(std::vector<int>(args.begin() + 4, args.end()), c.firstCell) << c.text.toStdString();
    }
    CRect calc(10, 20, 110, 60);
    dc.Clear();
    // DT_CALCRECT only measures: the widest line "abc" is 18 wide and two lines are 24 high,
    // giving (10, 20, 28, 44), and no drawing is recorded.
    EXPECT_EQ(dc.DrawText(QStringLiteral("abc\nde"), &calc, DT_CALCRECT), 24);
    EXPECT_EQ(calc, CRect(10, 20, 28, 44));
    EXPECT_TRUE(dc.Calls().empty());
}

TEST(QtDcTest, RecordingKeepsTheStateOfEachCall)
{
    RecordingDc dc;
    dc.SelectPen(DcPen{PS_DOT, 1, 0x123456});
    dc.SelectBrush(DcBrush::Null());
    dc.SetBkMode(TRANSPARENT);
    dc.SelectClipRect(CRect(1, 2, 3, 4));
    dc.Rectangle(5, 6, 7, 8);
    dc.SelectPen(DcPen::Null());
    // A LineTo with the null pen records nothing, so the Rectangle is the only call.
    dc.LineTo(10, 10); // the null pen draws nothing
    ASSERT_EQ(dc.Calls().size(), 1u);
    const DcCall &call = dc.Calls().front();
    EXPECT_EQ(call.op, QStringLiteral("Rectangle"));
    EXPECT_EQ(call.args, (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(call.state.pen, (DcPen{PS_DOT, 1, 0x123456}));
    EXPECT_TRUE(call.state.brush.null);
    EXPECT_EQ(call.state.bkMode, TRANSPARENT);
    EXPECT_EQ(call.state.clip, CRect(1, 2, 3, 4));
}

TEST(QtDcTest, RestoreDcDropsLaterLevels)
{
    RecordingDc dc;
    const int first = dc.SaveDC();
    dc.SetTextColor(0x11);
    dc.SaveDC();
    dc.SetTextColor(0x22);
    // Restoring to the first level also drops the later one, so the text colour returns to its
    // starting 0, and levels that do not exist (-1, 5) return false.
    EXPECT_TRUE(dc.RestoreDC(first));
    EXPECT_EQ(dc.GetTextColor(), 0u);
    EXPECT_FALSE(dc.RestoreDC(-1));
    EXPECT_FALSE(dc.RestoreDC(5));
}

TEST(QtDcTest, StretchKeepsOnlySourceColours)
{
    const QImage checker = Checker(qRgb(255, 0, 0), qRgb(0, 0, 255));
    QImage image = SentinelImage(10, 10);
    {
        QtDc dc(image);
        // A 2 x 2 checker stretched onto 3 x 3 pixels must repeat source pixels, not blend them
        // into new colours.
        dc.StretchImage(CRect(1, 1, 4, 4), checker, CRect(0, 0, 2, 2));
    }
    EXPECT_EQ(Inked(image), QRect(1, 1, 3, 3));
    EXPECT_TRUE(OnlyColours(image, QRect(1, 1, 3, 3), qRgb(255, 0, 0), qRgb(0, 0, 255)));
}

// A stretch picks the pixels Qt's fast scaling of the same part picks, and
// writes only inside the clip.
TEST(QtDcTest, StretchMatchesFastScalingInsideTheClip)
{
    QImage source(37, 23, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < source.width(); ++x) {
            source.setPixel(x, y, qRgb(x * 6, y * 10, (x * y) % 256));
        }
    }
    const CRect part(3, 2, 34, 21);
    const QImage expectedPart = source.copy(3, 2, 31, 19);
    // The sizes are 2, 3 and 4 times the 31 x 19 part, plus uneven ones, and some run past the
    // clip.
    for (const QSize size : {QSize(62, 38), QSize(93, 57), QSize(124, 76), QSize(70, 41), QSize(200, 130)}) {
        QImage image = SentinelImage(220, 150);
        {
            QtDc dc(image);
            dc.SelectClipRect(CRect(10, 8, 150, 100));
            dc.StretchImage(CRect(5, 4, 5 + size.width(), 4 + size.height()), source, part);
        }
        const QImage expected = expectedPart.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // The clip CRect(10, 8, 150, 100) corresponds to QRect(10, 8, 140, 92).
        const QRect shown = QRect(5, 4, size.width(), size.height()).intersected(QRect(10, 8, 140, 92));
        EXPECT_EQ(Inked(image), shown) << size.width();
        for (int y = shown.top(); y <= shown.bottom(); ++y) {
            for (int x = shown.left(); x <= shown.right(); ++x) {
                // The stretch starts at (5, 4), so image pixel (x, y) must equal pixel (x - 5, y -
                // 4) of the scaled part.
                ASSERT_EQ(At(image, x, y), expected.pixel(x - 5, y - 4) | 0xFF000000u)
                    << size.width() << " at " << x << "," << y;
            }
        }
    }
}

TEST(QtDcTest, GradientRunsFromLeftToRightColour)
{
    QImage image = SentinelImage(110, 4);
    {
        QtDc dc(image);
        dc.GradientFillH(CRect(5, 0, 105, 4), 0x000000, 0xFFFFFF);
    }
    EXPECT_EQ(Inked(image), QRect(5, 0, 100, 4));
    EXPECT_LT(qRed(At(image, 5, 1)), 8);
    EXPECT_GT(qRed(At(image, 104, 1)), 247);
    // Across 100 pixels from black to white, x = 55 is halfway, so its red channel is near 128.
    EXPECT_NEAR(qRed(At(image, 55, 1)), 128, 8);
}

TEST(QtDcTest, CopyImageReadsBackWhatWasDrawn)
{
    QImage image = SentinelImage(20, 20);
    QtDc dc(image);
    dc.SetWindowOrg(5, 5);
    dc.FillSolidRect(CRect(5, 5, 7, 7), 0x0000FF);
    // With the window origin at (5, 5), logical 5 to 6 is device 0 to 1, so the 3 x 3 copy shows
    // red at (1, 1) and the sentinel at (2, 2).
    const QImage copy = dc.CopyImage(CRect(5, 5, 8, 8));
    ASSERT_EQ(copy.size(), QSize(3, 3));
    EXPECT_EQ(At(copy, 1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(At(copy, 2, 2), Sentinel);
    // A RecordingDc has no pixels, so its copy is a null image.
    EXPECT_TRUE(RecordingDc().CopyImage(CRect(0, 0, 2, 2)).isNull());
}

TEST(QtDcTest, HugeCoordinatesDrawOnlyWhatShows)
{
    QImage image = SentinelImage(20, 20);
    {
        QtDc dc(image);
        dc.SelectPen(DcPen{PS_DOT, 1, 0x0000FF});
        dc.MoveTo(-2000000000, 5);
        dc.LineTo(2000000000, 5);
        dc.FillSolidRect(CRect(-2000000000, 10, 2000000000, 11), 0x00FF00);
    }
    // Only rows 5 and 10 fall inside the image; the fill row spans its full width, so the box runs
    // from x 0 to 19 and from row 5 to row 10.
    EXPECT_EQ(Inked(image), QRect(0, 5, 20, 6));
}

} // namespace

// The drawn parts follow the points of the user's font and the desktop's
// text scaling, which shows as the screen's logical DPI.

#include "platform/draw/FontScale.h"
#include "tests/support/ChildProcess.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QGuiApplication>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

const char kChildMark[] = "KV_FONT_SCALE_CHILD";

} // namespace

TEST(FontScale, FollowsThePointsAndTheLogicalDpi)
{
    const struct
    {
        double points;
        double dpi;
        double scale;
    } cases[] = {
        {9, 96, 1.0},  {14, 96, 14 / 9.0}, {9, 150, 150 / 96.0}, {14, 144, 14 / 9.0 * 1.5},
        {9, 0, 1.0}, // an unknown DPI counts as 96
        {0, 150, 1.0}, {-1, 96, 1.0},
    };
    for (const auto &c : cases) {
        EXPECT_DOUBLE_EQ(FontScaleAt(c.points, c.dpi), c.scale) << c.points << " pt at " << c.dpi;
    }
}

// The program started with the desktop's larger text: drawn text is as
// many pixels as the font of the menus, whether Qt scales whole windows
// (the logical DPI stays 96) or only the fonts (the logical DPI grows); at
// the default the drawn sizes stay exactly as made.
TEST(FontScale, DrawnTextFollowsTheDesktopsFontDpiAsTheMenusDo)
{
    if (qEnvironmentVariableIsSet(kChildMark)) {
        std::printf("drawn %d menus %d\n", ScaledPixels(12), QFontInfo(QGuiApplication::font()).pixelSize());
        std::fflush(stdout);
        return;
    }
    EXPECT_EQ(FontScale(), 1.0);
    EXPECT_EQ(ScaledPixels(12), 12);

    const struct
    {
        const char *highDpiScaling;
        int pixels; // of the 12 drawn pixels of a 9 point font at 150 dpi
    } cases[] = {{"0", 19}, {"1", 12}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.highDpiScaling);
        qputenv(kChildMark, "1");
        qputenv("QT_FONT_DPI", "150");
        qputenv("QT_ENABLE_HIGHDPI_SCALING", c.highDpiScaling);
        KvTest::ChildProcess child;
        const bool started =
            child.Start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--gtest_filter=FontScale.DrawnTextFollowsTheDesktopsFontDpiAsTheMenusDo")});
        qunsetenv(kChildMark);
        qunsetenv("QT_FONT_DPI");
        qunsetenv("QT_ENABLE_HIGHDPI_SCALING");
        ASSERT_TRUE(started);
        QByteArray answer;
        // gtest's own lines come around it (a blank one reads as empty too).
        for (int i = 0; i < 200 && answer.isEmpty(); ++i) {
            if (const QByteArray line = child.ReadLine(30000); line.startsWith("drawn ")) {
                answer = line;
            }
        }
        EXPECT_EQ(child.Wait(30000), 0);
        const QByteArray expected = QByteArray("drawn ") + QByteArray::number(c.pixels) + " menus ";
        EXPECT_TRUE(answer.startsWith(expected)) << answer.toStdString();
        EXPECT_EQ(answer.mid(answer.lastIndexOf(' ') + 1).toInt(), c.pixels) << answer.toStdString();
    }
}

/*
 * Tests the smaller drawing helpers and widgets built on the Dc layer. Hit regions are added with
 * a rectangle, a level, two ids and an optional tip, and a hit test returns the highest level,
 * taking the first added on a tie. Bitmap tests check the colour table built for each depth,
 * loading by number, drawing with a key colour and stretching without blending. They draw through
 * QtDc into small images or inspect calls on a RecordingDc. The toolbar test shows a real window
 * and sends mouse events, so it needs a working GUI platform.
 */
#include "platform/draw/ColorStatic.h"
#include "platform/draw/DIBSectionLiteNP.h"
#include "platform/draw/DrawLine.h"
#include "platform/draw/QtDc.h"
#include "platform/draw/RecordingDc.h"
#include "platform/draw/SensitiveArea.h"
#include "platform/draw/ToolBarExt.h"
#include "tests/platform_draw/Checker.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTest>
#include <QToolButton>

namespace {

TEST(SensitiveAreaTest, HitTestCountsEveryEdgeAndHitTestIdOnlyLeftAndTop)
{
    CSensitiveArea areas;
    const QString tip = QStringLiteral("tip");
    // The area has level 1, ids 7 and 8 and a tip, and the final true stores it.
    areas.Add(CRect(10, 10, 20, 20), 1, 7, 8, &tip, true);
    int first = 0, second = 0;
    QString text;
    CRect rect;
    // HitTest counts the right and bottom edges as inside, so (20, 20) hits and (21, 15) misses.
    // HitTestId(1, ...) hits only at the top-left corner, and HitTestId(2, ...) misses there.
    EXPECT_TRUE(areas.HitTest(20, 20, &first, &second, &text, &rect));
    EXPECT_EQ(first, 7);
    EXPECT_EQ(second, 8);
    EXPECT_EQ(text, tip);
    EXPECT_EQ(rect, CRect(10, 10, 20, 20));
    EXPECT_FALSE(areas.HitTestId(1, 20, 20));
    EXPECT_TRUE(areas.HitTestId(1, 10, 10));
    EXPECT_FALSE(areas.HitTestId(2, 10, 10));
    EXPECT_FALSE(areas.HitTest(21, 15));
}

TEST(SensitiveAreaTest, HighestLevelWinsThenTheFirstAdded)
{
    CSensitiveArea areas;
    areas.Add(CRect(0, 0, 10, 10), 1, 1, 0, nullptr, true);
    areas.Add(CRect(5, 5, 15, 15), 3, 2, 0, nullptr, true);
    areas.Add(CRect(5, 5, 15, 15), 3, 3, 0, nullptr, true);
    // The final false leaves this area out, so its level 9 cannot win below.
    areas.Add(CRect(0, 0, 15, 15), 9, 4, 0, nullptr, false); // not stored
    int first = 0, level = 0;
    QString text = QStringLiteral("old");
    // Level 3 beats level 1, and of the two level-3 areas the first added (id 2) wins. The text is
    // cleared when the area has no tip, and outputs passed as nullptr are skipped.
    EXPECT_TRUE(areas.HitTest(7, 7, &first, nullptr, &text, nullptr, &level));
    EXPECT_EQ(first, 2);
    EXPECT_EQ(level, 3);
    EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(areas.Count(), 3);

    areas.RemoveAll();
    EXPECT_FALSE(areas.HitTest(7, 7));
    areas.Add(CRect(0, 0, 1, 1), 0, 5, 0, nullptr, true);
    // After RemoveAll, one new area leaves one slot and one area.
    EXPECT_EQ(areas.SlotCount(), 1);
    EXPECT_EQ(areas.Count(), 1);
}

TEST(SensitiveAreaTest, AddTextReturnsTheRectangleEvenWhenDisabled)
{
    RecordingDc dc; // 12-pixel font: 6 x 12 per character
    CSensitiveArea areas;
    // "abc" is 3 x 6 = 18 wide and 12 high, giving (3, 4, 21, 16). The rectangle is returned even
    // when the area is not stored.
    EXPECT_EQ(areas.AddText(&dc, 3, 4, QStringLiteral("abc"), 0, 1, 2, nullptr, false), CRect(3, 4, 21, 16));
    EXPECT_EQ(areas.Count(), 0);
    areas.AddText(&dc, 3, 4, QStringLiteral("abc"), 0, 1, 2, nullptr, true);
    // Because HitTest counts the right and bottom edges, the stored text area hits at its corner
    // (21, 16).
    EXPECT_TRUE(areas.HitTest(21, 16));
}

TEST(DrawLineTest, DrawsWithItsOwnPenAndRestoresTheOld)
{
    RecordingDc dc;
    dc.SelectPen(DcPen{PS_DOT, 1, 0x111111});
    DrawLine(&dc, 1, 2, 3, 4, 2, 0x00FF00);
    ASSERT_EQ(dc.Calls().size(), 1u);
    EXPECT_EQ(dc.Calls()[0].args, (std::vector<int>{1, 2, 3, 4}));
    // The line is recorded with a solid pen of the given width and colour, and the dotted pen
    // selected before is back afterwards.
    EXPECT_EQ(dc.Calls()[0].state.pen, (DcPen{PS_SOLID, 2, 0x00FF00}));
    EXPECT_EQ(dc.GetPen(), (DcPen{PS_DOT, 1, 0x111111}));
}

TEST(DibSectionTest, ColourTablesByDepth)
{
    // Depths up to 8 bits get 2 to the power of the depth entries; 24-bit images get none.
    EXPECT_EQ(CDIBSectionLiteNP::NumColorEntries(1), 2);
    EXPECT_EQ(CDIBSectionLiteNP::NumColorEntries(4), 16);
    EXPECT_EQ(CDIBSectionLiteNP::NumColorEntries(8), 256);
    EXPECT_EQ(CDIBSectionLiteNP::NumColorEntries(24), 0);
    const std::vector<COLORREF> full = CDIBSectionLiteNP::BuildColorTable(256);
    ASSERT_EQ(full.size(), 256u);
    EXPECT_EQ(full[2], RGB(255, 0, 0));
    EXPECT_EQ(full[15], RGB(192, 192, 192));
    EXPECT_EQ(full[16], RGB(0, 0, 0));
    // Entries 16 to 231 form a 6 x 6 x 6 cube in steps of 51, with red changing fastest: index 17
    // is red 51, index 52 is blue 51 and index 231 is white. Greys follow from 232.
    EXPECT_EQ(full[17], RGB(51, 0, 0)); // red runs innermost
    EXPECT_EQ(full[16 + 36], RGB(0, 0, 51));
    EXPECT_EQ(full[231], RGB(255, 255, 255));
    EXPECT_EQ(full[232 + 12], RGB(133, 133, 133));
    EXPECT_EQ(CDIBSectionLiteNP::BuildColorTable(2), (std::vector<COLORREF>{0, 0xFFFFFF}));

    CDIBSectionLiteNP dib;
    QImage mono(4, 4, QImage::Format_Mono);
    mono.fill(0);
    // The second argument here and below is passed as the tests need and is not checked on its
    // own. The 1-bit image gets a two-entry table, while the RGB888 image gets none.
    EXPECT_TRUE(dib.SetBitmap(mono, true));
    EXPECT_EQ(dib.GetBitsPerPixel(), 1);
    EXPECT_EQ(dib.ColorTable().size(), 2u);
    EXPECT_TRUE(dib.SetBitmap(QImage(3, 3, QImage::Format_RGB888), false));
    EXPECT_TRUE(dib.ColorTable().empty());
}

TEST(DibSectionTest, MagnifierIsCompiledIn)
{
    CDIBSectionLiteNP dib;
    // Stretching onto a null dc fails.
    EXPECT_FALSE(dib.Stretch(nullptr, 0, 0, 1, 1));
    ASSERT_TRUE(dib.LoadBitmap(5013));
    EXPECT_EQ(dib.GetWidth(), 16);
    EXPECT_EQ(dib.GetHeight(), 18);
    EXPECT_EQ(dib.GetBitsPerPixel(), 24);
    // A failed load keeps the 16 x 18 bitmap loaded before it.
    EXPECT_FALSE(dib.LoadBitmap(4)); // keeps what it held
    EXPECT_EQ(dib.GetWidth(), 16);
}

TEST(DibSectionTest, TransparentDrawShowsTheTargetThroughTheKeyColour)
{
    QImage source(3, 1, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(255, 0, 255));
    source.setPixel(1, 0, qRgb(0, 0, 255));
    source.setPixel(2, 0, qRgb(255, 0, 255));
    CDIBSectionLiteNP dib;
    ASSERT_TRUE(dib.SetBitmap(source, true));
    QImage target(5, 3, QImage::Format_RGB32);
    target.fill(qRgb(10, 20, 30));
    {
        QtDc dc(target);
        EXPECT_TRUE(dib.Draw(&dc, 1, 1, false, true));
    }
    EXPECT_EQ(target.pixel(1, 1), qRgb(10, 20, 30));
    EXPECT_EQ(target.pixel(2, 1), qRgb(0, 0, 255));
    // Drawn at (1, 1) with the key colour on, the magenta pixels leave the target showing and only
    // the blue one is copied; drawn plainly, magenta is copied too.
    EXPECT_EQ(target.pixel(3, 1), qRgb(10, 20, 30));
    {
        QtDc dc(target);
        dib.Draw(&dc, 1, 1);
    }
    EXPECT_EQ(target.pixel(1, 1), qRgb(255, 0, 255));
}

TEST(DibSectionTest, StretchedCheckerKeepsItsTwoColours)
{
    CDIBSectionLiteNP dib;
    ASSERT_TRUE(dib.SetBitmap(Checker(qRgb(255, 255, 255), qRgb(0, 0, 0)), true));
    QImage target(3, 3, QImage::Format_RGB32);
    target.fill(qRgb(1, 2, 3));
    {
        QtDc dc(target);
        // Stretching the 2 x 2 checker onto 3 x 3 pixels must keep only its two colours.
        EXPECT_TRUE(dib.Stretch(&dc, 0, 0, 3, 3));
    }
    EXPECT_TRUE(OnlyColours(target, QRect(0, 0, 3, 3), qRgb(255, 255, 255), qRgb(0, 0, 0)));
}

TEST(ColorStaticTest, BackgroundColourAndBlackText)
{
    CColorStatic label;
    label.setText(QStringLiteral("x"));
    label.resize(20, 10);
    label.SetBkColor(0x0000FF);
    EXPECT_EQ(label.GetBkColor(), 0x0000FFu);
    const QImage shot = label.grab().toImage();
    // SetBkColor takes 0x00BBGGRR, so 0x0000FF paints the background red, and the text colour is
    // black.
    EXPECT_EQ(shot.pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(label.palette().color(QPalette::WindowText), QColor(Qt::black));
}

// Counts the presses that get past the toolbar.
class PressCounter : public QMainWindow
{
public:
    int presses = 0;

protected:
    // Each press that reaches the main window is counted; presses the toolbar keeps never get
    // here.
    void mousePressEvent(QMouseEvent *event) override
    {
        ++presses;
        QMainWindow::mousePressEvent(event);
    }
};

TEST(ToolBarExtTest, PressesOffTheButtonsAreDroppedAndDoubleClicksTriggerOnce)
{
    PressCounter window;
    auto *bar = new CToolBarExt(&window);
    window.addToolBar(bar);
    int triggered = 0;
    QAction *action = bar->addAction(QStringLiteral("Go"));
    QObject::connect(action, &QAction::triggered, [&triggered] { ++triggered; });
    QAction *separator = bar->addSeparator();
    window.resize(400, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    QWidget *separatorWidget = bar->widgetForAction(separator);
    ASSERT_NE(separatorWidget, nullptr);
    // Presses on the separator and on the empty end of the bar are dropped, so they neither reach
    // the window nor trigger the action.
    QTest::mouseClick(separatorWidget, Qt::LeftButton);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 5, bar->height() / 2));
    EXPECT_EQ(window.presses, 0);
    EXPECT_EQ(triggered, 0);

    auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action));
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(triggered, 1);
    QTest::qWait(600);
    const QPoint centre = button->mapTo(&window, button->rect().center());
    // After a pause, a double click at the button's centre, sent through the window, must trigger
    // the action once more, not twice.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, centre);
    QCoreApplication::processEvents();
    EXPECT_EQ(triggered, 2);
}

} // namespace

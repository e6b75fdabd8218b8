/*
 * Tests how a single grid cell draws and answers: text fitted to its width with trailing dots, hot
 * rectangles that supply a tooltip title and text, look values resolved through the grid's default
 * cell or fixed by a copy, four-colour gradient backgrounds, and the detail gripper's image slots.
 * Drawing goes either through RecordingDc, whose logged TextOut and Image calls the tests read
 * back, or through QtDc onto a QImage whose pixels are checked. WideWDc and DrawnText are helpers
 * for the text test, and each test builds its own GridCtrl.
 */
#include "grid/GridCellDetailGripper.h"
#include "grid/GridCellGradient.h"
#include "grid/GridCtrl.h"
#include "grid/ImageList.h"
#include "platform/draw/QtDc.h"
#include "platform/draw/RecordingDc.h"

#include <gtest/gtest.h>

namespace {

// A fixed metric in which "W" is 30 px wide and every other character 7.
class WideWDc : public RecordingDc
{
public:
    QSize MeasureText(const DcFont &font, const QString &text) const override
    {
        QSize size = RecordingDc::MeasureText(font, text);
        // The base metric gives 7 px per character, so each W gains 23 to reach 30, and "WW" would
        // measure 60.
        size.setWidth(static_cast<int>(text.count(QLatin1Char('W'))) * 23 + size.width());
        return size;
    }
};

QString DrawnText(GridCtrl &grid, CGridCell &cell, RecordingDc &dc, int textWidth)
{
    cell.SetGrid(&grid);
    cell.SetMargin(0);
    // The text rectangle is one pixel wider than the cell's.
    cell.Draw(&dc, 1, 0, CRect(0, 0, textWidth - 1, 20));
    const auto out = dc.Calls(QStringLiteral("TextOut"));
    return out.empty() ? QStringLiteral("<none>") : out.back().text;
}

TEST(GridCellTest, TextIsShortenedToItsWidth)
{
    GridCtrl grid;
    DcFont font;
    font.height = -13; // 7 px per character
    // Ten letters at 7 px measure 70. At 70 they give way to seven letters and three dots, and at
    // 71 they are drawn whole. With less room only dots remain: one at 13, two at 20 and three at
    // 21. At 6, under one character, an empty text is drawn.
    const struct
    {
        QString text;
        int width;
        QString shown;
    } cases[] = {
        {QStringLiteral("ABCDEFGHIJ"), 70, QStringLiteral("ABCDEFG...")},
        {QStringLiteral("ABCDEFGHIJ"), 71, QStringLiteral("ABCDEFGHIJ")},
        {QStringLiteral("ABCDEFGHIJ"), 6, QString()},
        {QStringLiteral("ABCDEFGHIJ"), 13, QStringLiteral(".")},
        {QStringLiteral("ABCDEFGHIJ"), 20, QStringLiteral("..")},
        {QStringLiteral("ABCDEFGHIJ"), 21, QStringLiteral("...")},
    };
    for (const auto &c : cases) {
        CGridCell cell;
        cell.SetFont(&font);
        cell.SetText(c.text);
        RecordingDc dc;
        EXPECT_EQ(DrawnText(grid, cell, dc, c.width), c.shown) << c.width;
    }
    CGridCell wide;
    wide.SetFont(&font);
    wide.SetText(QStringLiteral("W"));
    WideWDc dc;
    // Measured by WideWDc the single W is 30 px, wider than the 22 px given, yet the test expects
    // it drawn unshortened.
    EXPECT_EQ(DrawnText(grid, wide, dc, 22), QStringLiteral("W"));

    // A changed text is fitted anew.
    wide.SetText(QStringLiteral("ABCDEFGHIJ"));
    // again is a plain RecordingDc, so the ten letters measure 70 and shorten as in the first
    // case.
    RecordingDc again;
    EXPECT_EQ(DrawnText(grid, wide, again, 70), QStringLiteral("ABCDEFG..."));
}

TEST(GridCellTest, HotRectanglesAnswerTooltips)
{
    GridCtrl grid;
    grid.SetColumnCount(2);
    grid.SetRowCount(2);
    grid.SetColumnWidth(1, 120);
    grid.SetRowHeight(1, 40);
    // Column 1 is 120 wide and row 1 is 40 tall, the bounds the whole-cell hot rectangle takes on.
    auto *cell = static_cast<CGridCell *>(grid.GetCell(1, 1));
    CRect rect;
    QString title;
    QString text;
    // With no hot rectangle set, no point answers.
    EXPECT_FALSE(cell->GetHotRect(5, 5, &rect, &title, &text));
    // One empty rectangle covers the whole cell.
    cell->SetHotRect(nullptr, QStringLiteral("T"), QStringLiteral("B"));
    EXPECT_TRUE(cell->GetHotRect(100, 30, &rect, &title, &text));
    EXPECT_EQ(rect, CRect(0, 0, 120, 40));
    EXPECT_EQ(title, QStringLiteral("T"));
    cell->ClearHotRects();
    const CRect a(0, 0, 10, 10);
    const CRect b(5, 5, 20, 20);
    cell->SetHotRect(&a, QStringLiteral("a"), QString());
    cell->SetHotRect(&b, QStringLiteral("b"), QString());
    // Point (7, 7) lies in both a and b, and the one set first answers.
    EXPECT_TRUE(cell->GetHotRect(7, 7, &rect, &title, &text));
    EXPECT_EQ(title, QStringLiteral("a"));
    EXPECT_TRUE(cell->GetHotRect(10, 10, &rect, &title, &text)); // right edge of a is outside
    EXPECT_EQ(title, QStringLiteral("b"));
}

TEST(GridCellTest, DefaultCellsAndCopiesResolveTheirLook)
{
    GridCtrl grid;
    CGridDefaultCell *def = grid.GetDefaultCell(false, false);
    // Even with its state cleared to 0, the default cell reports itself read-only.
    def->SetState(0);
    EXPECT_TRUE(def->IsReadOnly());
    def->SetMargin(4);
    CGridCell a;
    // A cell with a grid and no margin of its own takes the default cell's margin, 4.
    a.SetGrid(&grid);
    EXPECT_EQ(a.GetMargin(), 4);
    CGridCell b;
    // b copies the resolved 4, so when the default changes to 9 only a follows it.
    b.CopyFrom(a);
    def->SetMargin(9);
    EXPECT_EQ(a.GetMargin(), 9);
    EXPECT_EQ(b.GetMargin(), 4);
}

// Sets the cell's four colours in parameter order and fills a 40 by 20 image black. It then paints
// the background over all of it at row 1, column 1 through QtDc.
QImage DrawBackground(CGridCellGradient &cell, COLORREF tl, COLORREF tr, COLORREF bl, COLORREF br)
{
    cell.SetColor1(tl);
    cell.SetColor2(tr);
    cell.SetColor3(bl);
    cell.SetColor4(br);
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    QtDc dc(image);
    cell.DrawBackground(&dc, 1, 1, CRect(0, 0, 40, 20), false);
    return image;
}

TEST(GridCellTest, GradientBackgrounds)
{
    CGridCellGradient cell;
    // COLORREF keeps red in the low byte, so 0x336699 reads back as red 0x99, green 0x66 and blue
    // 0x33. Four equal corners must paint every pixel that colour.
    const QImage flat = DrawBackground(cell, 0x336699, 0x336699, 0x336699, 0x336699);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            ASSERT_EQ(flat.pixel(x, y), qRgb(0x99, 0x66, 0x33)) << x << "," << y;
        }
    }

    // With red corners on the left and blue on the right, red falls and blue rises from column to
    // column, and the top and bottom rows match. The left edge lies within 3 of pure red, and the
    // right edge has blue above 180.
    const QImage across = DrawBackground(cell, RGB(200, 0, 0), RGB(0, 0, 200), RGB(200, 0, 0), RGB(0, 0, 200));
    EXPECT_NEAR(qRed(across.pixel(0, 10)), 200, 3);
    EXPECT_NEAR(qBlue(across.pixel(0, 10)), 0, 3);
    for (int x = 1; x < 40; ++x) {
        EXPECT_LE(qRed(across.pixel(x, 10)), qRed(across.pixel(x - 1, 10)));
        EXPECT_GE(qBlue(across.pixel(x, 10)), qBlue(across.pixel(x - 1, 10)));
        EXPECT_EQ(across.pixel(x, 0), across.pixel(x, 19));
    }
    EXPECT_GT(qBlue(across.pixel(39, 10)), 180);

    // With green on top and blue below, green is stronger in the top row than the bottom. The left
    // and right ends of the middle row agree within 3.
    const QImage down = DrawBackground(cell, RGB(0, 200, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(0, 0, 200));
    EXPECT_GT(qGreen(down.pixel(20, 0)), qGreen(down.pixel(20, 19)));
    EXPECT_NEAR(qGreen(down.pixel(0, 10)), qGreen(down.pixel(39, 10)), 3);

    cell.SetState(GVIS_SELECTED);
    // In the selected state a white gradient comes out as 0x7F grey at the centre.
    const QImage selected = DrawBackground(cell, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF);
    EXPECT_EQ(selected.pixel(20, 10), qRgb(0x7F, 0x7F, 0x7F));
}

TEST(GridCellTest, GripperSwitchesItsImagesOnClick)
{
    GridCtrl grid;
    grid.SetColumnCount(1);
    grid.SetRowCount(2);
    grid.SetColumnWidth(0, 60);
    // Row 1, column 0 is built by this factory, and the cast checks that GetCell hands back a
    // gripper.
    grid.SetCellType(1, 0, [] { return std::make_unique<CGridCellDetailGripper>(); });
    auto *gripper = dynamic_cast<CGridCellDetailGripper *>(grid.GetCell(1, 0));
    ASSERT_NE(gripper, nullptr);
    CImageList images(QSize(22, 19));
    // Four 22 by 19 images in distinct shades of red fill the list.
    for (int i = 0; i < 4; ++i) {
        QImage image(22, 19, QImage::Format_RGB32);
        image.fill(QColor(60 * i, 0, 0));
        images.Add(image);
    }
    gripper->SetImageList(&images);
    // An image counts as shown when its slot is not hidden.
    auto shown = [&](int image) { return !gripper->Slots()[static_cast<std::size_t>(image)].hidden; };

    EXPECT_FALSE(gripper->IsExpanded());
    // A click at (10, 5) lands on image 0, so the gripper expands and image 1 takes its place. The
    // second click at the same point hits image 1 and collapses it again.
    gripper->OnClick(QPoint(10, 5));
    EXPECT_EQ(gripper->GetClickedImage(), 0);
    EXPECT_TRUE(gripper->IsExpanded());
    EXPECT_TRUE(shown(1));
    EXPECT_FALSE(shown(0));
    gripper->OnClick(QPoint(10, 5));
    EXPECT_EQ(gripper->GetClickedImage(), 1);
    EXPECT_FALSE(gripper->IsExpanded());
    EXPECT_TRUE(shown(0));
    EXPECT_FALSE(shown(1));

    gripper->OnClick(QPoint(28, 5)); // between the slots at 5 and 30
    // A miss reports -1 and leaves the gripper collapsed.
    EXPECT_EQ(gripper->GetClickedImage(), -1);
    EXPECT_FALSE(gripper->IsExpanded());

    // Printed, the gripper shows none of its images.
    RecordingDc printer(RecordingDc::Metric::Fixed, true);
    gripper->Draw(&printer, 1, 0, CRect(0, 0, 59, 21));
    EXPECT_TRUE(printer.Calls(QStringLiteral("Image")).empty());
    RecordingDc screen;
    gripper->Draw(&screen, 1, 0, CRect(0, 0, 59, 21));
    // On screen two images are drawn.
    EXPECT_EQ(screen.Calls(QStringLiteral("Image")).size(), 2u);
}

} // namespace

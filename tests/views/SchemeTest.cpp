/*
 * Checks the global CKardo6Scheme and the brush tables built from it. It covers palette and scale
 * lookups with out-of-range indices, switching between the dark and light looks, and rebuilding
 * and freeing the tables. It also checks the label fonts and how CLegendBox draws its title, rows
 * and swatches. GetColorScheme returns one shared scheme, so TearDown puts back the dark look and
 * rebuilds the tables after each test.
 */
#include "platform/draw/FontMapping.h"
#include "platform/draw/QtDc.h"
#include "platform/draw/RecordingDc.h"
#include "views/CoverScanBrushes.h"
#include "views/Kardo6Scheme.h"
#include "views/LegendBox.h"

#include <gtest/gtest.h>

#include <QFontInfo>

namespace {

class SchemeTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        GetColorScheme()->SetDark(true);
        BuildColorSchemeBrushes();
    }
};

TEST_F(SchemeTest, PalettesFallBackToEntryZero)
{
    CKardo6Scheme *scheme = GetColorScheme();
    scheme->SetDark(true);
    // Seven is one past the last palette-7 entry and -1 lies below the first; both must give entry
    // 0's colour.
    for (const int i : {7, -1, 0}) {
        EXPECT_EQ(scheme->GetPalette7Color(i), 0x0000FFu) << i;
    }
    EXPECT_EQ(scheme->GetPalette7Color(6), 0x6E6E6Eu);
    EXPECT_EQ(scheme->GetPalette8Color(8), 0x1E5AFFu);
    scheme->SetDark(false);
    EXPECT_EQ(scheme->GetPalette7Color(6), 0x7D35A1u);
}

TEST_F(SchemeTest, ScaleColoursFallBackToStepZeroAndTheDefaultScale)
{
    const CKardo6Scheme *scheme = GetColorScheme();
    EXPECT_EQ(scheme->GetScaleColor(9, 0), 0xF7726Fu);
    EXPECT_EQ(scheme->GetScaleColor(3, 4), 0x5FD75Fu);
    // Step -1 of scale 3 must give the same colour as step 4 of scale 3.
    EXPECT_EQ(scheme->GetScaleColor(3, -1), 0x5FD75Fu);
    EXPECT_EQ(scheme->GetScaleColor(8, 3), 0x060696u);
}

TEST_F(SchemeTest, LightThenDarkRestoresEveryDarkColour)
{
    // A freshly built scheme serves as the record of every dark colour.
    const CKardo6Scheme dark; // constructed dark
    CKardo6Scheme *scheme = GetColorScheme();
    scheme->SetDark(false);
    // A second SetDark(false) changes nothing, and the later SetDark(true) must still give the
    // fresh scheme's colours.
    scheme->SetDark(false);
    EXPECT_EQ(scheme->backgroundColor, 0xFFFFFFu);
    EXPECT_EQ(scheme->GetPalette8Color(1), 0x69BBFFu);
    scheme->SetDark(true);
    EXPECT_EQ(scheme->palette7, dark.palette7);
    EXPECT_EQ(scheme->palette8, dark.palette8);
    EXPECT_EQ(scheme->backgroundColor, 0x000000u);
    EXPECT_EQ(scheme->originColor, 0xFEFEFEu);
    EXPECT_EQ(scheme->legendTextColor, 0xFEFEFEu);
    EXPECT_EQ(scheme->naColor, 0xC8C8C8u);
}

TEST_F(SchemeTest, ColourTablesAreRebuiltWholeOnAChangeOfLook)
{
    GetColorScheme()->SetDark(true);
    BuildColorSchemeBrushes();
    // This copy of the dark signal table shows that the light build replaces it.
    const std::vector<COLORREF> darkSignal = LineScanSignalBrushes;
    GetColorScheme()->SetDark(false);
    BuildColorSchemeBrushes();
    // The scans' copies follow the change of look.
    EXPECT_EQ(LineScanCoverBrushes, SchemePalette7Brushes);
    EXPECT_EQ(CrossScanDiameterBrushes, SchemePalette8Brushes);
    EXPECT_NE(LineScanSignalBrushes, darkSignal);
    EXPECT_EQ(SchemePalette7Brushes.size(), 7u);
    EXPECT_EQ(SchemePalette8Brushes.size(), 8u);
    EXPECT_EQ(SchemePalette7Brushes[6], 0x7D35A1u);
    EXPECT_EQ(SchemeNaBrush, 0xB4B4B4u);
    // Building the scale tables twice still leaves nine colours in each, not eighteen.
    BuildScaleBrushTables();
    BuildScaleBrushTables();
    for (const auto &table : SchemeScaleBrushes) {
        EXPECT_EQ(table.size(), 9u);
    }
    EXPECT_EQ(SchemeScaleBrushes[2][0], 0xE5E5E5u);
    FreeScaleBrushTables();
    FreeColorSchemeBrushes();
    // Once freed, both the palette tables and the scale tables are empty.
    EXPECT_TRUE(SchemePalette7Brushes.empty());
    EXPECT_TRUE(SchemeScaleBrushes[0].empty());
}

TEST_F(SchemeTest, LabelFontIsLiberationSansAndShowsCheckMarks)
{
    const DcFont label = GetColorScheme()->LabelFont();
    const QFontInfo info(MakeQFont(label));
    EXPECT_EQ(info.family(), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(info.pixelSize(), 12);
    EXPECT_EQ(GetColorScheme()->LegendTitleFont().weight, 700);
    EXPECT_EQ(GetColorScheme()->VerticalCurveFont().escapement, 900);

    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // dc is destroyed at the end of this block, before the pixels are read.
        QtDc dc(image);
        dc.SelectFont(label);
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(2, 2, QStringLiteral("\u2611"));
    }
    bool inked = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Any non-white pixel shows that the label font drew the check-box glyph rather than
            // nothing.
            inked = inked || image.pixel(x, y) != qRgb(255, 255, 255);
        }
    }
    EXPECT_TRUE(inked);
}

// Builds a legend titled Cover with three rows, where lastVisible gives the third row's visibility
// flag.
CLegendBox ThreeRows(bool lastVisible)
{
    CLegendBox box;
    box.Set(20, QStringLiteral("Cover"), true);
    box.AddEntry(0x0000FF, 0x0000FF, QStringLiteral("a"), true);
    box.AddEntry(0x00FF00, 0x00FF00, QStringLiteral("b"), true);
    box.AddEntry(0xFF0000, 0xFF0000, QStringLiteral("c"), lastVisible);
    return box;
}

TEST_F(SchemeTest, LegendDrawsTitleThenEachRowOneLineLower)
{
    GetColorScheme()->SetDark(true);
    CLegendBox box = ThreeRows(true);
    RecordingDc dc;
    const DcPen pen{PS_SOLID, 1, 0x123456};
    dc.SelectPen(pen);
    box.Draw(&dc, CRect(0, 0, 100, 15), CRect(5, 20, 15, 30), CRect(20, 20, 100, 35));
    const auto rects = dc.Calls(QStringLiteral("Rectangle"));
    ASSERT_EQ(rects.size(), 3u);
    // Rows step down 20 pixels each, so the third swatch lies at 60..70, below the first at
    // 20..30.
    EXPECT_EQ(rects[2].args, (std::vector<int>{5, 60, 15, 70}));
    EXPECT_EQ(rects[2].state.brush.color, 0xFF0000u);
    // Swatches are drawn with a null pen, and the pen selected before Draw is selected again
    // afterwards.
    EXPECT_TRUE(rects[0].state.pen.IsNull());
    const auto texts = dc.Calls(QStringLiteral("DrawText"));
    // There is one title text and one text per row.
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].text, QStringLiteral("Cover"));
    EXPECT_EQ(texts[0].state.font, GetColorScheme()->LegendTitleFont());
    EXPECT_EQ(texts[0].state.textColor, 0xFEFEFEu);
    EXPECT_EQ(texts[0].state.bkMode, TRANSPARENT);
    EXPECT_EQ(texts[3].args[1], 60);
    // Row labels use DT_NOPREFIX alone, so an ampersand in a label is drawn as written.
    EXPECT_EQ(texts[3].flags, unsigned(DT_NOPREFIX));
    EXPECT_EQ(dc.GetPen(), pen);
}

TEST_F(SchemeTest, LegendDrawsNothingWhenHiddenOrUneven)
{
    RecordingDc dc;
    CLegendBox hidden = ThreeRows(false);
    hidden.Draw(&dc, CRect(0, 0, 100, 15), CRect(5, 20, 15, 30), CRect(20, 20, 100, 35));
    // Built with the third entry's flag false, the box records no call at all until Show is
    // called.
    EXPECT_TRUE(dc.Calls().empty());
    hidden.Show();
    hidden.Draw(&dc, CRect(0, 0, 100, 15), CRect(5, 20, 15, 30), CRect(20, 20, 100, 35));
    EXPECT_FALSE(dc.Calls().empty());

    dc.Clear();
    CLegendBox uneven = ThreeRows(true);
    // With one brush fewer than labels, the box draws nothing.
    uneven.Brushes().pop_back();
    uneven.Draw(&dc, CRect(0, 0, 100, 15), CRect(5, 20, 15, 30), CRect(20, 20, 100, 35));
    EXPECT_TRUE(dc.Calls().empty());
}

TEST_F(SchemeTest, LegendPixelsLeaveTheSwatchOnePixelShort)
{
    CLegendBox box;
    box.Set(20, QString(), true);
    box.AddEntry(0x0000FF, 0x0000FF, QString(), true);
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QtDc dc(image);
        box.Draw(&dc, CRect(0, 0, 1, 1), CRect(5, 5, 15, 15), CRect(20, 5, 30, 15));
    }
    // The swatch 5..15 is filled up to pixel 13, and pixel 14 stays white.
    EXPECT_EQ(image.pixel(13, 13), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(14, 14), qRgb(255, 255, 255));
}

} // namespace

#pragma once

#include "platform/draw/DcTypes.h"
#include "platform/draw/FontScale.h"

#include <array>
#include <vector>

// The colours and fonts every view draws with, in a dark and a light look.
class CKardo6Scheme
{
public:
    // Starts in the dark look.
    CKardo6Scheme();

    // Sets every colour for the dark or the light look; nothing when that
    // look is already applied.
    void SetDark(bool dark);
    bool IsDark() const { return m_dark; }

    // Entry i for i = 1..6 (1..7), entry 0 for any other value.
    COLORREF GetPalette7Color(int i) const;
    COLORREF GetPalette8Color(int i) const;
    // Step 0..8 of graded scale 1, 2 or 3, or of the default scale 0 for any
    // other scale; step 0 for a step outside 1..8.
    COLORREF GetScaleColor(int step, int scale) const;

    // Role colours.
    COLORREF dataColor = 0;
    COLORREF markerColor = 0;
    COLORREF textColor = 0;
    COLORREF gridColor = 0;
    COLORREF limitLineColor = 0;
    COLORREF snapshotColor = 0;
    COLORREF accentColor1 = 0;
    COLORREF signalTextColor = 0;
    COLORREF originColor = 0;
    COLORREF legendTextColor = 0;
    COLORREF greyBarColor = 0;
    COLORREF accentColor2 = 0;
    COLORREF maskedOutlineColor = 0;
    COLORREF accentColor3 = 0;
    COLORREF maskedBarColor = 0;
    COLORREF accentColor4 = 0;
    COLORREF accentColor5 = 0;
    COLORREF changedDiameterColor = 0;
    COLORREF statisticsLineColor = 0;
    COLORREF readoutTextColor1 = 0;
    COLORREF readoutTextColor2 = 0;
    COLORREF readoutTextColor3 = 0;
    COLORREF naColor = 0;
    COLORREF whiteColor = 0;
    COLORREF backgroundColor = 0;
    COLORREF cumulativeCurveColor = 0;

    std::array<COLORREF, 7> palette7{};
    std::array<COLORREF, 8> palette8{};
    std::array<std::array<COLORREF, 9>, 4> scales{};

    // The fifteen fonts, in the scheme's order (index 0 is font 1), in their
    // sizes at the default application font.
    std::array<DcFont, 15> fonts;
    // The fonts views draw with, at the user's font size.
    DcFont LabelFont() const { return ScaledFont(fonts[2]); }
    DcFont LegendTitleFont() const { return ScaledFont(fonts[3]); }
    DcFont LegendRowFont() const { return ScaledFont(fonts[4]); }
    DcFont CurveFont() const { return ScaledFont(fonts[12]); }
    DcFont VerticalCurveFont() const { return ScaledFont(fonts[13]); }

private:
    bool m_applied = false;
    bool m_dark = true;
};

// The process-wide scheme, made on first use.
CKardo6Scheme *GetColorScheme();

// The colour tables views fill with (they stand where brush tables were):
// rebuilt as a whole on every change of look.
extern COLORREF SchemeNaBrush;
extern std::vector<COLORREF> SchemePalette7Brushes;
extern std::vector<COLORREF> SchemePalette8Brushes;
extern std::array<std::vector<COLORREF>, 4> SchemeScaleBrushes;

// Ends by refreshing the copies the cover-meter scans keep of the tables
// (RefreshCoverScanBrushes).
void BuildColorSchemeBrushes();
void BuildScaleBrushTables();
void FreeColorSchemeBrushes();
void FreeScaleBrushTables();

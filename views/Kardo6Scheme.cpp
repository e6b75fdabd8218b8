/*
 * Holds the colour and font set the views draw with, and fills global colour tables from it.
 * SetDark switches every role colour and both palettes between a dark and a light column of
 * constant tables. The single scheme lives in a function-local static behind GetColorScheme. The
 * global tables are plain copies taken when BuildColorSchemeBrushes and BuildScaleBrushTables run,
 * so they must be rebuilt after SetDark to follow the new look. The graded scales are the same in
 * both looks.
 */
#include "views/Kardo6Scheme.h"

#include "views/CoverScanBrushes.h"

#include <mutex>

namespace {

// Pairs a role field, named as a pointer to member, with its dark and light value so SetDark can
// assign every role in one loop; a role field without a row here keeps its zero default.
struct RoleColor
{
    COLORREF CKardo6Scheme::*field;
    COLORREF dark;
    COLORREF light;
};

const RoleColor RoleColors[] = {
    {&CKardo6Scheme::dataColor, 0x00FFFF, 0xF0B000},
    {&CKardo6Scheme::markerColor, 0xFFFF00, 0x000000},
    {&CKardo6Scheme::textColor, 0xC8C8C8, 0x000000},
    {&CKardo6Scheme::gridColor, 0x3C3C3C, 0xE1E1E1},
    {&CKardo6Scheme::limitLineColor, 0x0000FF, 0x0000FF},
    {&CKardo6Scheme::snapshotColor, 0xFF5050, 0x000000},
    {&CKardo6Scheme::accentColor1, 0xFF9393, 0xFF9393},
    {&CKardo6Scheme::signalTextColor, 0xA19800, 0xA19800},
    {&CKardo6Scheme::originColor, 0xFEFEFE, 0x4D50C0},
    {&CKardo6Scheme::legendTextColor, 0xFEFEFE, 0x000000},
    {&CKardo6Scheme::greyBarColor, 0x808080, 0x808080},
    {&CKardo6Scheme::accentColor2, 0x808080, 0x756425},
    {&CKardo6Scheme::maskedOutlineColor, 0x808080, 0x1E1E1E},
    {&CKardo6Scheme::accentColor3, 0x505050, 0xE5D9AD},
    {&CKardo6Scheme::maskedBarColor, 0x1E1E1E, 0xFAF8F0},
    {&CKardo6Scheme::accentColor4, 0x141414, 0xFAF8F0},
    {&CKardo6Scheme::accentColor5, 0x505050, 0xFAF8F0},
    {&CKardo6Scheme::changedDiameterColor, 0x0080FF, 0x0033CC},
    {&CKardo6Scheme::statisticsLineColor, 0x0000FF, 0x0000FF},
    {&CKardo6Scheme::readoutTextColor1, 0xA19800, 0xFF3333},
    {&CKardo6Scheme::readoutTextColor2, 0xC8C8C8, 0x000000},
    {&CKardo6Scheme::readoutTextColor3, 0xFF5050, 0x000000},
    {&CKardo6Scheme::naColor, 0xC8C8C8, 0xB4B4B4},
    {&CKardo6Scheme::whiteColor, 0xFFFFFF, 0xFFFFFF},
    {&CKardo6Scheme::backgroundColor, 0x000000, 0xFFFFFF},
    {&CKardo6Scheme::cumulativeCurveColor, 0xFF3333, 0xFF3333},
};

// Column 0 belongs to the dark look and column 1 to the light look; SetDark picks the column once
// and reads every row from it.
constexpr COLORREF Palette7[7][2] = {
    {0x0000FF, 0x0000FF}, {0x5AFAA0, 0x5AFAA0}, {0x28BE28, 0x28BE28}, {0x46641E, 0xFFD629},
    {0x8C6E00, 0xFF7619}, {0x8C1400, 0xD87EB1}, {0x6E6E6E, 0x7D35A1},
};

constexpr COLORREF Palette8[8][2] = {
    {0x1E5AFF, 0x1E5AFF}, {0x32A0E1, 0x69BBFF}, {0x5AFAA0, 0x5AFAA0}, {0x28BE28, 0x28BE28},
    {0x46641E, 0xFFD629}, {0x8C6E00, 0xFF7619}, {0x8C1400, 0xD87EB1}, {0x6E6E6E, 0x7D35A1},
};

// Four scales of nine steps each; scale 0 is the default that GetScaleColor falls back to, and
// SetDark copies all four unchanged for either look.
constexpr std::array<std::array<COLORREF, 9>, 4> Scales = {{
    {0xF7726F, 0xFF9933, 0xDCE105, 0x5FD75F, 0x0EF2BC, 0x09ECF7, 0x009EFF, 0x0000FF, 0xFF00FF},
    {0xF4F41F, 0xF4D61F, 0xF4BB1F, 0xF4A11F, 0xF4871F, 0xF46D1F, 0xF4531F, 0xF4391F, 0xF41F1F},
    {0xE5E5E5, 0xCCCCCC, 0xB2B2B2, 0xA5A5A5, 0x919191, 0x787878, 0x666666, 0x4C4C4C, 0x333333},
    {0xAAAAAA, 0x939393, 0x646464, 0x67FDFF, 0x2EC3FF, 0x2E68F8, 0x0650FF, 0x0000FF, 0x060696},
}};

// The pixel size is stored negated in height, and escapement is passed through as given, 900 for
// the two rotated fonts.
DcFont Arial(int pixels, int weight, int escapement = 0)
{
    DcFont f;
    f.face = QStringLiteral("Arial");
    f.height = -pixels;
    f.weight = weight;
    f.escapement = escapement;
    return f;
}

} // namespace

// The fonts fill the array in this order, so LabelFont reads the third entry and VerticalCurveFont
// reads index 13, the second font with escapement 900.
CKardo6Scheme::CKardo6Scheme()
    : fonts{Arial(24, 400), Arial(24, 400, 900), Arial(12, 400), Arial(13, 700),      Arial(13, 700),
            Arial(18, 400), Arial(38, 400),      Arial(27, 400), Arial(24, 400),      Arial(20, 600),
            Arial(22, 400), Arial(18, 400),      Arial(16, 700), Arial(16, 700, 900), Arial(20, 400)}
{
    SetDark(true);
}

void CKardo6Scheme::SetDark(bool dark)
{
    // m_applied is false until the first call, so the constructor's call runs even though m_dark
    // already starts true; later calls for the current look change nothing.
    if (m_applied && m_dark == dark) {
        return;
    }
    m_dark = dark;
    m_applied = true;
    const int column = dark ? 0 : 1;
    for (const RoleColor &role : RoleColors) {
        this->*role.field = dark ? role.dark : role.light;
    }
    for (std::size_t i = 0; i < palette7.size(); ++i) {
        palette7[i] = Palette7[i][column];
    }
    for (std::size_t i = 0; i < palette8.size(); ++i) {
        palette8[i] = Palette8[i][column];
    }
    scales = Scales;
}

COLORREF CKardo6Scheme::GetPalette7Color(int i) const
{
    // Indices out of range fall back to entry 0 instead of reading past the array: both 7 and -1
    // return palette7[0].
    return palette7[i >= 1 && i <= 6 ? static_cast<std::size_t>(i) : 0];
}

COLORREF CKardo6Scheme::GetPalette8Color(int i) const
{
    return palette8[i >= 1 && i <= 7 ? static_cast<std::size_t>(i) : 0];
}

COLORREF CKardo6Scheme::GetScaleColor(int step, int scale) const
{
    const std::size_t s = scale >= 1 && scale <= 3 ? static_cast<std::size_t>(scale) : 0;
    // Each index falls back on its own: GetScaleColor(9, 4) returns scales[0][0], while
    // GetScaleColor(3, 2) returns scales[2][3].
    return scales[s][step >= 1 && step <= 8 ? static_cast<std::size_t>(step) : 0];
}

CKardo6Scheme *GetColorScheme()
{
    // A function-local static: constructed once, even when threads race.
    static CKardo6Scheme scheme;
    return &scheme;
}

// Copies of the scheme colours, read by the views; they keep the old look after SetDark until the
// Build functions run again.
COLORREF SchemeNaBrush = 0;
std::vector<COLORREF> SchemePalette7Brushes;
std::vector<COLORREF> SchemePalette8Brushes;
std::array<std::vector<COLORREF>, 4> SchemeScaleBrushes;

void FreeColorSchemeBrushes()
{
    SchemeNaBrush = 0;
    SchemePalette7Brushes.clear();
    SchemePalette8Brushes.clear();
}

void BuildColorSchemeBrushes()
{
    // Clearing first makes a repeated build replace the entries instead of appending to them;
    // index 0 maps to entry 0 in either case, so each vector ends up equal to its palette.
    FreeColorSchemeBrushes();
    const CKardo6Scheme *scheme = GetColorScheme();
    SchemeNaBrush = scheme->naColor;
    for (int i = 0; i < 7; ++i) {
        SchemePalette7Brushes.push_back(scheme->GetPalette7Color(i));
    }
    for (int i = 0; i < 8; ++i) {
        SchemePalette8Brushes.push_back(scheme->GetPalette8Color(i));
    }
    RefreshCoverScanBrushes();
}

void FreeScaleBrushTables()
{
    for (auto &table : SchemeScaleBrushes) {
        table.clear();
    }
}

void BuildScaleBrushTables()
{
    // Every step goes through GetScaleColor, so SchemeScaleBrushes[s][k] ends up equal to
    // scales[s][k] for every s and k.
    FreeScaleBrushTables();
    const CKardo6Scheme *scheme = GetColorScheme();
    for (int scale = 0; scale < 4; ++scale) {
        for (int step = 0; step < 9; ++step) {
            SchemeScaleBrushes[static_cast<std::size_t>(scale)].push_back(scheme->GetScaleColor(step, scale));
        }
    }
}

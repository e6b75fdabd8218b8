/*
 * Implements the shared behaviour of grid cells: finding the default cell, merge focus, copying,
 * drawing and measuring through a Dc. Draw saves the Dc, then paints background, border, image,
 * sort arrow and text in that order, so later steps paint over earlier ones. StepColours takes
 * fixed cells' colours from the default cell and inverts text for selection on screen but not in
 * print. DrawText uses FittedText, whose result is cached for one width. PrintCell is a separate
 * path that draws the whole text with the Dc's own DrawText.
 */
#include "grid/GridCellBase.h"

#include "grid/GridCtrl.h"
#include "grid/GridDefaultCell.h"
#include "grid/ImageList.h"
#include "platform/draw/Dc.h"

#include <QStringList>

#include <algorithm>

CGridDefaultCell *CGridCellBase::GetDefaultCell() const
{
    GridCtrl *grid = GetGrid();
    if (grid == nullptr) {
        return nullptr;
    }
    return grid->GetDefaultCell(IsFixedRow(), IsFixedCol());
}

// A merged cell counts as focused when any cell of its column range in this row is. For example, a
// merge of columns 2 to 4 is focused when cell (row, 3) is. Without a grid it uses only its own
// flag.
bool CGridCellBase::IsFocusedInMerge(int row) const
{
    GridCtrl *grid = GetGrid();
    if (IsMerged() && grid != nullptr) {
        for (int c = m_mergeFirst; c <= m_mergeLast; ++c) {
            const CGridCellBase *cell = grid->GetCell(row, c);
            if (cell != nullptr && cell->IsFocused()) {
                return true;
            }
        }
        return false;
    }
    return IsFocused();
}

// The fitted-text and text-height caches are reset rather than copied, because they depend on the
// Dc and width this cell was last drawn with.
void CGridCellBase::CopyFrom(const CGridCellBase &other)
{
    if (&other == this) {
        return;
    }
    SetGrid(other.GetGrid());
    SetText(other.GetText());
    SetImage(other.GetImage());
    SetData(other.GetData());
    SetState(other.GetState());
    SetFormat(other.GetFormat());
    SetTextClr(other.GetTextClr());
    SetBackClr(other.GetBackClr());
    // A cell with no font of its own is copied as such, so the copy keeps following its default
    // cell's font.
    if (other.IsDefaultFont()) {
        SetFont(nullptr);
    } else {
        const auto font = other.GetFont();
        SetFont(font ? &*font : nullptr);
    }
    SetMargin(other.GetMargin());
    m_mergeFirst = other.m_mergeFirst;
    m_mergeLast = other.m_mergeLast;
    m_rightImage = other.m_rightImage;
    m_shownLength = -1;
    m_measuredWidth = -1;
    m_textHeight = -1;
}

void CGridCellBase::ResetBase()
{
    m_state = 0;
    m_shownLength = -1;
    m_ellipsis = 3;
    m_measuredWidth = -1;
    m_textHeight = -1;
    m_mergeFirst = -1;
    m_mergeLast = -1;
    m_rightImage = 0;
}

void CGridCellBase::Reset()
{
    ResetBase();
}

const CImageList *CGridCellBase::GridImageList() const
{
    GridCtrl *grid = GetGrid();
    return grid != nullptr ? grid->GetImageList() : nullptr;
}

COLORREF CGridCellBase::GetEffectiveTextClr() const
{
    GridCtrl *grid = GetGrid();
    if (grid == nullptr) {
        return 0xFFFFFF;
    }
    return grid->GetAlternateColors() ? GetSelTextClr() : GetTextClr();
}

COLORREF CGridCellBase::GetEffectiveBackClr() const
{
    GridCtrl *grid = GetGrid();
    if (grid == nullptr) {
        return 0xFFFFFF;
    }
    return grid->GetAlternateColors() ? GetSelBackClr() : GetBackClr();
}

// The text is inverted here for a selected cell off print; callers invert the back colour
// themselves. For fixed cells both colours come from the default cell. Otherwise the back colour
// is the effective one only when printerBack is set.
bool CGridCellBase::StepColours(bool print, bool printerBack, COLORREF *back, COLORREF *text) const
{
    const CGridDefaultCell *def = GetDefaultCell();
    if (def == nullptr) {
        return false;
    }
    if (back != nullptr) {
        if (IsFixed()) {
            *back = def->GetBackClr();
        } else if (printerBack) {
            *back = GetEffectiveBackClr();
        } else {
            *back = GetBackClr();
        }
    }
    if (text != nullptr) {
        *text = IsFixed() ? def->GetTextClr() : GetTextClr();
        if (IsSelected() && !print) {
            *text = Invert(*text);
        }
    }
    return true;
}

void CGridCellBase::Draw3dEdges(Dc *dc, const CRect &r) const
{
    dc->SelectPen(DcPen{PS_SOLID, 1, RGB(255, 255, 255)});
    dc->MoveTo(r.right, r.top);
    dc->LineTo(r.left, r.top);
    dc->LineTo(r.left, r.bottom);
    dc->SelectPen(DcPen{PS_SOLID, 1, RGB(105, 105, 105)});
    dc->MoveTo(r.right, r.top);
    dc->LineTo(r.right, r.bottom);
    dc->LineTo(r.left, r.bottom);
}

// The erase flag is ignored and the background is always filled. A rectangle less than one pixel
// wide or high draws nothing and returns false.
bool CGridCellBase::Draw(Dc *dc, int row, int col, CRect rect, bool /*erase*/, bool print)
{
    if (GetGrid() == nullptr || dc == nullptr || rect.Width() < 1 || rect.Height() < 1) {
        return false;
    }
    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    DrawBackground(dc, row, col, rect, print);
    DrawBorder(dc, row, col, rect, print);
    DrawImage(dc, row, col, rect, print);
    DrawSortArrow(dc, row, col, rect, print);
    DrawText(dc, row, col, rect, print);
    dc->RestoreDC(saved);
    return true;
}

// The Dc's printing state, not the print flag, decides whether the effective back colour is used;
// the print flag only stops selection inversion.
bool CGridCellBase::DrawBackground(Dc *dc, int, int, CRect rect, bool print)
{
    COLORREF back = 0;
    if (!StepColours(print, dc->IsPrinting(), &back, nullptr)) {
        return false;
    }
    if (IsSelected() && !print && GetInvertOnSelect()) {
        back = Invert(back);
    }
    dc->FillSolidRect(rect, back);
    if (IsFixed() && GetGrid()->GetGridLines()) {
        Draw3dEdges(dc, rect);
    }
    return true;
}

// On screen only, and only if the grid frames the focus cell, this draws a one-pixel frame inside
// the rectangle in the text colour. It does so when the cell, or any cell of its merge, is focused
// or drop-highlighted. Without grid lines the rectangle first grows a pixel right and down.
bool CGridCellBase::DrawBorder(Dc *dc, int row, int, CRect rect, bool print)
{
    if (!GetDrawBorder()) {
        return true;
    }
    COLORREF text = 0;
    if (!StepColours(print, false, nullptr, &text)) {
        return false;
    }
    GridCtrl *grid = GetGrid();
    if (!grid->GetGridLines()) {
        rect.right += 1;
        rect.bottom += 1;
    }
    if (!(IsFocusedInMerge(row) || IsDropHighlighted()) || print || !grid->GetFrameFocusCell()) {
        return true;
    }
    dc->FillSolidRect(CRect(rect.left, rect.top, rect.right, rect.top + 1), text);
    dc->FillSolidRect(CRect(rect.left, rect.bottom - 1, rect.right, rect.bottom), text);
    dc->FillSolidRect(CRect(rect.left, rect.top, rect.left + 1, rect.bottom), text);
    dc->FillSolidRect(CRect(rect.right - 1, rect.top, rect.right, rect.bottom), text);
    return true;
}

void CGridCellBase::DrawListImage(Dc *dc, const QImage &image, int x, int y, ImageStyle style, COLORREF back)
{
    if (style == ImageStyle::Normal) {
        dc->DrawImage(x, y, image);
        return;
    }
    // Blends mix the picture with the selection colour; the mask style
    // shows its shape in the back colour.
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb highlight = qRgb(0, 120, 215);
    const int percent = style == ImageStyle::Blend25 ? 25 : 50;
    for (int j = 0; j < out.height(); ++j) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(j));
        for (int i = 0; i < out.width(); ++i) {
            const QRgb p = line[i];
            // Every pixel with any alpha takes the back colour and keeps its alpha; fully
            // transparent pixels stay as they are.
            if (style == ImageStyle::Mask) {
                line[i] = qAlpha(p) > 0 ? qRgba(static_cast<int>(GetRValue(back)), static_cast<int>(GetGValue(back)),
                                                static_cast<int>(GetBValue(back)), qAlpha(p))
                                        : p;
            } else {
                // Each channel moves percent of the way toward the highlight. At 25 percent, red
                // 200 becomes (200*75 + 0*25)/100 = 150 and green 0 becomes (0*75 + 120*25)/100 =
                // 30. Alpha is kept.
                auto mix = [percent](int a, int b) { return (a * (100 - percent) + b * percent) / 100; };
                line[i] = qRgba(mix(qRed(p), qRed(highlight)), mix(qGreen(p), qGreen(highlight)),
                                mix(qBlue(p), qBlue(highlight)), qAlpha(p));
            }
        }
    }
    dc->DrawImage(x, y, out);
}

bool CGridCellBase::DrawImage(Dc *dc, int, int, CRect rect, bool print)
{
    COLORREF back = 0;
    COLORREF text = 0;
    if (!StepColours(print, false, &back, &text)) {
        return false;
    }
    if (IsSelected() && !print) {
        back = Invert(back);
    }
    rect.left += GetMargin();
    rect.right -= GetMargin();
    const CImageList *list = GridImageList();
    const QImage *image = list != nullptr ? list->Get(GetImage()) : nullptr;
    if (image == nullptr) {
        return true;
    }
    // The image is centred vertically but never starts above the top. A 16-pixel image in a
    // 20-pixel cell starts (20-16)/2 = 2 pixels down; a taller one starts at the top.
    const int y = rect.top + std::max((rect.Height() - image->height()) / 2, 0);
    ImageStyle style = ImageStyle::Normal;
    if (print) {
        style = ImageStyle::Blend25;
    } else if (IsSelected()) {
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(text);
        dc->SetBkColor(back);
        style = ImageStyle::Mask;
    }
    DrawListImage(dc, *image, rect.left, y, style, back);
    return true;
}

bool CGridCellBase::DrawSortArrow(Dc *dc, int row, int col, CRect rect, bool)
{
    GridCtrl *grid = GetGrid();
    // Only row 0 in the grid's sort column gets the arrow: a filled triangle 8 pixels wide in the
    // top 5 pixels, pointing up for ascending and down for descending.
    if (row != 0 || grid == nullptr || col != grid->GetSortColumn()) {
        return true;
    }
    const int x = (rect.left + rect.right) / 2;
    dc->SelectPen(DcPen{PS_SOLID, 1, 0});
    dc->SelectBrush(DcBrush{0xFF0000, false});
    QPoint points[3];
    if (grid->GetSortAscending()) {
        points[0] = QPoint(x - 4, rect.top + 5);
        points[1] = QPoint(x + 4, rect.top + 5);
        points[2] = QPoint(x, rect.top + 1);
    } else {
        points[0] = QPoint(x - 4, rect.top + 1);
        points[1] = QPoint(x + 4, rect.top + 1);
        points[2] = QPoint(x, rect.top + 5);
    }
    dc->Polygon(points, 3);
    return true;
}

// The result is reused while the width is unchanged, so callers must call ForgetTextCache when the
// text or font changes. Example: width 50, "..." 12 px wide, text "abcdef" at 10 px per character.
// The full 60 px does not fit, so the search tries "abcd" (40+12=52, too wide), then "abc"
// (30+12=42), giving "abc...".
QString CGridCellBase::FittedText(Dc *dc, int width)
{
    const QString text = GetText();
    if (m_measuredWidth != width || m_shownLength == -1) {
        m_measuredWidth = width;
        m_shownLength = static_cast<int>(text.size());
        if (dc->GetTextExtent(text).width() >= width) {
            if (width < dc->GetTextExtent(QStringLiteral(".")).width()) {
                m_shownLength = 0;
                m_ellipsis = 0;
            } else if (width < dc->GetTextExtent(QStringLiteral("..")).width()) {
                m_shownLength = 0;
                m_ellipsis = 1;
            } else {
                const int dots = dc->GetTextExtent(QStringLiteral("...")).width();
                if (width < dots) {
                    m_shownLength = 0;
                    m_ellipsis = 2;
                } else {
                    m_ellipsis = 3;
                    // One character with room for "..." stays whole: the
                    // search starts two characters short of the end.
                    for (int n = static_cast<int>(text.size()) - 2; n >= 0; --n) {
                        if (dc->GetTextExtent(text.left(n)).width() + dots <= width) {
                            m_shownLength = n;
                            break;
                        }
                    }
                }
            }
        }
    }
    if (m_shownLength < text.size()) {
        static const QString kDots[] = {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("...")};
        return text.left(m_shownLength) + kDots[std::clamp(m_ellipsis, 0, 3)];
    }
    return text;
}

// Measures the same width DrawText fits into (margins, image space, one extra pixel) with the
// cell's font, but compares the full text and leaves the cache alone.
bool CGridCellBase::IsTextCutOff(Dc *dc, CRect rect) const
{
    const QString text = GetText();
    if (text.isEmpty()) {
        return false;
    }
    const int saved = dc->SaveDC();
    if (const auto font = GetFontObject()) {
        dc->SelectFont(*font);
    }
    rect.left += GetMargin();
    rect.right -= GetMargin();
    GetTextRect(&rect);
    rect.right += 1;
    const bool cut = dc->GetTextExtent(text).width() >= rect.Width();
    dc->RestoreDC(saved);
    return cut;
}

// Fixed cells need the default cell for their text colour and return false without it. On screen,
// a font differing from the Dc's current one drops the fitted-text cache. The height of "a" used
// for vertical centring is measured once and kept until ForgetTextHeight.
bool CGridCellBase::DrawText(Dc *dc, int, int, CRect rect, bool print)
{
    dc->SetBkMode(TRANSPARENT);
    COLORREF text = 0;
    const CGridDefaultCell *def = GetDefaultCell();
    if (IsFixed()) {
        if (def == nullptr) {
            return false;
        }
        text = def->GetTextClr();
    } else {
        text = GetTextClr();
    }
    if (IsSelected() && !print && GetInvertOnSelect()) {
        text = Invert(text);
    }
    dc->SetTextColor(text);
    if (!dc->IsPrinting()) {
        if (const auto font = GetFontObject()) {
            if (!(dc->GetFont() == *font)) {
                ForgetTextCache();
            }
            dc->SelectFont(*font);
        }
    }
    rect.left += GetMargin();
    rect.right -= GetMargin();
    GetTextRect(&rect);
    rect.right += 1;
    rect.bottom += 1;
    const QString shown = FittedText(dc, rect.Width());
    if (m_textHeight == -1) {
        m_textHeight = dc->GetTextExtent(QStringLiteral("a")).height();
    }
    const int y = (rect.top + rect.bottom) / 2 - m_textHeight / 2;
    const unsigned format = GetFormat();
    int x = rect.left;
    // DT_RIGHT or DT_CENTER in the format set both the Dc alignment and the anchor x; otherwise
    // text starts at the left edge.
    if ((format & DT_RIGHT) != 0) {
        dc->SetTextAlign(TA_RIGHT);
        x = rect.right;
    } else if ((format & DT_CENTER) != 0) {
        dc->SetTextAlign(TA_CENTER);
        x = (rect.left + rect.right) / 2;
    } else {
        dc->SetTextAlign(TA_LEFT);
    }
    // A right image (index above 0) is drawn on screen only, against the right edge over the text
    // area. It is masked in the inverted back colour when the cell is selected.
    if (m_rightImage > 0 && !print) {
        const CImageList *list = GridImageList();
        if (const QImage *image = list != nullptr ? list->Get(m_rightImage) : nullptr) {
            COLORREF back = IsFixed() && def != nullptr ? def->GetBackClr() : GetBackClr();
            if (IsSelected()) {
                back = Invert(back);
            }
            const int iy = rect.top + std::max((rect.Height() - image->height()) / 2, 0);
            DrawListImage(dc, *image, rect.right - image->width(), iy,
                          IsSelected() ? ImageStyle::Mask : ImageStyle::Normal, back);
        }
    }
    dc->TextOut(x, y - 1, shown);
    return true;
}

// The left edge moves past the image by the image-list width plus margin plus one, but only when
// the index resolves to an image.
bool CGridCellBase::GetTextRect(CRect *rect) const
{
    const CImageList *list = GridImageList();
    if (GetImage() >= 0 && list != nullptr && list->Get(GetImage()) != nullptr) {
        rect->left += list->ImageSize().width() + GetMargin() + 1;
    }
    return true;
}

QSize CGridCellBase::GetTextExtent(const QString &text, Dc *dc) const
{
    const CGridDefaultCell *def = GetDefaultCell();
    // Empty text, or neither a Dc nor a grid, gives the default cell's size. Word-wrapped text
    // gets a rectangle one pixel wider than its widest line, for example 71 for lines of 40 and 70
    // pixels, and DrawText fills in the height. A font turned 90 degrees swaps the axes: 64x18
    // with margin 2 becomes 18x72.
    if (text.isEmpty() || (dc == nullptr && GetGrid() == nullptr)) {
        return def != nullptr ? QSize(def->GetWidth(), def->GetHeight()) : QSize();
    }
    if (dc == nullptr) {
        dc = &GetGrid()->MeasureDc();
    }
    const int saved = dc->SaveDC();
    if (const auto font = GetFontObject()) {
        dc->SelectFont(*font);
    }
    const unsigned format = GetFormat();
    QSize size;
    if ((format & DT_WORDBREAK) != 0 && (format & DT_SINGLELINE) == 0) {
        int widest = 0;
        for (const QString &line : text.split(QLatin1Char('\n'))) {
            widest = std::max(widest, dc->GetTextExtent(line).width());
        }
        CRect r(0, 0, widest + 1, 0);
        dc->DrawText(text, &r, format | DT_CALCRECT);
        size = QSize(r.Width(), r.Height());
    } else {
        size = dc->GetTextExtent(text);
    }
    const int margin = GetMargin();
    size += QSize(2 * margin, 2 * margin);
    const auto font = GetFont();
    if (font && (font->escapement == 900 || font->escapement == -900)) {
        size = QSize(size.height(), size.width() + 4 * margin);
    }
    dc->RestoreDC(saved);
    return size;
}

// Example: text 50x18, margin 2, image 16x16. Width is 50+16+2+1 = 69 and height is max(18, 20)+1
// = 21. A fixed cell adds one more each way, giving 70x22.
QSize CGridCellBase::GetCellExtent(Dc *dc) const
{
    QSize size = GetTextExtent(GetText(), dc);
    const CImageList *list = GridImageList();
    if (GetImage() >= 0 && list != nullptr && list->Get(GetImage()) != nullptr) {
        const int margin = GetMargin();
        int iw = list->ImageSize().width();
        if (size.width() > 2 * margin) {
            iw += margin;
        }
        const int ih = list->ImageSize().height() + 2 * margin;
        size.setWidth(size.width() + iw + 1);
        size.setHeight(std::max(size.height(), ih) + 1);
    }
    if (IsFixed()) {
        size += QSize(1, 1);
    }
    return size;
}

// With shaded print-out, a fixed cell whose effective back colour is white takes the default
// cell's effective back and text colours, and white backs are left unfilled. Without shading the
// text colour is 0, black. Grid-line edges shrink the rectangle by a pixel per side, and an image
// pushes the text right by its width plus a margin.
bool CGridCellBase::PrintCell(Dc *dc, int row, int col, CRect rect)
{
    GridCtrl *grid = GetGrid();
    if (grid == nullptr || dc == nullptr || rect.IsRectEmpty()) {
        return false;
    }
    const int saved = dc->SaveDC();
    dc->SetBkMode(TRANSPARENT);
    COLORREF text = 0;
    if (grid->GetShadedPrintOut()) {
        const CGridDefaultCell *def = GetDefaultCell();
        if (def == nullptr) {
            dc->RestoreDC(saved);
            return false;
        }
        const bool plainFixed = IsFixed() && GetEffectiveBackClr() == 0xFFFFFF;
        const COLORREF back = plainFixed ? def->GetEffectiveBackClr() : GetEffectiveBackClr();
        text = plainFixed ? def->GetTextClr() : GetEffectiveTextClr();
        if (back != 0xFFFFFF) {
            dc->FillSolidRect(CRect(rect.left, rect.top, rect.right + 1, rect.bottom + 1), back);
        }
    }
    dc->SetTextColor(text);
    if (IsFixed() && grid->GetGridLines()) {
        Draw3dEdges(dc, rect);
        rect = CRect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
    }
    rect.left += GetMargin();
    rect.right -= GetMargin();
    const CImageList *list = GridImageList();
    if (const QImage *image = list != nullptr ? list->Get(GetImage()) : nullptr) {
        const int y = rect.top + std::max((rect.Height() - image->height()) / 2, 0);
        dc->DrawImage(rect.left, y, *image);
        rect.left += GetMargin() + image->width();
    }
    if (const auto font = GetFontObject()) {
        dc->SelectFont(*font);
    }
    CRect r = rect;
    dc->DrawText(GetText(), &r, GetFormat() | DT_NOPREFIX);
    DrawSortArrow(dc, row, col, rect, false);
    dc->RestoreDC(saved);
    return true;
}

/*
 * Implements the plain text cell, which holds its own values, with -1 or an empty optional meaning
 * "not set". For format, font and margin it falls back to the grid's default cell. Editing is
 * handed to the grid, and m_editing blocks a second start until OnEndEdit clears it. Hot
 * rectangles live in three parallel vectors (rectangle, title, text) that are always grown and
 * cleared together.
 */
#include "grid/GridCell.h"

#include "grid/GridCtrl.h"
#include "grid/GridDefaultCell.h"

CGridCell::CGridCell()
{
    CGridCell::Reset();
}

// The -1 format and margin and the empty font make the getters below fall back to the default
// cell; the tip text and hot rectangles are not touched here.
void CGridCell::Reset()
{
    ResetBase();
    m_text.clear();
    m_tipSuffix = QChar();
    m_image = -1;
    m_data = 0;
    m_grid = nullptr;
    m_editing = false;
    m_format = -1;
    m_backColour = 0xFFFFFF;
    m_textColour = 0;
    m_altBackColour = 0xFFFFFF;
    m_altTextColour = 0;
    m_margin = -1;
    m_invertOnSelect = true;
    m_drawFocusFrame = true;
    m_font.reset();
}

QString CGridCell::GetTipText() const
{
    if (!m_tipText.isEmpty()) {
        return m_tipText;
    }
    if (m_tipSuffix.isNull()) {
        return GetText();
    }
    return GetText() + m_tipSuffix;
}

void CGridCell::SetText(const QString &text)
{
    m_text = text;
    ForgetTextCache();
}

// Any font change alters the measured text height and fitted width, so both caches are dropped.
void CGridCell::SetFont(const DcFont *font)
{
    if (font != nullptr) {
        m_font = *font;
    } else {
        m_font.reset();
    }
    ForgetTextHeight();
    ForgetTextCache();
}

unsigned CGridCell::GetFormat() const
{
    // -1 means unset. The default cell is consulted only when it is another object, so a default
    // cell with no format of its own does not ask itself again.
    if (m_format != -1) {
        return static_cast<unsigned>(m_format);
    }
    const CGridDefaultCell *def = GetDefaultCell();
    return def != nullptr && def != this ? def->GetFormat() : 0u;
}

std::optional<DcFont> CGridCell::GetFont() const
{
    if (m_font) {
        return m_font;
    }
    const CGridDefaultCell *def = GetDefaultCell();
    return def != nullptr && def != this ? def->GetFont() : std::nullopt;
}

int CGridCell::GetMargin() const
{
    if (m_margin != -1) {
        return m_margin;
    }
    const CGridDefaultCell *def = GetDefaultCell();
    return def != nullptr && def != this ? def->GetMargin() : 0;
}

// Only the first call starts an in-place edit through the grid; a repeat call while editing
// reports success without starting another.
bool CGridCell::Edit(int row, int col, const CRect &, QPoint, unsigned, QChar ch)
{
    if (m_grid == nullptr) {
        return false;
    }
    if (m_editing) {
        return true;
    }
    m_editing = true;
    return m_grid->StartInPlaceEdit(row, col, ch);
}

void CGridCell::EndEdit()
{
    if (m_editing && m_grid != nullptr) {
        m_grid->EndEditing();
    }
}

bool CGridCell::GetHotRect(int x, int y, CRect *rect, QString *title, QString *text) const
{
    auto answer = [&](std::size_t i, const CRect &r) {
        if (rect != nullptr) {
            *rect = r;
        }
        if (title != nullptr) {
            *title = m_hotTitles[i];
        }
        if (text != nullptr) {
            *text = m_hotTexts[i];
        }
        return true;
    };
    if (m_hotRects.size() == 1 && m_hotRects[0].IsRectEmpty()) {
        // One empty rectangle stands for the whole cell.
        const int width = m_grid != nullptr ? m_grid->GetMergedWidth(m_row, m_column) : 0;
        const int height = m_grid != nullptr ? m_grid->GetRowHeight(m_row) : -1;
        return answer(0, CRect(0, 0, width, height));
    }
    for (std::size_t i = 0; i < m_hotRects.size(); ++i) {
        if (m_hotRects[i].PtInRect(x, y)) {
            return answer(i, m_hotRects[i]);
        }
    }
    return false;
}

bool CGridCell::SetHotRect(const CRect *rect, const QString &title, const QString &text)
{
    // A null rectangle is stored as an empty one, which, when it is the only entry, stands for the
    // whole cell in GetHotRect.
    m_hotRects.push_back(rect != nullptr ? *rect : CRect());
    m_hotTitles.push_back(title);
    m_hotTexts.push_back(text);
    return true;
}

bool CGridCell::ClearHotRects()
{
    m_hotRects.clear();
    m_hotTitles.clear();
    m_hotTexts.clear();
    return true;
}

/*
 * Declares the plain text cell, which stores every property the base class leaves abstract. Most
 * setters just store the value; SetText and SetFont also drop the fitted-text caches. Format, font
 * and margin have an unset state (-1 or an empty optional) so their getters can fall back to the
 * grid's default cell. The colours always carry a value of their own.
 */
#pragma once

#include "grid/GridCellBase.h"

#include <vector>

// The plain text cell; the program's own cells derive from it.
class CGridCell : public CGridCellBase
{
public:
    CGridCell();

    void SetText(const QString &text) override;
    void SetTipText(const QString &text) override { m_tipText = text; }
    void SetImage(int index) override { m_image = index; }
    void SetData(long long value) override { m_data = value; }
    // Stored as int so that -1 can mark the format as unset.
    void SetFormat(unsigned format) override { m_format = static_cast<int>(format); }
    void SetTextClr(COLORREF colour) override { m_textColour = colour; }
    void SetBackClr(COLORREF colour) override { m_backColour = colour; }
    // The Sel colours are an alternate pair: the base's GetEffective*Clr picks them when the grid
    // has alternate colours on, not when the cell is selected.
    void SetSelTextClr(COLORREF colour) override { m_altTextColour = colour; }
    void SetSelBackClr(COLORREF colour) override { m_altBackColour = colour; }
    void SetFont(const DcFont *font) override;
    void SetMargin(int pixels) override { m_margin = pixels; }
    void SetGrid(GridCtrl *grid) override { m_grid = grid; }
    void SetCoords(int row, int column) override
    {
        m_row = row;
        m_column = column;
    }
    void SetInvertOnSelect(bool on) override { m_invertOnSelect = on; }
    void SetDrawBorder(bool on) override { m_drawFocusFrame = on; }

    QString GetText() const override { return m_text; }
    QString GetTipText() const override;
    // Without a tip text of its own the tip is the cell's text followed by
    // `suffix` (a null character: the text alone), whatever the text
    // becomes; a list of thousands of rows then keeps no second copy.
    void SetTipTextSuffix(QChar suffix) { m_tipSuffix = suffix; }
    int GetImage() const override { return m_image; }
    long long GetData() const override { return m_data; }
    unsigned GetFormat() const override;
    COLORREF GetTextClr() const override { return m_textColour; }
    COLORREF GetBackClr() const override { return m_backColour; }
    COLORREF GetSelTextClr() const override { return m_altTextColour; }
    COLORREF GetSelBackClr() const override { return m_altBackColour; }
    std::optional<DcFont> GetFont() const override;
    GridCtrl *GetGrid() const override { return m_grid; }
    int GetMargin() const override;
    bool GetInvertOnSelect() const override { return m_invertOnSelect; }
    bool GetDrawBorder() const override { return m_drawFocusFrame; }
    // True while this cell has no font of its own, even when GetFont returns the default cell's
    // font.
    bool IsDefaultFont() const override { return !m_font.has_value(); }
    bool IsEditing() const override { return m_editing; }
    int Row() const { return m_row; }
    int Column() const { return m_column; }

    void Reset() override;
    bool Edit(int row, int col, const CRect &rect, QPoint point, unsigned id, QChar ch) override;
    void EndEdit() override;
    // Clearing the flag lets Edit start another in-place edit.
    void OnEndEdit() override { m_editing = false; }

    bool GetHotRect(int x, int y, CRect *rect, QString *title, QString *text) const override;
    bool SetHotRect(const CRect *rect, const QString &title, const QString &text) override;
    bool ClearHotRects() override;
    int HotRectCount() const { return static_cast<int>(m_hotRects.size()); }

private:
    QString m_text;
    QString m_tipText;
    QChar m_tipSuffix;
    // m_hotRects, m_hotTexts and m_hotTitles are parallel: entry i of each describes the same hot
    // rectangle.
    std::vector<CRect> m_hotRects;
    std::vector<QString> m_hotTexts;
    std::vector<QString> m_hotTitles;
    long long m_data = 0;
    int m_image = -1;
    int m_format = -1;
    COLORREF m_textColour = 0;
    COLORREF m_backColour = 0xFFFFFF;
    COLORREF m_altTextColour = 0;
    COLORREF m_altBackColour = 0xFFFFFF;
    std::optional<DcFont> m_font;
    int m_margin = -1;
    // Set by Edit; cleared only by OnEndEdit or Reset.
    bool m_editing = false;
    GridCtrl *m_grid = nullptr;
    bool m_invertOnSelect = true;
    bool m_drawFocusFrame = true;
    // Set by SetCoords; GetHotRect uses them to ask the grid for the merged width and the row
    // height.
    int m_column = 0;
    int m_row = 0;
};

#pragma once

#include "grid/GridCell.h"

// The look a grid gives cells that have none of their own: one for
// ordinary cells, fixed columns, fixed rows, and both.
class CGridDefaultCell : public CGridCell
{
public:
    CGridDefaultCell();

    void SetData(long long) override {}
    void SetState(unsigned) override {}
    void SetCoords(int, int) override {}
    // A default cell never reports itself writable.
    unsigned GetState() const override { return CGridCellBase::GetState() | GVIS_READONLY; }
    // Measures the margin and the cell size in the new font.
    void SetFont(const DcFont *font) override;
    std::optional<DcFont> GetFont() const override { return m_ownFont; }

    unsigned GetStyle() const { return m_style; }
    void SetStyle(unsigned style) { m_style = style; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    void SetWidth(int pixels) { m_width = pixels; }
    void SetHeight(int pixels) { m_height = pixels; }

    // The font message boxes use, in the user's size.
    static DcFont MessageFont();

private:
    int m_width = 30;
    int m_height = 10;
    DcFont m_ownFont;
    unsigned m_style = 0;
};

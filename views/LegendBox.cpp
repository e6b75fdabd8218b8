/*
 * Keeps a titled list of legend rows and paints it. Set restarts the box, AddEntry appends rows,
 * and Draw paints the title, then each row's label and swatch, one line height lower per row.
 */
#include "views/LegendBox.h"

#include "platform/draw/Dc.h"
#include "views/Kardo6Scheme.h"

void CLegendBox::Set(int lineHeight, const QString &title, bool visible)
{
    m_visible = false;
    m_title = title;
    m_lineHeight = lineHeight;
    m_labels.clear();
    m_colours.clear();
    m_brushes.clear();
    m_visible = visible;
}

void CLegendBox::AddEntry(COLORREF brush, COLORREF colour, const QString &label, bool visible)
{
    m_brushes.push_back(brush);
    m_colours.push_back(colour);
    m_labels.push_back(label);
    m_visible = visible;
}

void CLegendBox::Draw(Dc *dc, CRect title, CRect swatch, CRect label) const
{
    // The three row arrays can differ in length because Brushes() hands out a mutable vector; when
    // they do, nothing is drawn.
    if (dc == nullptr || !m_visible || m_labels.size() != static_cast<qsizetype>(m_colours.size()) ||
        m_colours.size() != m_brushes.size()) {
        return;
    }
    const CKardo6Scheme *scheme = GetColorScheme();
    const DcPen oldPen = dc->SelectPen(DcPen::Null());
    dc->SetBkMode(TRANSPARENT);
    const DcFont oldFont = dc->SelectFont(scheme->LegendTitleFont());
    dc->SetTextColor(scheme->legendTextColor);
    dc->DrawText(m_title, &title, DT_NOPREFIX);
    dc->SelectFont(scheme->LegendRowFont());
    for (qsizetype i = 0; i < m_labels.size(); ++i) {
        dc->DrawText(m_labels[i], &label, DT_NOPREFIX);
        // Each swatch is filled with the row's brush entry, after its label has been drawn.
        dc->SelectBrush(DcBrush{m_brushes[static_cast<std::size_t>(i)]});
        // With the null pen the fill stops one pixel short right and bottom.
        dc->Rectangle(swatch);
        swatch.OffsetRect(0, m_lineHeight);
        label.OffsetRect(0, m_lineHeight);
    }
    dc->SelectFont(oldFont);
    dc->SelectPen(oldPen);
}

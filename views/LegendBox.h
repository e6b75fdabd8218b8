#pragma once

#include "platform/draw/DcTypes.h"

#include <QStringList>

#include <vector>

class Dc;

// The colour legend beside a map or scan: a title and one row per class,
// each a filled swatch with its label.
class CLegendBox
{
public:
    // Hides the box, stores title and line height, removes all rows, then
    // stores the visible flag.
    void Set(int lineHeight, const QString &title, bool visible);
    // Appends a row; the visible flag becomes `visible`, so the last row
    // added decides whether the box shows.
    void AddEntry(COLORREF brush, COLORREF colour, const QString &label, bool visible);
    void Show() { m_visible = true; }
    bool IsVisible() const { return m_visible; }
    int LineHeight() const { return m_lineHeight; }

    // The rectangles are those of the first row; each further row is one
    // line height lower. Nothing unless visible with rows of equal length.
    void Draw(Dc *dc, CRect title, CRect swatch, CRect label) const;

    // The row arrays, each in row order.
    const QStringList &Labels() const { return m_labels; }
    const std::vector<COLORREF> &Colours() const { return m_colours; }
    std::vector<COLORREF> &Brushes() { return m_brushes; }

private:
    bool m_visible = false;
    int m_lineHeight = 30;
    QString m_title;
    QStringList m_labels;
    std::vector<COLORREF> m_colours;
    std::vector<COLORREF> m_brushes;
};

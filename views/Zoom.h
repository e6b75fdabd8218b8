#pragma once

#include "platform/draw/SensitiveArea.h"

#include <QSize>

#include <vector>

class Dc;

struct CZoomInfo
{
    int factor = 1;
    bool selected = false;
    bool enabled = true;
};

// The zoom factors a series cell offers beside a zoomable view: a row of
// narrow boxes for the horizontal factor or a column for the vertical one,
// with a magnifier and the selected factor as text.
class CZoom
{
public:
    enum : int { Row = 0, Column = 1 };

    CZoom(const std::vector<int> &factors, int orientation);
    virtual ~CZoom() = default;

    // Lays out at (x, y) and paints unless `measureOnly`; returns the size.
    // The boxes are registered for clicks only when painted.
    QSize Draw(Dc *dc, int x, int y, bool measureOnly);
    bool HitTest(int x, int y) const;
    // On an enabled box: writes its factor, selects only it, true.
    bool OnClick(int x, int y, int *factor);
    // Enables the factors up to `maximum`; true when the selection had to be
    // put back on the first entry.
    bool EnableUpTo(int maximum);
    // Selects the enabled entry of that factor, or nothing.
    void Select(int factor);

    void SetVisible(bool visible) { m_visible = visible; }
    bool IsVisible() const { return m_visible; }
    const std::vector<CZoomInfo> &Entries() const { return m_entries; }
    QSize LastSize() const { return QSize(m_width, m_height); }

    // The zoom factor list the series cells share.
    static const std::vector<int> &DefaultFactors();

private:
    QSize DrawRow(Dc *dc, bool measureOnly);
    QSize DrawColumn(Dc *dc, bool measureOnly);
    void PaintBox(Dc *dc, const CRect &box, std::size_t index, bool measureOnly);
    QString SelectedLabel(const QString &none) const;

    int m_orientation;
    bool m_visible = true;
    int m_x = 0;
    int m_y = 0;
    CSensitiveArea m_hotSpots;
    std::vector<CZoomInfo> m_entries;
    int m_width = 0;
    int m_height = 0;
};

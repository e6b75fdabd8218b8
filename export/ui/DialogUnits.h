#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QRect>

// Dialog units of the export dialogs' layouts, in pixels of the dialog's
// font: a quarter of the average character width across, an eighth of the
// text height down.
class CDialogUnits
{
public:
    explicit CDialogUnits(const QFont &font)
    {
        const QFontMetrics metrics(font);
        m_x = metrics.averageCharWidth();
        m_y = metrics.height();
    }
    QRect Rect(int x, int y, int w, int h) const { return {X(x), Y(y), X(w), Y(h)}; }
    int X(int units) const { return units * m_x / 4; }
    int Y(int units) const { return units * m_y / 8; }

private:
    int m_x;
    int m_y;
};

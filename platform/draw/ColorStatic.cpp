/*
 * A label whose background is filled from its palette's Window colour, starting from the button
 * face colour, always with black text.
 */
#include "platform/draw/ColorStatic.h"

#include "platform/draw/QtDc.h"

CColorStatic::CColorStatic(QWidget *parent) : QLabel(parent)
{
    const QColor face = palette().color(QPalette::Button);
    m_colour =
        RGB(static_cast<unsigned>(face.red()), static_cast<unsigned>(face.green()), static_cast<unsigned>(face.blue()));
    setAutoFillBackground(true);
    SetBkColor(m_colour);
}

void CColorStatic::SetBkColor(COLORREF colour)
{
    // Only the low 24 bits are kept, so GetBkColor returns a plain COLORREF.
    m_colour = colour & 0xFFFFFFu;
    QPalette p = palette();
    p.setColor(QPalette::Window, ToQColor(m_colour));
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    if (isVisible()) {
        repaint();
    }
}

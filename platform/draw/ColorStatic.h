#pragma once

#include "platform/draw/DcTypes.h"

#include <QLabel>

// A static text with its own background colour; the text is always black.
class CColorStatic : public QLabel
{
public:
    explicit CColorStatic(QWidget *parent = nullptr);

    // Stores the colour and repaints at once.
    void SetBkColor(COLORREF colour);
    COLORREF GetBkColor() const { return m_colour; }

private:
    COLORREF m_colour;
};

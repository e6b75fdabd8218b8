/*
 * Builds the look grid cells fall back on: a single-line, vertically centred text format in the
 * message-box font, with a margin and a cell size measured from that font on a one-pixel image.
 */
#include "grid/GridDefaultCell.h"

#include "platform/draw/FontScale.h"
#include "platform/draw/QtDc.h"

#include <QGuiApplication>

CGridDefaultCell::CGridDefaultCell()
{
    SetFormat(DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | 0x8000u);
    SetTextClr(0xFFFFFF);
    SetBackClr(0xFFFFFF);
    const DcFont font = MessageFont();
    SetFont(&font);
}

DcFont CGridDefaultCell::MessageFont()
{
    DcFont font;
    font.face = QStringLiteral("Sans Serif");
    font.height = -ScaledPixels(12);
    return font;
}

void CGridDefaultCell::SetFont(const DcFont *font)
{
    if (font == nullptr) {
        return;
    }
    m_ownFont = *font;
    CGridCell::SetFont(font);
    // Text cannot be measured without a GUI application, so fixed sizes are used instead: a margin
    // of 3 and a 40 by 16 pixel cell.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr) {
        SetMargin(3);
        m_width = 40;
        m_height = 16;
        return;
    }
    QImage surface(1, 1, QImage::Format_RGB32);
    QtDc dc(surface);
    dc.SelectFont(*font);
    SetMargin(dc.GetTextExtent(QStringLiteral(" ")).width());
    const QSize extent = dc.GetTextExtent(QStringLiteral(" XXXXXXXXXXXX "));
    m_width = extent.width();
    // The height is one and a half text lines, e.g. a text height of 14 gives 21.
    m_height = extent.height() * 3 / 2;
}

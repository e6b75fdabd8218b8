#include "grid/GridDefaultCell.h"

#include "platform/draw/QtDc.h"

#include <QFont>
#include <QGuiApplication>

#include <cmath>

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
    font.height = -Scaled(12);
    return font;
}

double CGridDefaultCell::FontScale()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr) {
        return 1.0;
    }
    constexpr double defaultPoints = 9.0;
    const QFont font = QGuiApplication::font();
    // A font given in pixels counts at the 96 dots per inch the drawn sizes
    // are made for.
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 72.0 / 96.0;
    return points > 0 ? points / defaultPoints : 1.0;
}

int CGridDefaultCell::Scaled(int pixels)
{
    return static_cast<int>(std::lround(pixels * FontScale()));
}

void CGridDefaultCell::SetFont(const DcFont *font)
{
    if (font == nullptr) {
        return;
    }
    m_ownFont = *font;
    CGridCell::SetFont(font);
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
    m_height = extent.height() * 3 / 2;
}

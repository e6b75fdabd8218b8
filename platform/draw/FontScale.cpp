#include "platform/draw/FontScale.h"

#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

double FontScale()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr) {
        return 1.0;
    }
    const QFont font = QGuiApplication::font();
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : 0.0;
    if (font.pointSizeF() > 0) {
        return FontScaleAt(font.pointSizeF(), dpi);
    }
    // A font given in pixels is as large on every screen.
    return FontScaleAt(font.pixelSize() * 72.0 / 96.0, 96.0);
}

double FontScaleAt(double points, double logicalDpi)
{
    constexpr double defaultPoints = 9.0;
    constexpr double madeForDpi = 96.0;
    if (points <= 0) {
        return 1.0;
    }
    // Text scaling of the desktop (Xft.dpi, QT_FONT_DPI) makes a point more
    // pixels; where Qt scales whole windows instead, the logical DPI stays
    // at 96 and nothing is scaled twice.
    const double dpi = logicalDpi > 0 ? logicalDpi : madeForDpi;
    return points / defaultPoints * dpi / madeForDpi;
}

int ScaledPixels(int pixels)
{
    return static_cast<int>(std::lround(pixels * FontScale()));
}

DcFont ScaledFont(DcFont font)
{
    const double scale = FontScale();
    if (scale != 1.0) {
        const int pixels = std::max(1, static_cast<int>(std::lround(font.PixelHeight() * scale)));
        font.height = font.height > 0 ? pixels : -pixels;
    }
    return font;
}

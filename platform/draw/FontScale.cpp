#include "platform/draw/FontScale.h"

#include <QFont>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>

double FontScale()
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

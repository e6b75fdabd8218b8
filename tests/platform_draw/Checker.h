#pragma once

#include <QImage>

// A 2 x 2 checker board of two colours, `a` at the top left.
inline QImage Checker(QRgb a, QRgb b)
{
    QImage checker(2, 2, QImage::Format_RGB32);
    checker.setPixel(0, 0, a);
    checker.setPixel(1, 1, a);
    checker.setPixel(1, 0, b);
    checker.setPixel(0, 1, b);
    return checker;
}

// True when every pixel of `area` is `a` or `b`: a stretch that blended
// the checker's colours would leave others.
inline bool OnlyColours(const QImage &image, const QRect &area, QRgb a, QRgb b)
{
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y) | 0xFF000000u;
            if (p != a && p != b) {
                return false;
            }
        }
    }
    return true;
}

#pragma once

#include <QColor>
#include <QImage>

// The colours and the empty canvas the export dialogs' own pictures share,
// so that the tiles of both dialogs look like one set.
namespace PictureInk {

inline const QColor Ink(70, 90, 120);
inline const QColor Paper(255, 255, 255);
inline const QColor Mark(60, 150, 220);
inline const QColor Row(210, 225, 240);

inline QImage Blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

} // namespace PictureInk

#pragma once

#include <QImage>

// The pictures of the graphics export's source tiles and its file symbol,
// drawn in the style of the other export pictures.
namespace GraphicPictures {

// Tiles, 32 x 32: a list of rows, details shown as small curves.
QImage HeadersOnly();
QImage AsIs();
QImage HeadersAndDetails();
QImage DataOnly(); // a grid of coloured blocks

// Preview, 24 x 28: a sheet marked with a small picture.
QImage GraphicFile();

} // namespace GraphicPictures

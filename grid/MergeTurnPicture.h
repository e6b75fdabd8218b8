#pragma once

#include <QPixmap>

// The picture of a merge rotation: a scanned grid whose lines start on the
// side of the reference point (red) and run along the arrows, turned
// clockwise by `degrees` (a multiple of 90).
QPixmap MergeTurnPicture(int degrees);

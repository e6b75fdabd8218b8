#pragma once

#include "platform/draw/DcTypes.h"

class Dc;

// One straight line with a solid pen of the width and colour; the Dc's pen
// is left as it was.
void DrawLine(Dc *dc, int x1, int y1, int x2, int y2, int width, COLORREF colour);

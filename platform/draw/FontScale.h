#pragma once

#include "platform/draw/DcTypes.h"

// The drawn parts of the program (the list, its cells and panels, the
// graphic views) have their font and pixel sizes made for the default
// application font of 9 points. These follow the user's font instead.

// The user's application font over the default of 9 points at 96 logical
// dots per inch, the primary screen's: what drawn fonts and the sizes that
// follow them are scaled by (1 at the default, and without a GUI
// application).
double FontScale();
// The same for a font of `points` on a screen of `logicalDpi` (0: unknown,
// taken as 96).
double FontScaleAt(double points, double logicalDpi);
// `pixels` at the user's font size.
int ScaledPixels(int pixels);
// The font at the user's font size (its height scaled, its sign kept).
DcFont ScaledFont(DcFont font);

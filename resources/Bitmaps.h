#pragma once

// Bitmaps compiled into the program, by resource id. Each row is a string
// of palette keys; the palette lists "k=RRGGBB" entries separated by ';'.
struct ResourceBitmap
{
    unsigned id;
    int width;
    int height;
    int bitsPerPixel;
    const char *palette;
    const char *const *rows;
};

// The bitmap of that id, or null.
const ResourceBitmap *FindResourceBitmap(unsigned id);

/*
 * Holds the bitmaps compiled into the program in a fixed table and finds one by id with a linear
 * scan.
 */
#include "resources/Bitmaps.h"

namespace {

// 5013: the zoom boxes' magnifier with a plus sign, drawn for this program.
const char *const Magnifier[] = {
    "................", "....######......", "...#oooooo#.....", "..#oooooooo#....", ".#oooo++oooo#...",
    ".#oooo++oooo#...", ".#oo++++++oo#...", ".#oo++++++oo#...", ".#oooo++oooo#...", ".#oooo++oooo#...",
    "..#oooooooo#....", "...#oooooo###...", "....######hhh...", "...........hhh..", "............hhh.",
    ".............hh.", "................", "................",
};

const ResourceBitmap Bitmaps[] = {
    {5013, 16, 18, 24, ".=FFFFFF;#=404040;o=DCEBFA;+=1E3C8C;h=6E4A28", Magnifier},
};

} // namespace

const ResourceBitmap *FindResourceBitmap(unsigned id)
{
    // If two entries share an id, the first wins; an unknown id gives null, which callers must
    // check.
    for (const ResourceBitmap &bitmap : Bitmaps) {
        if (bitmap.id == id) {
            return &bitmap;
        }
    }
    return nullptr;
}

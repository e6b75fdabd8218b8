#pragma once

#include "platform/draw/DcTypes.h"

#include <QImage>

#include <vector>

class Dc;

// A bitmap held as a device-independent bitmap: its depth and colour table
// are kept as loaded, its pixels as 32-bit colour for drawing.
class CDIBSectionLiteNP
{
public:
    virtual ~CDIBSectionLiteNP() = default;

    // Loads a bitmap compiled into the program; false when there is none.
    bool LoadBitmap(unsigned id);
    // Takes over the source's size and depth (`bitsPerPixel` 0: the image's
    // own); copies its pixels when `copyPixels` is set, else starts black.
    bool SetBitmap(const QImage &source, bool copyPixels, int bitsPerPixel = 0);
    // At (x, y) in its own size; with `transparent` the colour of the
    // top-left pixel lets the target show through. False without a bitmap.
    bool Draw(Dc *dc, int x, int y, bool unused = false, bool transparent = false);
    // The whole bitmap in the rectangle, dropping or repeating whole rows
    // and columns. False without a bitmap.
    bool Stretch(Dc *dc, int x, int y, int width, int height, unsigned flags = 0);
    void DeleteObjects();

    int GetWidth() const { return m_image.width(); }
    int GetHeight() const { return m_image.height(); }
    int GetBitsPerPixel() const { return m_bitsPerPixel; }
    const std::vector<COLORREF> &ColorTable() const { return m_colors; }
    const QImage &Image() const { return m_image; }

    // 1 -> 2, 4 -> 16, 8 -> 256, any other depth -> 0.
    static int NumColorEntries(int bitsPerPixel);
    // The 16 standard colours, then the 6 x 6 x 6 cube, then 24 greys, as
    // far as `entries` reaches.
    static std::vector<COLORREF> BuildColorTable(int entries);

private:
    QImage m_image; // Format_RGB32
    QImage m_masked;
    int m_bitsPerPixel = 0;
    std::vector<COLORREF> m_colors;
};

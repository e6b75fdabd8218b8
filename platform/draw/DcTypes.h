#pragma once

#include <QPoint>
#include <QString>

#include <cstdint>
#include <optional>

// The drawing layer keeps the meaning of the Windows device context the
// views were written for: colours are COLORREF values (0x00BBGGRR),
// rectangles exclude their right and bottom edges, text is placed by its top.

using COLORREF = std::uint32_t;

constexpr COLORREF RGB(unsigned r, unsigned g, unsigned b)
{
    return (r & 0xFFu) | ((g & 0xFFu) << 8) | ((b & 0xFFu) << 16);
}
constexpr unsigned GetRValue(COLORREF c)
{
    return c & 0xFFu;
}
constexpr unsigned GetGValue(COLORREF c)
{
    return (c >> 8) & 0xFFu;
}
constexpr unsigned GetBValue(COLORREF c)
{
    return (c >> 16) & 0xFFu;
}

struct CRect
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}

    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    // Right and bottom edges are outside, as for every rectangle here.
    constexpr bool PtInRect(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    void OffsetRect(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void NormalizeRect();
    // The overlap of both; empty (all 0) when they do not overlap.
    CRect Intersect(const CRect &other) const;
    friend constexpr bool operator==(const CRect &, const CRect &) = default;
};

// Pen styles. Styles apply to 1-pixel pens only; wider pens draw solid with
// round caps. Dotted is 1 on, 1 off; dashed 6 on, 2 off.
enum : int { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_NULL = 5 };

// Background modes: the gaps of styled pens and the cells of text take the
// background colour only when OPAQUE.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };

// Text alignment of TextOut.
enum : unsigned {
    TA_LEFT = 0,
    TA_TOP = 0,
    TA_UPDATECP = 1,
    TA_RIGHT = 2,
    TA_CENTER = 6,
    TA_BOTTOM = 8,
    TA_BASELINE = 24
};

// DrawText formats. DT_VCENTER and DT_BOTTOM act only with DT_SINGLELINE.
enum : unsigned {
    DT_TOP = 0,
    DT_LEFT = 0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_WORDBREAK = 0x10,
    DT_SINGLELINE = 0x20,
    DT_NOCLIP = 0x100,
    DT_CALCRECT = 0x400,
    DT_NOPREFIX = 0x800
};

struct DcPen
{
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;

    static DcPen Null() { return DcPen{PS_NULL, 0, 0}; }
    bool IsNull() const { return style == PS_NULL; }
    friend bool operator==(const DcPen &, const DcPen &) = default;
};

struct DcBrush
{
    COLORREF color = 0xFFFFFF;
    bool null = false;

    static DcBrush Null() { return DcBrush{0, true}; }
    friend bool operator==(const DcBrush &, const DcBrush &) = default;
};

// A logical font. A negative height is the character height in pixels, a
// positive one the cell height; both are taken as the pixel size here.
// Escapement is in tenths of a degree, counter-clockwise (900 writes upwards).
struct DcFont
{
    QString face = QStringLiteral("Arial");
    int height = -12;
    int weight = 400;
    int escapement = 0;
    bool italic = false;
    bool underline = false;

    int PixelHeight() const;
    friend bool operator==(const DcFont &, const DcFont &) = default;
};

struct DcTextMetrics
{
    int height = 0;
    int ascent = 0;
    int descent = 0;
};

// One corner of a gradient triangle.
struct DcVertex
{
    int x = 0;
    int y = 0;
    COLORREF color = 0;
};

// Everything a drawing call takes from the context besides its arguments.
struct DcState
{
    DcPen pen;
    DcBrush brush;
    DcFont font;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    unsigned textAlign = TA_LEFT | TA_TOP;
    std::optional<CRect> clip; // device coordinates; none = unclipped
    QPoint origin;             // window origin: logical point that maps to device (0, 0)
    QPoint position;           // current position of MoveTo/LineTo, logical
};

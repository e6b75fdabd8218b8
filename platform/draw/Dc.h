#pragma once

#include "platform/draw/DcTypes.h"

#include <QImage>
#include <QTransform>
#include <QPointF>
#include <QSize>
#include <QStringList>

#include <vector>

// A device context with the meaning of the Windows one the views rely on:
// - shapes exclude their right and bottom edges; Rectangle with the null pen
//   fills one pixel less on the right and bottom;
// - LineTo leaves out its end point;
// - text is placed by its top; escapement 900 writes upwards with the cell
//   to the right of the reference point;
// - DT_VCENTER and DT_BOTTOM act only together with DT_SINGLELINE.
// The context keeps all state (selected objects, colours, modes, clip,
// origin, a stack of saved states); back ends only carry out the calls.
class Dc
{
public:
    virtual ~Dc() = default;
    Dc(const Dc &) = delete;
    Dc &operator=(const Dc &) = delete;

    const DcState &State() const { return m_state; }

    // Selecting returns what was selected before.
    DcPen SelectPen(const DcPen &pen);
    DcBrush SelectBrush(const DcBrush &brush);
    DcFont SelectFont(const DcFont &font);
    const DcPen &GetPen() const { return m_state.pen; }
    const DcBrush &GetBrush() const { return m_state.brush; }
    const DcFont &GetFont() const { return m_state.font; }

    COLORREF SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_state.textColor; }
    COLORREF SetBkColor(COLORREF color);
    COLORREF GetBkColor() const { return m_state.bkColor; }
    int SetBkMode(int mode);
    int GetBkMode() const { return m_state.bkMode; }
    unsigned SetTextAlign(unsigned align);
    unsigned GetTextAlign() const { return m_state.textAlign; }

    // SaveDC returns a level (1, 2, ...); RestoreDC(level) returns to that
    // state and drops it and all later ones; -1 restores the latest.
    int SaveDC();
    bool RestoreDC(int level);

    // Clipping, in device coordinates; none means unclipped.
    const std::optional<CRect> &GetClipRect() const { return m_state.clip; }
    void SelectClipRect(const std::optional<CRect> &clip);
    // Narrows the clip to a rectangle given in logical coordinates.
    void IntersectClipRect(const CRect &logical);

    // Window origin: the logical point that lands on device (0, 0).
    QPoint SetWindowOrg(int x, int y);
    QPoint GetWindowOrg() const { return m_state.origin; }
    QPoint LPtoDP(QPoint p) const { return p - m_state.origin; }
    CRect LPtoDP(CRect r) const;

    bool IsPrinting() const { return m_printing; }

    QPoint MoveTo(int x, int y);
    void LineTo(int x, int y);
    QPoint GetCurrentPosition() const { return m_state.position; }
    // Lines through the points; the last point is left out, as for LineTo.
    void Polyline(const QPoint *points, int count);
    void Polygon(const QPoint *points, int count);
    void Rectangle(int left, int top, int right, int bottom);
    void Rectangle(const CRect &r) { Rectangle(r.left, r.top, r.right, r.bottom); }
    void Ellipse(int left, int top, int right, int bottom);
    void FillRect(const CRect &r, const DcBrush &brush);
    // As MFC's FillSolidRect: leaves the background colour set to `color`.
    void FillSolidRect(const CRect &r, COLORREF color);
    // A horizontal gradient from `left` at the left edge to `right` at the
    // right edge.
    void GradientFillH(const CRect &r, COLORREF left, COLORREF right);
    void GradientFillTriangle(const DcVertex &a, const DcVertex &b, const DcVertex &c);

    void TextOut(int x, int y, const QString &text);
    // The box TextOut(x, y, text) would fill with the selected font and
    // text alignment, in logical coordinates.
    CRect TextOutBox(int x, int y, const QString &text) const;
    // Returns the height of the text drawn; with DT_CALCRECT draws nothing
    // and sets the rectangle's right and bottom to what the text needs.
    int DrawText(const QString &text, CRect *rect, unsigned format);
    QSize GetTextExtent(const QString &text) const;
    DcTextMetrics GetTextMetrics() const;

    // A copy of the image at (x, y) in its own size (BitBlt, SRCCOPY).
    void DrawImage(int x, int y, const QImage &image);
    // The part `source` of the image stretched into `target` by dropping or
    // repeating whole rows and columns (COLORONCOLOR).
    void StretchImage(const CRect &target, const QImage &image, const CRect &source);

    // The pixels of a logical rectangle as they are now (the plot copies
    // of the corrosion merge); a null image where the Dc keeps no pixels
    // (a printer, a recording).
    virtual QImage CopyImage(const CRect &logical) const;

    // An anti-aliased filled polygon in logical coordinates, coverage drawn
    // with `rgba` (red in the low byte, opacity in the high byte; colour
    // premultiplied). Gamma 1.3. Used by DrawAAPolyline.
    virtual void FillAaPolygon(const std::vector<QPointF> &outline, std::uint32_t rgba) = 0;

    // Text measuring in a given font, as the back end does it.
    virtual QSize MeasureText(const DcFont &font, const QString &text) const = 0;
    virtual DcTextMetrics FontMetrics(const DcFont &font) const = 0;

protected:
    explicit Dc(bool printing = false) : m_printing(printing) {}

    // One line of text, cell top-left at `cell` in text space, which is
    // turned by the font's escapement around the reference point `ref`.
    struct TextLine
    {
        QString text;
        QPoint offset; // cell top-left relative to the reference, unturned
        int width = 0;
    };

    // Back-end operations, in logical coordinates with the current state.
    virtual void DoLine(QPoint from, QPoint to) = 0; // end point excluded
    virtual void DoPolyline(const QPoint *points, int count);
    virtual void DoPolygon(const QPoint *points, int count) = 0;
    virtual void DoRectangle(const CRect &r) = 0;
    virtual void DoEllipse(const CRect &r) = 0;
    virtual void DoFill(const CRect &r, COLORREF color) = 0;
    virtual void DoGradientH(const CRect &r, COLORREF left, COLORREF right) = 0;
    virtual void DoGradientTriangle(const DcVertex &a, const DcVertex &b, const DcVertex &c) = 0;
    virtual void DoTextOut(QPoint ref, const TextLine &line) = 0;
    virtual void DoDrawText(const QString &text, const CRect &rect, unsigned format, QPoint ref,
                            const std::vector<TextLine> &lines, bool clipToRect) = 0;
    virtual void DoImage(const CRect &target, const QImage &scaled) = 0;
    // `part` stretched into `target` (of another size) by whole pixels.
    virtual void DoStretchedImage(const CRect &target, const QImage &part);
    // Called when the clip or the origin changed.
    virtual void StateChanged() {}

    // One line of TextOut placed by the selected text alignment.
    TextLine AlignedLine(const QString &text) const;
    // The lines DrawText shows, after prefix handling and word breaking.
    std::vector<QString> TextLines(const QString &text, unsigned format, int width) const;

    // The bounding box of a text cell of `height` turned by `escapement`
    // around the reference point.
    static CRect TextCell(QPoint ref, const TextLine &line, int height, int escapement);

private:
    DcState m_state;
    std::vector<DcState> m_saved;
    bool m_printing = false;
};

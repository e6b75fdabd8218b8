#pragma once

#include "platform/draw/Dc.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <memory>
#include <utility>

class QPrinter;

// A Dc drawn by QPainter: on a QImage (screen pictures, exports, tests), on
// a printer, or through a painter the caller already holds (a widget's
// paint event). Pixels follow the Dc's meaning exactly for 1-pixel lines,
// rectangles and fills; anti-aliased polygons go straight into the image's
// bits when the Dc draws on a 32-bit image.
class QtDc : public Dc
{
public:
    explicit QtDc(QImage &image);
    explicit QtDc(QPrinter &printer);
    // `surface` is the image `painter` draws on, when it draws on one.
    QtDc(QPainter &painter, QImage *surface, bool printing = false);
    ~QtDc() override;

    QPainter &Painter() { return *m_painter; }

    void FillAaPolygon(const std::vector<QPointF> &outline, std::uint32_t rgba) override;
    QImage CopyImage(const CRect &logical) const override;
    QSize MeasureText(const DcFont &font, const QString &text) const override;
    DcTextMetrics FontMetrics(const DcFont &font) const override;

protected:
    void DoLine(QPoint from, QPoint to) override;
    void DoPolygon(const QPoint *points, int count) override;
    void DoRectangle(const CRect &r) override;
    void DoEllipse(const CRect &r) override;
    void DoFill(const CRect &r, COLORREF color) override;
    void DoGradientH(const CRect &r, COLORREF left, COLORREF right) override;
    void DoGradientTriangle(const DcVertex &a, const DcVertex &b, const DcVertex &c) override;
    void DoTextOut(QPoint ref, const TextLine &line) override;
    void DoDrawText(const QString &text, const CRect &rect, unsigned format, QPoint ref,
                    const std::vector<TextLine> &lines, bool clipToRect) override;
    void DoImage(const CRect &target, const QImage &scaled) override;
    void DoStretchedImage(const CRect &target, const QImage &part) override;
    void StateChanged() override
    {
        m_synced = false;
        m_visibleValid = false;
    }

private:
    void Sync();
    // The part of the logical plane that can show anything: the device
    // bounds and the clip, moved by the origin.
    const CRect &Visible() const;
    // Fills a rectangle already inside Visible() (or clamped to it).
    void FillClamped(const CRect &r, const QColor &color);
    void Line1(QPoint from, QPoint to);
    const QFont &Font(const DcFont &font) const;
    // The device's resolution, the key of the texts measured and laid out.
    std::pair<int, int> Dpi() const;
    // Draws one line of text in the selected font (already set on the
    // painter) with its baseline's left end at `baseline`.
    void DrawLine(QPoint baseline, const QString &text);

    std::unique_ptr<QPainter> m_own;
    QPainter *m_painter = nullptr;
    QImage *m_surface = nullptr;
    QSize m_deviceSize;
    bool m_synced = false;
    // Solid fills go straight into the pixels of a 32-bit image of our own.
    std::uint32_t *m_bits = nullptr;
    qsizetype m_stride = 0;
    mutable CRect m_visible;
    mutable bool m_visibleValid = false;

    mutable DcFont m_fontKey;
    mutable QFont m_font;
    mutable std::unique_ptr<QFontMetrics> m_metrics;
};

// Whether a picture kept in plain pixels shows on `dc` as drawing on it
// directly would: a screen of one pixel per unit, not a printer and not
// scaled.
bool ShowsPlainPixels(Dc &dc);

// The colour of a COLORREF.
inline QColor ToQColor(COLORREF c)
{
    return QColor(static_cast<int>(GetRValue(c)), static_cast<int>(GetGValue(c)), static_cast<int>(GetBValue(c)));
}

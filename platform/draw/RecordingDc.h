#pragma once

#include "platform/draw/Dc.h"

#include <cstdint>
#include <memory>

class QFontMetrics;

// One drawing call as a RecordingDc saw it, with the state in force.
// `args` by operation (logical coordinates):
//   LineTo      x0, y0, x1, y1 (end point excluded as drawn)
//   Polyline, Polygon   x0, y0, x1, y1, ...
//   Rectangle, Ellipse, Image   left, top, right, bottom
//   Fill        left, top, right, bottom; colors = {fill}
//   GradientH   left, top, right, bottom; colors = {left, right}
//   GradientTriangle    x0, y0, x1, y1, x2, y2; colors = the corners'
//   TextOut     x, y, then the text cell's left, top, right, bottom
//   DrawText    the rectangle's left, top, right, bottom, then the first
//               line's cell left, top, right, bottom; flags = the format
//   AaPolygon   none; points = the outline; colors = {rgba}
struct DcCall
{
    QString op;
    std::vector<int> args;
    QString text;
    unsigned flags = 0;
    std::vector<COLORREF> colors;
    std::vector<QPointF> points;
    DcState state;
};

// A Dc that draws nothing and logs every call, for tests and fuzzing.
// With the fixed metric a character is ceil(h / 2) x h pixels (h the font's
// pixel height), so layouts can be worked out by hand; otherwise text is
// measured as QtDc measures it (needs a QGuiApplication).
class RecordingDc : public Dc
{
public:
    enum class Metric { Fixed, Font };

    explicit RecordingDc(Metric metric = Metric::Fixed, bool printing = false);
    ~RecordingDc() override;

    const std::vector<DcCall> &Calls() const { return m_calls; }
    // Keeps at most `count` calls and only counts the rest (for fuzzing).
    void SetLimit(std::size_t count) { m_limit = count; }
    std::size_t CallCount() const { return m_count; }
    std::vector<DcCall> Calls(const QString &op) const;
    void Clear()
    {
        m_calls.clear();
        m_count = 0;
    }

    void FillAaPolygon(const std::vector<QPointF> &outline, std::uint32_t rgba) override;
    QSize MeasureText(const DcFont &font, const QString &text) const override;
    DcTextMetrics FontMetrics(const DcFont &font) const override;

protected:
    void DoLine(QPoint from, QPoint to) override;
    void DoPolyline(const QPoint *points, int count) override;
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

private:
    DcCall &Log(const QString &op, std::vector<int> args);
    const QFontMetrics &Metrics(const DcFont &font) const;

    Metric m_metric;
    std::vector<DcCall> m_calls;
    std::size_t m_limit = SIZE_MAX;
    std::size_t m_count = 0;
    DcCall m_overflow;
    mutable DcFont m_fontKey;
    mutable std::unique_ptr<QFontMetrics> m_metrics;
};

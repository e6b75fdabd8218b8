/*
 * Records each drawing call as a DcCall holding its operation name, its integer arguments and a
 * copy of the Dc state in force, and draws no pixels. Log is the single path into the record: it
 * counts every call but stores calls only up to the limit. Text is measured either by the fixed
 * formula or by the QFontMetrics of the last font asked for.
 */
#include "platform/draw/RecordingDc.h"

#include "platform/draw/FontMapping.h"

#include <QFontMetrics>

#include <algorithm>

RecordingDc::RecordingDc(Metric metric, bool printing) : Dc(printing), m_metric(metric) {}

RecordingDc::~RecordingDc() = default;

// Returns copies of the matching calls, in the order they were made.
std::vector<DcCall> RecordingDc::Calls(const QString &op) const
{
    std::vector<DcCall> out;
    std::copy_if(m_calls.begin(), m_calls.end(), std::back_inserter(out),
                 [&op](const DcCall &c) { return c.op == op; });
    return out;
}

DcCall &RecordingDc::Log(const QString &op, std::vector<int> args)
{
    ++m_count;
    // Past the limit the call is only counted. m_overflow is reset and returned, so callers can
    // still set text, colors or points on it without anything being stored.
    if (m_calls.size() >= m_limit) {
        m_overflow = DcCall();
        return m_overflow;
    }
    DcCall call;
    call.op = op;
    call.args = std::move(args);
    call.state = State();
    m_calls.push_back(std::move(call));
    return m_calls.back();
}

const QFontMetrics &RecordingDc::Metrics(const DcFont &font) const
{
    if (!m_metrics || !(m_fontKey == font)) {
        m_fontKey = font;
        // The metrics are made without a device, so they use the default screen resolution; only
        // the last font is kept.
        m_metrics = std::make_unique<QFontMetrics>(MakeQFont(font));
    }
    return *m_metrics;
}

QSize RecordingDc::MeasureText(const DcFont &font, const QString &text) const
{
    const int h = font.PixelHeight();
    if (m_metric == Metric::Fixed) {
        // A character is (h + 1) / 2 pixels wide, that is ceil(h / 2): h = 13 gives 7, so "abc"
        // measures 21 × 13. The length counts UTF-16 units, and the width is capped at 2^30.
        const long long w = static_cast<long long>(text.size()) * ((h + 1) / 2);
        return QSize(static_cast<int>(std::min<long long>(w, 1 << 30)), h);
    }
    const QFontMetrics &m = Metrics(font);
    return QSize(m.horizontalAdvance(text), m.height());
}

DcTextMetrics RecordingDc::FontMetrics(const DcFont &font) const
{
    if (m_metric == Metric::Fixed) {
        const int h = font.PixelHeight();
        // The descent is a fifth of the height, rounded down, and the ascent is the rest: h = 13
        // gives ascent 11 and descent 2, which sum to h.
        return DcTextMetrics{h, h - h / 5, h / 5};
    }
    const QFontMetrics &m = Metrics(font);
    return DcTextMetrics{m.height(), m.ascent(), m.descent()};
}

void RecordingDc::FillAaPolygon(const std::vector<QPointF> &outline, std::uint32_t rgba)
{
    DcCall &call = Log(QStringLiteral("AaPolygon"), {});
    call.points = outline;
    call.colors = {rgba};
}

void RecordingDc::DoLine(QPoint from, QPoint to)
{
    Log(QStringLiteral("LineTo"), {from.x(), from.y(), to.x(), to.y()});
}

namespace {
std::vector<int> Flatten(const QPoint *points, int count)
{
    std::vector<int> args;
    for (int i = 0; i < count; ++i) {
        args.push_back(points[i].x());
        args.push_back(points[i].y());
    }
    return args;
}
} // namespace

void RecordingDc::DoPolyline(const QPoint *points, int count)
{
    Log(QStringLiteral("Polyline"), Flatten(points, count));
}

void RecordingDc::DoPolygon(const QPoint *points, int count)
{
    Log(QStringLiteral("Polygon"), Flatten(points, count));
}

void RecordingDc::DoRectangle(const CRect &r)
{
    Log(QStringLiteral("Rectangle"), {r.left, r.top, r.right, r.bottom});
}

void RecordingDc::DoEllipse(const CRect &r)
{
    Log(QStringLiteral("Ellipse"), {r.left, r.top, r.right, r.bottom});
}

void RecordingDc::DoFill(const CRect &r, COLORREF color)
{
    Log(QStringLiteral("Fill"), {r.left, r.top, r.right, r.bottom}).colors = {color};
}

void RecordingDc::DoGradientH(const CRect &r, COLORREF left, COLORREF right)
{
    Log(QStringLiteral("GradientH"), {r.left, r.top, r.right, r.bottom}).colors = {left, right};
}

void RecordingDc::DoGradientTriangle(const DcVertex &a, const DcVertex &b, const DcVertex &c)
{
    Log(QStringLiteral("GradientTriangle"), {a.x, a.y, b.x, b.y, c.x, c.y}).colors = {a.color, b.color, c.color};
}

void RecordingDc::DoTextOut(QPoint ref, const TextLine &line)
{
    // The cell's height comes from this Dc's own FontMetrics, so with the fixed metric it is the
    // font's pixel height.
    const CRect cell = TextCell(ref, line, FontMetrics(State().font).height, State().font.escapement);
    Log(QStringLiteral("TextOut"), {ref.x(), ref.y(), cell.left, cell.top, cell.right, cell.bottom}).text = line.text;
}

void RecordingDc::DoDrawText(const QString &text, const CRect &rect, unsigned format, QPoint ref,
                             const std::vector<TextLine> &lines, bool)
{
    std::vector<int> args{rect.left, rect.top, rect.right, rect.bottom};
    // Only the first line's cell is logged, and with no lines the call has just the four rectangle
    // values. Whether the text was clipped to the rectangle is not recorded.
    if (!lines.empty()) {
        const CRect cell = TextCell(ref, lines.front(), FontMetrics(State().font).height, State().font.escapement);
        args.insert(args.end(), {cell.left, cell.top, cell.right, cell.bottom});
    }
    DcCall &call = Log(QStringLiteral("DrawText"), std::move(args));
    call.text = text;
    call.flags = format;
}

void RecordingDc::DoImage(const CRect &target, const QImage &)
{
    // Only the target is logged, not the image's pixels.
    Log(QStringLiteral("Image"), {target.left, target.top, target.right, target.bottom});
}

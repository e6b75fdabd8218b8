/*
 * Chooses tick steps and label formats for a chart's axes, lays out the plot rectangle from
 * measured titles, labels and ticks, and draws grid lines, zero lines, ticks and labels through a
 * Dc. CalcGraphLayout picks coarse steps from each range, then lays out a trial CGraphGrid to
 * learn the plot's pixel size and coarsens the steps until labels fit. Update stores the
 * parameters and runs CalcLayout, which measures every side with MeasureSide and derives m_plot
 * and m_bounds. Draw lays out again, clears the per-axis text boxes, then draws the grid, the zero
 * lines and the sides Top, Bottom, Left, Right in that order, so each label is checked against
 * texts of sides drawn before it. BeginZoom freezes the current plot and ranges for the Zoom
 * mappings.
 */
#include "views/GraphGrid.h"

#include "platform/draw/Dc.h"
#include "views/LabelFormat.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// TickValues gives no ticks at all when a range would hold more steps than this.
constexpr int MaxTicks = 100000;
// Half-size of the rectangle that stands for the whole plane when a label region is not narrowed
// by clipping.
constexpr int Unbounded = 1 << 29;
using GraphMapping::Pixel;
using GraphMapping::Position;

// Splits log10(range) into a decade and a mantissa and picks 1, 2 or 5 times a power of ten. Both
// outputs are reset first, so callers see step 0, minor step 0 and the reset format on any
// rejected range.
double TickStep(double range, double *minorStep, QString *format, const QString &reset)
{
    if (format != nullptr) {
        *format = reset;
    }
    if (minorStep != nullptr) {
        *minorStep = 0;
    }
    // The negated test also rejects NaN, which fails every comparison.
    if (!(range > 0) || !std::isfinite(range)) {
        return 0;
    }
    double whole = 0;
    double m = std::modf(std::log10(range), &whole);
    int e = static_cast<int>(whole);
    // modf keeps the sign, so for ranges below 1 the fraction is negative; this moves it into 0..1
    // and lowers the decade to match.
    if (m < 0) {
        e -= 1;
        m += 1;
    }
    // A small mantissa is moved up by one decade, so the choice below is made one decade lower and
    // gives more ticks.
    if (m < 0.69897) {
        e -= 1;
        m += 1;
    }
    // Decades beyond plus or minus 11 give step 0, the same bounds NiceStep searches.
    if (e < -11 || e > 11) {
        return 0;
    }
    // Range 30: log10 is 1.477, so e is 1 and m is 0.477, which is moved to e 0 and m 1.477,
    // giving step 5. Range 100: e 2 and m 0 become e 1 and m 1, giving step 10.
    const double step = (m < 1.02119 ? 1 : m < 1.32222 ? 2 : 5) * std::pow(10.0, e);
    if (minorStep != nullptr) {
        *minorStep = step / 2;
    }
    // A step below 1 needs decimals: e of -2 sets two digits after the point.
    if (e < 0 && format != nullptr) {
        LabelFormat::SetPrecision(*format, -e);
    }
    return step;
}

// Searches the decades from 10^-11 up for the first of 1, 2 or 5 times 10^k that is at least the
// target. When no candidate is large enough, or the target is NaN, the result is 0.
double NiceStep(double range, int count, QString *format)
{
    // With fewer than two ticks the whole range is one step, and the divisor count - 1 is never
    // zero or negative. Example: range 30 and count 4 give target 10, hence step 10.
    const double target = count < 2 ? range : range / (count - 1);
    double step = 0;
    // The outer loop stops as soon as the inner loop has found a step.
    for (int k = -11; k <= 11 && step == 0; ++k) {
        for (const double m : {1.0, 2.0, 5.0}) {
            const double s = m * std::pow(10.0, k);
            if (s >= target) {
                step = s;
                break;
            }
        }
    }
    // The format is reset on every call; decimals are added only when the target is below 1.
    if (format != nullptr) {
        *format = QStringLiteral("%0.0lf");
        if (target > 0 && step > 0 && std::floor(std::log10(target)) < 0) {
            // The digit count comes from the chosen step: step 0.05 has floor(log10) of -2, so two
            // decimals.
            LabelFormat::SetPrecision(*format, static_cast<int>(-std::floor(std::log10(step))));
        }
    }
    return step;
}

// Starts with a fine step (count 100) and moves to coarser ones until every tick label, plus the
// unit, fits the plot width.
void FitTickStepX(CGraphGridParams &p, Dc *dc, double plotWidth)
{
    const double d = p.xMax - p.xMin;
    // Leaves the coarse step, format and minor step untouched when there is no usable step or
    // range.
    if (!(p.xStep > 0) || !std::isfinite(d)) {
        return;
    }
    const QString percentF = QStringLiteral("%0.0f");
    // Measures both ends without decimals and takes the wider one as the sample for every label's
    // width.
    const int minWidth = dc->GetTextExtent(LabelFormat::Double(percentF, p.xMin)).width();
    const int maxWidth = dc->GetTextExtent(LabelFormat::Double(percentF, p.xMax)).width();
    const double sample = minWidth > maxWidth ? p.xMin : p.xMax;
    const int unit = p.xUnit.isEmpty() ? 0 : dc->GetTextExtent(p.xUnit).width();
    // Count 100 makes the first target about one hundredth of the range.
    int count = 100;
    // Each pass lowers the count, and a count of 2 or less is taken, so this
    // ends; the bound only guards against arithmetic surprises.
    for (int pass = 0; pass < 200; ++pass) {
        QString format;
        const double step = NiceStepX(d, count, &format);
        if (!(step > 0)) {
            return;
        }
        const double t = dc->GetTextExtent(LabelFormat::Double(format, sample)).width();
        // n is the number of whole steps in the range; nn is at least 1, which keeps the division
        // below away from zero.
        const double n = std::floor(d / step);
        const double nn = std::max(n, 1.0);
        // Example: for a plot 400 pixels wide, labels 30 pixels wide with unit, and n of 9, ten
        // labels take 300, exactly three quarters of the width, and 400 / 9 - 30 leaves about 14
        // pixels, which must be at least xMinLabelGap.
        const bool fits = (nn + 1) * (t + unit) <= 0.75 * plotWidth && plotWidth / nn - (t + unit) >= p.xMinLabelGap;
        // Two or fewer steps are taken even when they do not fit, which also ends the loop.
        if (fits || n <= 2) {
            p.xStep = step;
            p.xMinorStep = step / 2;
            p.xFormat = format;
            return;
        }
        // A count of n - 1 gives a target of d / (n - 2), which is above the current step because
        // step times n is at most d. The next step is therefore strictly coarser; min keeps the
        // int conversion in range.
        count = static_cast<int>(std::min(n, 1e6)) - 1;
    }
}

// Works like FitTickStepX, but with the label height against seven tenths of the plot height, and
// it accepts a single step.
void FitTickStepY(CGraphGridParams &p, Dc *dc, double plotHeight)
{
    const double d = p.yMax - p.yMin;
    if (!(p.yStep > 0) || !std::isfinite(d)) {
        return;
    }
    int count = 100;
    for (int pass = 0; pass < 200; ++pass) {
        QString format;
        const double step = NiceStepY(d, count, &format);
        if (!(step > 0)) {
            return;
        }
        // Only the label of yMax plus the unit is measured, and its height stands for all labels.
        const int h = dc->GetTextExtent(LabelFormat::Double(format, p.yMax) + p.yUnit).height();
        const double n = std::floor(d / step);
        if ((n + 1) * h <= 0.7 * plotHeight || n <= 1) {
            p.yStep = step;
            p.yMinorStep = step / 2;
            p.yFormat = format;
            return;
        }
        // A count of n gives a target of d / (n - 1), above step because step times n is at most
        // d, so the next pass is coarser.
        count = static_cast<int>(std::min(n, 1e6));
    }
}

} // namespace

// Shared by both axes through TickStep; the two functions differ only in the format they reset to.
double CalcTickStep(double range, double *minorStep, QString *format)
{
    return TickStep(range, minorStep, format, QStringLiteral("%0.0lf"));
}

double CalcTickStepY(double range, double *minorStep, QString *format)
{
    return TickStep(range, minorStep, format, QStringLiteral("%5.0lf"));
}

// The X and Y versions give the same step and format for the same inputs.
double NiceStepX(double range, int count, QString *format)
{
    return NiceStep(range, count, format);
}

double NiceStepY(double range, int count, QString *format)
{
    return NiceStep(range, count, format);
}

// Rounds value up to a multiple of step. Value 7 and step 5 give 10, and -7 gives -5. A step that
// is not positive, a non-finite value, or an exact multiple returns value unchanged.
double FirstTickAtOrAbove(double value, double step)
{
    if (!(step > 0) || !std::isfinite(value)) {
        return value;
    }
    double n = 0;
    const double f = std::modf(std::abs(value) / step, &n);
    // A remainder this small counts as an exact multiple, so value is returned as it stands.
    if (f < 1e-19) {
        return value;
    }
    return value > 0 ? (n + 1) * step : -n * step;
}

std::vector<double> TickValues(double min, double max, double step)
{
    std::vector<double> ticks;
    // NaN in any input fails one of these tests.
    if (!(step > 0) || !std::isfinite(step) || !std::isfinite(min) || !std::isfinite(max) || max < min) {
        return ticks;
    }
    const double count = (max - min) / step;
    // The negated test also turns away a count that is not a number.
    if (!(count <= MaxTicks)) {
        return ticks;
    }
    const double first = FirstTickAtOrAbove(min, step);
    // The end lies a millionth of a step past max, so a last tick equal to max survives rounding
    // in first + i * step.
    const double end = max + step / 1000000;
    // Counting instead of adding up, and never more ticks than the range
    // holds: a step too small to change a large value would otherwise
    // never reach the end.
    const int limit = static_cast<int>(count) + 2;
    for (int i = 0; i <= limit; ++i) {
        // Example: min 0, max 10 and step 2.5 give 0, 2.5, 5, 7.5 and 10.
        double v = first + i * step;
        if (v > end) {
            break;
        }
        if (!ticks.empty() && v <= ticks.back()) {
            continue; // below the value's resolution: one tick is enough
        }
        if (std::abs(v) < step * 1e-9) {
            v = 0; // no "-0" labels from rounding
        }
        ticks.push_back(v);
    }
    return ticks;
}

// Example: range 3 with step 10 halves to 5 and then to 2.5. The checks keep the loop from running
// forever on a zero, NaN or infinite step or range.
void FitYAxisStep(CGraphGridParams &params)
{
    const double range = params.yMax - params.yMin;
    if (!(range > 0) || !std::isfinite(range) || !(params.yStep > 0) || !std::isfinite(params.yStep)) {
        return;
    }
    while (params.yStep > range) {
        params.yStep /= 2;
    }
}

// Coarse steps come from the ranges alone; without a Dc that is the result.
void CalcGraphLayout(CGraphGridParams &params, Dc *dc)
{
    params.xStep = CalcTickStep(params.xMax - params.xMin, &params.xMinorStep, &params.xFormat);
    params.yStep = CalcTickStepY(params.yMax - params.yMin, &params.yMinorStep, &params.yFormat);
    if (dc == nullptr) {
        return;
    }
    // A fresh grid is laid out with the coarse steps only to learn the plot's size in pixels; it
    // is not inverted, but abs keeps the height positive either way.
    CGraphGrid trial;
    trial.Update(dc, params);
    const double width = trial.ValueToX(params.xMax) - trial.ValueToX(params.xMin);
    const double height = std::abs(trial.ValueToY(params.yMin) - trial.ValueToY(params.yMax));
    FitTickStepX(params, dc, width);
    FitTickStepY(params, dc, height);
}

// Without a Dc only the parameters change, and the plot rectangle keeps its previous layout.
void CGraphGrid::Update(Dc *dc, const CGraphGridParams &params)
{
    m_params = params;
    if (dc != nullptr) {
        CalcLayout(dc);
    }
}

void CGraphGrid::GetPlotRect(CRect *out) const
{
    if (out != nullptr) {
        *out = m_plot;
    }
}

namespace {

// The same for the vertical axis, whose values grow upwards unless inverted.
double PositionY(const CRect &plot, double v0, double v1, bool inverted, double v)
{
    // down is the distance from the top edge's side for the value; when not inverted it is taken
    // up from the bottom, so yMin sits at the bottom.
    const double down = Position(0, double(plot.bottom) - plot.top, v0, v1, v);
    return inverted ? plot.top + down : plot.bottom - down;
}

} // namespace

int CGraphGrid::ValueToY(double v) const
{
    // Adding 0.5 before Pixel's truncation rounds positive positions to the nearest pixel.
    return Pixel(PositionY(m_plot, m_params.yMin, m_params.yMax, m_yInverted, v) + 0.5);
}

double CGraphGrid::XToValue(double px) const
{
    // Inverts Position, with the same extra 0.1 pixel, which also keeps the divisor non-zero for a
    // plot of zero width.
    return m_params.xMin +
           (m_params.xMax - m_params.xMin) * (px - m_plot.left) / (double(m_plot.right) - m_plot.left + 0.1);
}

double CGraphGrid::YToValue(double py) const
{
    const double span = m_params.yMax - m_params.yMin;
    const double height = double(m_plot.bottom) - m_plot.top + 0.1;
    // Inverted, values grow downwards from the top edge; otherwise upwards from the bottom edge.
    return m_yInverted ? m_params.yMin + (py - m_plot.top) * span / height
                       : m_params.yMin + (m_plot.bottom - py) * span / height;
}

// From here on, the Zoom mappings use this snapshot instead of the current plot and ranges, even
// after Update changes them.
void CGraphGrid::BeginZoom()
{
    m_frozenPlot = m_plot;
    m_frozenX0 = m_params.xMin;
    m_frozenX1 = m_params.xMax;
    m_frozenY0 = m_params.yMin;
    m_frozenY1 = m_params.yMax;
    m_zoom = true;
}

int CGraphGrid::ZoomValueToX(double v) const
{
    if (!m_zoom) {
        return ValueToX(v);
    }
    return Pixel(Position(m_frozenPlot.left, m_frozenPlot.right, m_frozenX0, m_frozenX1, v) + 0.5);
}

int CGraphGrid::ZoomValueToY(double v) const
{
    if (!m_zoom) {
        return ValueToY(v);
    }
    return Pixel(PositionY(m_frozenPlot, m_frozenY0, m_frozenY1, m_yInverted, v) + 0.5);
}

QString CGraphGrid::Label(Axis axis, double value)
{
    const bool horizontal = axis == Axis::Top || axis == Axis::Bottom;
    // The text is formatted and given its unit first; a delegate then receives it and may rewrite
    // it in place for that axis.
    QString text = LabelFormat::Double(horizontal ? m_params.xFormat : m_params.yFormat, value);
    const QString &unit = horizontal ? m_params.xUnit : m_params.yUnit;
    if (!unit.isEmpty()) {
        text += unit;
    }
    if (m_delegate != nullptr) {
        switch (axis) {
        case Axis::Top: m_delegate->FormatTopLabel(this, value, text); break;
        case Axis::Bottom: m_delegate->FormatXLabel(this, value, text); break;
        case Axis::Left: m_delegate->FormatYLabel(this, value, text); break;
        case Axis::Right: m_delegate->FormatRightLabel(this, value, text); break;
        }
    }
    return text;
}

namespace {

unsigned FlagsOf(const CGraphGridParams &p, int axis)
{
    // The order matches the Axis enum, so axis must be 0 to 3.
    const unsigned flags[] = {p.topFlags, p.bottomFlags, p.leftFlags, p.rightFlags};
    return flags[axis];
}

} // namespace

// Returns, in pixels, how much room the title, labels and outward ticks take beyond the axis. It
// also returns half the length of the first and last labels, which can stick out past the plot's
// ends.
CGraphGrid::Side CGraphGrid::MeasureSide(Dc *dc, Axis axis)
{
    Side side;
    const unsigned flags = FlagsOf(m_params, static_cast<int>(axis));
    const bool horizontal = axis == Axis::Top || axis == Axis::Bottom;
    const int w = m_penWidth;
    auto size = [&](const QString &text, bool rotated) {
        return dc->MeasureText(rotated ? m_rotatedFont : m_labelFont, text);
    };
    // Across the axis: the height of unturned text beside a horizontal axis,
    // its width beside a vertical one; the reverse for turned text.
    auto across = [&](const QString &text, bool rotated) {
        const QSize s = size(text, rotated);
        return horizontal == rotated ? s.width() : s.height();
    };
    auto along = [&](const QString &text, bool rotated) {
        const QSize s = size(text, rotated);
        return horizontal == rotated ? s.height() : s.width();
    };
    const QString &title = horizontal ? m_params.xTitle : m_params.yTitle;
    // A rotated title takes precedence when both title bits are set.
    if (flags & GG_TITLE_ROTATED) {
        side.title = across(title, true);
    } else if (flags & GG_TITLE) {
        side.title = across(title, false);
    }
    if (flags & (GG_LABELS | GG_LABELS_ROTATED)) {
        const bool rotated = flags & GG_LABELS_ROTATED;
        const double min = horizontal ? m_params.xMin : m_params.yMin;
        const double max = horizontal ? m_params.xMax : m_params.yMax;
        // The labels measured are those of the actual ticks, so a delegate's rewritten text sets
        // the room.
        const std::vector<double> ticks = TickValues(min, max, horizontal ? m_params.xStep : m_params.yStep);
        int widest = 0;
        for (const double v : ticks) {
            widest = std::max(widest, across(Label(axis, v), rotated));
        }
        // The gap is counted in pen widths, so thicker pens push labels further out.
        side.labels = widest + (horizontal ? m_params.horizontalLabelGap : m_params.verticalLabelGap) * w;
        const bool clipFirst = horizontal ? m_params.clipFirstXLabel : m_params.clipFirstYLabel;
        const bool clipLast = horizontal ? m_params.clipLastXLabel : m_params.clipLastYLabel;
        // The first overhang uses the label of min itself, the last one the label of the last
        // tick.
        if (!clipFirst && std::isfinite(min)) {
            side.firstOverhang = along(Label(axis, min), rotated) / 2;
        }
        if (!clipLast && !ticks.empty()) {
            side.lastOverhang = along(Label(axis, ticks.back()), rotated) / 2;
        }
    }
    // Outward major ticks are 5 pen widths long and minor ones 3; the longer one sets the room.
    side.ticks = (flags & GG_MAJOR_OUT) ? 5 * w : (flags & GG_MINOR_OUT) ? 3 * w : 0;
    return side;
}

void CGraphGrid::CalcLayout(Dc *dc)
{
    const DcPen &current = dc->GetPen();
    // A null or thin pen counts as width 1, and widths are capped at 64.
    m_penWidth = current.IsNull() || current.width < 1 ? 1 : std::min(current.width, 64);
    const int w = m_penWidth;
    // Fonts and the A and B pens are taken on the first layout only; this flag is set nowhere
    // else, so later colour changes for A and B keep the old pens.
    if (m_fontsPending) {
        m_labelFont = dc->GetFont();
        m_rotatedFont = m_labelFont;
        // The rotated font is the label font with its escapement set to 900.
        m_rotatedFont.escapement = 900;
        m_penA = DcPen{PS_SOLID, w, m_params.lineColorA};
        m_penB = DcPen{PS_SOLID, w, m_params.lineColorB};
        m_fontsPending = false;
    }
    // The grid pen is rebuilt only when its colour has changed.
    if (!m_hasGridPen || m_gridPen.color != m_params.gridColor) {
        m_gridPen = DcPen{PS_SOLID, w, m_params.gridColor};
        m_hasGridPen = true;
    }
    for (int i = 0; i < 4; ++i) {
        m_sides[i] = MeasureSide(dc, static_cast<Axis>(i));
    }
    const Side &top = m_sides[0], &bottom = m_sides[1], &left = m_sides[2], &right = m_sides[3];
    auto sum = [](const Side &s) { return s.title + s.labels + s.ticks; };
    // Each margin is the larger of its side's own room and the overhang of the neighbouring sides'
    // end labels. Example: a left side of 40 and a bottom first overhang of 15 give a left margin
    // of 40.
    const int marginLeft = std::max(sum(left), std::max(top.firstOverhang, bottom.firstOverhang));
    const int marginRight = std::max(sum(right), std::max(top.lastOverhang, bottom.lastOverhang));
    const int marginTop = std::max(sum(top), std::max(left.lastOverhang, right.lastOverhang));
    const int marginBottom = std::max(sum(bottom), std::max(left.firstOverhang, right.firstOverhang));
    // Rectangles near the ends of the int range must not wrap around.
    auto at = [](long long v) { return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX)); };
    const CRect &o = m_params.outer;
    // When outer is the plot itself, the margins grow outwards into the bounds; otherwise they are
    // cut from outer to leave the plot.
    if (m_params.rectIsPlot) {
        // The top inset applies only when outer is the plot.
        m_plot = CRect(o.left, at(0LL + o.top + m_params.plotTopInset), o.right, o.bottom);
        m_bounds = CRect(at(0LL + o.left - marginLeft), at(0LL + o.top - marginTop), at(0LL + o.right + marginRight),
                         at(0LL + o.bottom + marginBottom));
    } else {
        m_plot = CRect(at(0LL + o.left + marginLeft), at(0LL + o.top + marginTop), at(0LL + o.right - marginRight),
                       at(0LL + o.bottom - marginBottom));
        m_bounds = o;
    }
}

DcPen CGraphGrid::PenFor(unsigned flags, const DcPen &startPen) const
{
    // Pen A wins when both pen bits are set; with neither, the pen the draw began with is used.
    if (flags & GG_PEN_A) {
        return m_penA;
    }
    if (flags & GG_PEN_B) {
        return m_penB;
    }
    return startPen;
}

namespace {

// Ticks across an axis at `edge`; `inward` is the direction into the plot.
void Ticks(Dc *dc, bool horizontal, const std::vector<int> &positions, int edge, int inward, int lengthIn,
           int lengthOut)
{
    for (const int pos : positions) {
        // A positive length points into the plot and a negative one out of it; a zero length draws
        // nothing.
        for (const int length : {lengthIn * inward, -lengthOut * inward}) {
            if (length == 0) {
                continue;
            }
            if (horizontal) {
                dc->MoveTo(pos, edge);
                dc->LineTo(pos, edge + length);
            } else {
                dc->MoveTo(edge, pos);
                dc->LineTo(edge + length, pos);
            }
        }
    }
}

} // namespace

// Draws axis lines and ticks through zero inside the plot. Both use the regular X or Y ticks, with
// the zero-line flags instead of a side's flags.
void CGraphGrid::DrawZeroLines(Dc *dc, const DcPen &startPen)
{
    const CGraphGridParams &p = m_params;
    const int w = m_penWidth;
    auto pixels = [](const std::vector<double> &values, auto map) {
        std::vector<int> out;
        out.reserve(values.size());
        for (const double v : values) {
            out.push_back(map(v));
        }
        return out;
    };
    auto toX = [this](double v) { return ValueToX(v); };
    auto toY = [this](double v) { return ValueToY(v); };
    // The horizontal line needs 0 strictly inside the Y range, while the vertical one below also
    // accepts 0 at either end of the X range.
    if (p.yMin < 0 && 0 < p.yMax) {
        const unsigned f = p.hZeroFlags;
        dc->SelectPen(PenFor(f, startPen));
        const int y = ValueToY(0);
        if (f & GG_AXIS_LINE) {
            dc->MoveTo(ValueToX(p.xMin), y);
            dc->LineTo(ValueToX(p.xMax), y);
        }
        // Bits 2 and 8 point up, 4 and 0x10 down.
        Ticks(dc, true, pixels(TickValues(p.xMin, p.xMax, p.xStep), toX), y, -1, (f & GG_MAJOR_IN) ? 5 * w : 0,
              (f & GG_MAJOR_OUT) ? 5 * w : 0);
        Ticks(dc, true, pixels(TickValues(p.xMin, p.xMax, p.xMinorStep), toX), y, -1, (f & GG_MINOR_IN) ? 3 * w : 0,
              (f & GG_MINOR_OUT) ? 3 * w : 0);
    }
    if (p.xMin <= 0 && 0 <= p.xMax) {
        const unsigned f = p.vZeroFlags;
        dc->SelectPen(PenFor(f, startPen));
        const int x = ValueToX(0);
        if (f & GG_AXIS_LINE) {
            dc->MoveTo(x, ValueToY(p.yMin));
            dc->LineTo(x, ValueToY(p.yMax));
        }
        // Bits 2 and 8 point right, 4 and 0x10 left.
        Ticks(dc, false, pixels(TickValues(p.yMin, p.yMax, p.yStep), toY), x, 1, (f & GG_MAJOR_IN) ? 5 * w : 0,
              (f & GG_MAJOR_OUT) ? 5 * w : 0);
        Ticks(dc, false, pixels(TickValues(p.yMin, p.yMax, p.yMinorStep), toY), x, 1, (f & GG_MINOR_IN) ? 3 * w : 0,
              (f & GG_MINOR_OUT) ? 3 * w : 0);
    }
}

// Draws one side in three steps: the axis line and ticks at the plot edge, then labels with
// clipping and collision checks, then the title beyond them.
void CGraphGrid::DrawSide(Dc *dc, Axis axis, const DcPen &startPen)
{
    const CGraphGridParams &p = m_params;
    const unsigned flags = FlagsOf(p, static_cast<int>(axis));
    const bool horizontal = axis == Axis::Top || axis == Axis::Bottom;
    const int w = m_penWidth;
    const Side &side = m_sides[static_cast<int>(axis)];
    int edge = 0;
    int inward = 1;
    switch (axis) {
    // Top is the edge of yMax unless the axis is inverted; inward 1 points down into the plot.
    case Axis::Top: edge = ValueToY(m_yInverted ? p.yMin : p.yMax); break;
    case Axis::Bottom:
        edge = ValueToY(m_yInverted ? p.yMax : p.yMin);
        inward = -1;
        break;
    case Axis::Left: edge = ValueToX(p.xMin); break;
    case Axis::Right:
        edge = ValueToX(p.xMax);
        inward = -1;
        break;
    }
    const double min = horizontal ? p.xMin : p.yMin;
    const double max = horizontal ? p.xMax : p.yMax;
    const double step = horizontal ? p.xStep : p.yStep;
    auto map = [&](double v) { return horizontal ? ValueToX(v) : ValueToY(v); };

    dc->SelectPen(PenFor(flags, startPen));
    if (flags & GG_AXIS_LINE) {
        if (horizontal) {
            dc->MoveTo(map(min), edge);
            dc->LineTo(map(max), edge);
        } else {
            dc->MoveTo(edge, map(min));
            dc->LineTo(edge, map(max));
        }
    }
    std::vector<int> major, minor;
    for (const double v : TickValues(min, max, step)) {
        major.push_back(map(v));
    }
    for (const double v : TickValues(min, max, horizontal ? p.xMinorStep : p.yMinorStep)) {
        minor.push_back(map(v));
    }
    Ticks(dc, horizontal, major, edge, inward, (flags & GG_MAJOR_IN) ? 5 * w : 0, (flags & GG_MAJOR_OUT) ? 5 * w : 0);
    Ticks(dc, horizontal, minor, edge, inward, (flags & GG_MINOR_IN) ? 3 * w : 0, (flags & GG_MINOR_OUT) ? 3 * w : 0);

    // The part of the plane the labels show in: all of it, or the inner
    // side of the plot's ends whose labels are clipped.
    CRect labelRegion(-Unbounded, -Unbounded, Unbounded, Unbounded);

    // Places a text centred on `pos` along the axis, `distance` pixels away
    // from the edge outwards. A label that would overlap a text of another
    // axis or a kept-out area is left out; the others stay where they are.
    auto place = [&](const QString &text, bool rotated, int pos, int distance, bool isLabel) {
        // Measured with the same font that the caller has selected for this text.
        const QSize s = dc->MeasureText(rotated ? m_rotatedFont : m_labelFont, text);
        // out points away from the plot, so texts grow outwards from the edge.
        const int out = -inward * distance;
        int x = 0;
        int y = 0;
        switch (axis) {
        case Axis::Top:
            dc->SetTextAlign(rotated ? TA_LEFT | TA_TOP : TA_LEFT | TA_BOTTOM);
            x = pos - (rotated ? s.height() : s.width()) / 2;
            y = edge + out;
            break;
        case Axis::Bottom:
            dc->SetTextAlign(rotated ? TA_RIGHT | TA_TOP : TA_LEFT | TA_TOP);
            x = pos - (rotated ? s.height() : s.width()) / 2;
            y = edge + out;
            break;
        case Axis::Left:
            dc->SetTextAlign(rotated ? TA_RIGHT | TA_BOTTOM : TA_RIGHT | TA_TOP);
            x = edge + out;
            y = pos - (rotated ? s.width() : s.height()) / 2;
            break;
        case Axis::Right:
            dc->SetTextAlign(rotated ? TA_RIGHT | TA_TOP : TA_LEFT | TA_TOP);
            x = edge + out;
            y = pos - (rotated ? s.width() : s.height()) / 2;
            break;
        }
        const CRect visible =
            dc->TextOutBox(x, y, text)
                .Intersect(isLabel ? labelRegion : CRect(-Unbounded, -Unbounded, Unbounded, Unbounded));
        // Only labels can be dropped; titles are always drawn.
        if (isLabel && !visible.IsRectEmpty() && Collides(axis, visible)) {
            return;
        }
        dc->TextOut(x, y, text);
        if (!visible.IsRectEmpty()) {
            // Recorded so that sides drawn later skip labels that would overlap this one.
            m_drawnTexts[std::size_t(axis)].Add(visible);
        }
    };

    if (flags & (GG_LABELS | GG_LABELS_ROTATED)) {
        const bool rotated = flags & GG_LABELS_ROTATED;
        const bool clipFirst = horizontal ? p.clipFirstXLabel : p.clipFirstYLabel;
        const bool clipLast = horizontal ? p.clipLastXLabel : p.clipLastYLabel;
        std::vector<double> values = TickValues(min, max, step);
        // The clip is narrowed only for clipped ends and restored after the labels.
        const std::optional<CRect> savedClip = dc->GetClipRect();
        if (!values.empty() && (clipFirst || clipLast)) {
            // Labels half outside the plot show their inner half.
            if (clipFirst) {
                // An extra tick beyond each clipped end lets its label show half, cut at the plot
                // edge.
                values.insert(values.begin(), values.front() - step);
            }
            if (clipLast) {
                values.push_back(values.back() + step);
            }
            CRect &region = labelRegion;
            const bool yDown = m_yInverted;
            if (horizontal) {
                region.left = clipFirst ? m_plot.left : region.left;
                region.right = clipLast ? m_plot.right : region.right;
            } else if (yDown) {
                region.top = clipFirst ? m_plot.top : region.top;
                region.bottom = clipLast ? m_plot.bottom : region.bottom;
            } else {
                region.bottom = clipFirst ? m_plot.bottom : region.bottom;
                region.top = clipLast ? m_plot.top : region.top;
            }
            dc->IntersectClipRect(region);
        }
        dc->SelectFont(rotated ? m_rotatedFont : m_labelFont);
        // Labels start beyond the outward ticks plus the label gap.
        const int distance = side.ticks + (horizontal ? p.horizontalLabelGap : p.verticalLabelGap) * w;
        for (const double v : values) {
            place(Label(axis, v), rotated, map(v), distance, true);
        }
        if (!values.empty() && (clipFirst || clipLast)) {
            dc->SelectClipRect(savedClip);
        }
    }
    if (flags & (GG_TITLE | GG_TITLE_ROTATED)) {
        const bool rotated = flags & GG_TITLE_ROTATED;
        dc->SelectFont(rotated ? m_rotatedFont : m_labelFont);
        // The sum is taken in long long so that two large pixel positions cannot overflow int.
        const int middle = static_cast<int>((static_cast<long long>(map(min)) + map(max)) / 2);
        // The title goes beyond both the ticks and the labels that MeasureSide made room for.
        place(horizontal ? p.xTitle : p.yTitle, rotated, middle, side.ticks + side.labels, false);
    }
}

bool CGraphGrid::Collides(Axis axis, const CRect &visible) const
{
    const auto overlaps = [&](const CRect &r) { return !visible.Intersect(r).IsRectEmpty(); };
    // Texts of the same axis are not checked, so neighbouring labels of one axis are never dropped
    // for each other.
    if (std::any_of(m_keepOut.begin(), m_keepOut.end(), overlaps)) {
        return true;
    }
    for (std::size_t other = 0; other < m_drawnTexts.size(); ++other) {
        if (other != std::size_t(axis) && m_drawnTexts[other].Overlaps(visible)) {
            return true;
        }
    }
    return false;
}

void CGraphGrid::Draw(Dc *dc)
{
    if (dc == nullptr) {
        return;
    }
    // The background mode, alignment, pen and font are saved here and put back at the end.
    const int oldMode = dc->SetBkMode(TRANSPARENT);
    const unsigned oldAlign = dc->GetTextAlign();
    const DcPen startPen = dc->GetPen();
    const DcFont oldFont = dc->GetFont();
    // The layout is redone on every draw, so pen width and text sizes match this Dc.
    CalcLayout(dc);
    // Cleared so that collisions are checked only against texts of this draw.
    for (CAxisTextBoxes &texts : m_drawnTexts) {
        texts.Clear();
    }
    const CGraphGridParams &p = m_params;
    if (p.hGridLines) {
        dc->SelectPen(m_gridPen);
        for (const double v : TickValues(p.yMin, p.yMax, p.yStep)) {
            const int y = ValueToY(v);
            dc->MoveTo(ValueToX(p.xMin), y);
            dc->LineTo(ValueToX(p.xMax), y);
        }
    }
    if (p.vGridLines) {
        dc->SelectPen(m_gridPen);
        for (const double v : TickValues(p.xMin, p.xMax, p.xStep)) {
            const int x = ValueToX(v);
            dc->MoveTo(x, ValueToY(p.yMin));
            dc->LineTo(x, ValueToY(p.yMax));
        }
    }
    // The grid goes first, so zero lines, ticks and labels are drawn over it.
    DrawZeroLines(dc, startPen);
    for (const Axis axis : {Axis::Top, Axis::Bottom, Axis::Left, Axis::Right}) {
        DrawSide(dc, axis, startPen);
    }
    dc->SetBkMode(oldMode);
    dc->SetTextAlign(oldAlign);
    dc->SelectPen(startPen);
    dc->SelectFont(oldFont);
}

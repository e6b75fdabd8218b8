/*
 * Draws the cumulative share of the potential classes against a normal-probability vertical scale.
 * BeginFrame (from the base) must run first: it picks the range, lays out `m_grid` and `m_plot`,
 * counts the class shares and draws the axes. Draw then adds the probability lines with labels
 * that never overlap, the potentials at both plot ends, the clipped cumulative curve, and the
 * active and passive limits snapped to classes. It finishes with EndFrame. EndLabels is used
 * twice, once to draw the end potentials and once through LabelKeepOut, so the grid's tick labels
 * keep clear of exactly those texts.
 */
#include "views/CorrCumulativeDistView.h"

#include "platform/draw/AaPolyline.h"
#include "platform/draw/Dc.h"
#include "platform/draw/FontScale.h"
#include "platform/draw/DrawLine.h"
#include "views/Kardo6Scheme.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

const std::vector<double> &SharedNormalTable()
{
    // The same for every view, so built once per process.
    static const std::vector<double> table = [] {
        // Walks x from -10 in steps of 0.001 and accumulates the normal density exp(-x*x/2)/norm.
        // `sum/n*(x+10)` is the mean density times the distance covered, so it approximates the
        // cumulative probability up to x. Each time that probability passes the next multiple of
        // 0.001, x is stored scaled so that -3 maps to 0 and 3 maps to 1. Entry k therefore holds
        // the height for a cumulative probability of k*0.1 percent; for example, entry 500 is
        // about x = 0, which gives 0.5. At most 1000 entries are kept.
        std::vector<double> t;
        double sum = 0;
        double threshold = 0;
        const double norm = std::sqrt(6.28318530718);
        for (int n = 1; t.size() < 1000; ++n) {
            const double x = -10 + (n - 1) * 0.001;
            if (x >= 10) {
                break;
            }
            sum += std::exp(-x * x / 2) / norm;
            if (sum / n * (x + 10) >= threshold) {
                t.push_back((x + 3) / 6);
                threshold += 0.001;
            }
        }
        return t;
    }();
    return table;
}

// The probabilities in percent that get a horizontal line, from the top of the plot down. Their
// order matters for the overlap test in Draw.
constexpr double Probabilities[] = {99.8, 99.0, 98.0, 95.0, 90.0, 80.0, 70.0, 50.0,
                                    30.0, 20.0, 10.0, 5.0,  2.0,  1.0,  0.2};

double UsableLimit(double value, double fallback)
{
    // NaN and infinities fall back to the default limit; finite values are bounded to ±1e6 mV
    // before they are snapped and stored.
    return std::isfinite(value) ? std::clamp(value, -1e6, 1e6) : fallback;
}

} // namespace

CCorrCumulativeDistView::CCorrCumulativeDistView(CCorrosionData *store)
    : CCorrDistributionFrame(store), m_normal(&SharedNormalTable())
{
    // Registering as delegate makes the grid call FormatYLabel, which blanks the left axis labels.
    m_grid.SetDelegate(this);
}

double CCorrCumulativeDistView::Quantile(int height, double percent) const
{
    const std::vector<double> &table = *m_normal;
    const double last = static_cast<double>(table.size() - 1);
    // `c` is the table index: percent divided by 0.1. NaN gives 0, and the clamp keeps `c` inside
    // the table. For example, 50 percent gives index 500, and 0.15 percent gives index 1.5, which
    // interpolates halfway between entries 1 and 2.
    const double c = std::isnan(percent) ? 0.0 : std::clamp(percent / 100 / 0.001, 0.0, last);
    const auto i = static_cast<std::size_t>(c);
    const auto j = static_cast<std::size_t>(std::ceil(c));
    const double t = table[i] + (table[j] - table[i]) * (c - static_cast<double>(i));
    // A table value of 0 lands on the plot's bottom and 1 on its top. For example, with a height
    // of 300 a value of 0.5 gives an offset of 150. Values outside 0..1 fall outside the plot.
    return height - t * height;
}

double CCorrCumulativeDistView::SnapToClass(double value, int resolution)
{
    // Shifts by 1000 so classes count from -1000, then rounds to the nearest multiple of
    // `resolution`. For example, -437 with a resolution of 10 gives trunc(56.3 + 0.5) = 56, and 56
    // * 10 - 1000 = -440.
    return std::trunc((value + 1000) / resolution + 0.5) * resolution - 1000;
}

void CCorrCumulativeDistView::FillAxisRecord(CGraphGridParams &p)
{
    p.rectIsPlot = false;
    p.topFlags = 0x01;
    p.bottomFlags = 0x35;
    p.leftFlags = 0x21;
    p.rightFlags = 0x01;
    p.hZeroFlags = 0x01;
    p.vZeroFlags = 0;
    p.hGridLines = false;
    p.vGridLines = true;
    p.clipFirstYLabel = p.clipLastYLabel = false;
    p.xTitle = QStringLiteral("mV");
    p.yUnit = QStringLiteral("%");
}

double CCorrCumulativeDistView::YMaximum(uint32_t largestShare) const
{
    // For example, a largest share of 500 gives 500 / 10 * 1.2 = 60. The result always lies
    // between 2 and 100.
    return std::clamp(largestShare / 10.0 * 1.2, 2.0, 100.0);
}

void CCorrCumulativeDistView::Draw(Dc *dc, int left, int top, int right, int bottom)
{
    if (dc == nullptr || m_store == nullptr) {
        return;
    }
    Frame frame;
    BeginFrame(dc, CRect(left, top, right, bottom),
               CRect(left + ScaledPixels(40), top + ScaledPixels(12), right - ScaledPixels(27), bottom - 5), frame);
    const CKardo6Scheme *scheme = GetColorScheme();
    const int h = m_plot.bottom - m_plot.top;

    // Probability lines and their labels; near the ends the lines crowd,
    // and a label that would run into the one above it is left out.
    dc->SelectFont(scheme->LabelFont());
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    // The labels sit on the frame's background, in either look.
    dc->SetBkMode(TRANSPARENT);
    const int labelHeight = dc->GetTextExtent(QStringLiteral("0")).height();
    // Bottom of the last label drawn. It starts at INT_MIN so the first label is always written.
    // Because the probabilities descend, each y lies below the previous one, and only the label
    // just above needs checking.
    int freeFrom = INT_MIN;
    for (const double p : Probabilities) {
        const int y = m_plot.top + static_cast<int>(Quantile(h, p));
        DrawLine(dc, m_plot.left, y, m_plot.right, y, 1, 0x3C3C3C);
        CRect label(0, y - ScaledPixels(8), m_plot.left - ScaledPixels(5), y + ScaledPixels(32));
        if (label.top < freeFrom) {
            continue;
        }
        dc->DrawText(QString::asprintf("%0.1f%%", p), &label, DT_RIGHT | DT_VCENTER | DT_NOPREFIX);
        // A later label is skipped when its rectangle starts above this label's top plus one text
        // height.
        freeFrom = label.top + labelHeight;
    }

    // Potentials at both ends of the plot.
    dc->SetTextColor(scheme->snapshotColor);
    dc->SetBkMode(OPAQUE);
    // Opaque text on the background colour, so the end potentials blank out the grid lines behind
    // them. The old background colour is put back afterwards.
    const COLORREF oldBk = dc->SetBkColor(scheme->backgroundColor);
    for (EndLabel &label : EndLabels(dc)) {
        dc->DrawText(label.text, &label.rect, DT_CENTER | DT_NOPREFIX);
    }
    dc->SetBkColor(oldBk);

    // Only the curve is clipped. RestoreClip follows before the limits, so their labels are drawn
    // with the Dc's previous clip.
    ClipToPlot(dc, m_plot);
    if (frame.counted) {
        const int n = ClassCount(frame.res);
        std::vector<double> xs(static_cast<std::size_t>(n));
        std::vector<double> ys(static_cast<std::size_t>(n));
        // The shares count hundred-thousandths of a percent of the readings in each class. For
        // example, a share of 250000 adds 25 percent.
        double below = 0; // percent of the readings in the classes left of c
        for (int c = 0; c < n; ++c) {
            // Each point sits at the left boundary of class c, at the height of the share below
            // it. The first point is therefore at 0 percent and the curve rises class by class.
            xs[static_cast<std::size_t>(c)] = m_grid.ValueToX(c * frame.res - 1000);
            ys[static_cast<std::size_t>(c)] = m_plot.top + std::trunc(Quantile(h, below));
            below += frame.shares[static_cast<std::size_t>(c)] / 10000.0;
        }
        // Keeps the colour's RGB bits and sets the top byte to 0xFF, so the antialiased line is
        // drawn fully opaque.
        DrawAAPolyline(dc, xs.data(), ys.data(), n, 2.0, (scheme->cumulativeCurveColor & 0xFFFFFFu) | 0xFF000000u);
    }
    RestoreClip(dc);

    // The limits on the class grid. They are snapped in potentials, not in
    // pixels, so they stay where they are whatever the plot's width, and
    // written back only when snapping changed them.
    double active = 0, passive = 0, resolution = 0;
    m_store->GetCumulativeViewParams(&active, &passive, &resolution);
    active = UsableLimit(active, -400);
    passive = UsableLimit(passive, -100);
    const double a = SnapToClass(active, frame.res);
    const double b = SnapToClass(passive, frame.res);
    const double lo = std::min(a, b);
    const double hi = std::max(a, b);
    // The snapped limits are ordered here: stored limits of -100 and -400 come back as -400 and
    // -100. The write also runs when the stored resolution differs from the one drawn.
    if (lo != active || hi != passive || resolution != frame.res) {
        m_store->SetCumulativeViewParams(lo, hi, frame.res);
    }
    dc->SelectFont(scheme->LegendTitleFont());
    dc->SetBkMode(TRANSPARENT);
    // The lower limit's text goes to the left of its line and the upper one's to the right, so the
    // two texts point away from each other.
    DrawLimit(dc, lo, scheme->GetScaleColor(7, 0), true);
    DrawLimit(dc, hi, 0x50FF00, false);
    EndFrame(dc);
}

std::vector<CCorrCumulativeDistView::EndLabel> CCorrCumulativeDistView::EndLabels(Dc *dc) const
{
    std::vector<EndLabel> labels;
    // One label for each plot edge, each centred in a rectangle 50 scaled pixels to either side of
    // that edge.
    for (const int edge : {m_plot.left, m_plot.right}) {
        EndLabel label;
        const int half = ScaledPixels(50);
        label.rect = CRect(edge - half, m_plot.bottom + ScaledPixels(6), edge + half, m_plot.bottom + half);
        // A precision of 0 writes the potential in whole millivolts at that edge.
        label.text = QString::asprintf("%0.*f %s", 0, m_grid.XToValue(edge), "mV");
        const QSize size = dc->GetTextExtent(label.text);
        // A pixel more on either side than centring gives, against rounding.
        const int left = label.rect.left + (label.rect.Width() - size.width()) / 2 - 1;
        label.box = CRect(left, label.rect.top, left + size.width() + 2, label.rect.top + size.height());
        labels.push_back(label);
    }
    return labels;
}

std::vector<CRect> CCorrCumulativeDistView::LabelKeepOut(Dc *dc) const
{
    std::vector<CRect> boxes;
    // Only the text boxes are given, not the wider centring rectangles, so tick labels give way
    // just where text is drawn. BeginFrame selects the label font before calling this, which is
    // the font the end labels are drawn in.
    for (const EndLabel &label : EndLabels(dc)) {
        boxes.push_back(label.box);
    }
    return boxes;
}

void CCorrCumulativeDistView::DrawLimit(Dc *dc, double value, COLORREF colour, bool labelLeft)
{
    // A full-height vertical line at the potential. Its text sits in a 100-pixel-wide box kept 5
    // pixels off the line, ending 3 pixels above the plot's bottom.
    const int x = m_grid.ValueToX(value);
    DrawLine(dc, x, m_plot.top, x, m_plot.bottom, 1, colour);
    dc->SetTextColor(colour);
    const QString text = QString::asprintf("%0.0f %s", value, "mV");
    const int width = ScaledPixels(100);
    const int gap = ScaledPixels(5);
    const int top = m_plot.bottom - ScaledPixels(50);
    const int bottom = m_plot.bottom - ScaledPixels(3);
    CRect rect = labelLeft ? CRect(x - width, top, x - gap, bottom) : CRect(x + gap, top, x + width, bottom);
    dc->DrawText(text, &rect, (labelLeft ? DT_RIGHT : DT_LEFT) | DT_BOTTOM | DT_NOPREFIX);
}

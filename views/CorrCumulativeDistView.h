#pragma once

#include "views/CorrDistributionFrame.h"

#include <vector>

// The cumulative share of the potentials of a corrosion series on a
// normal-probability scale, with the series' active and passive limits
// snapped to the class grid.
class CCorrCumulativeDistView : public CCorrDistributionFrame, public CGraphGridDelegate
{
public:
    explicit CCorrCumulativeDistView(CCorrosionData *store);

    void Draw(Dc *dc, int left, int top, int right, int bottom) override;
    // The left axis carries no labels: the view writes probabilities.
    void FormatYLabel(CGraphGrid *, double, QString &text) override { text.clear(); }

    // The offset from the plot's top of a probability in percent, for a
    // plot `height` pixels high.
    double Quantile(int height, double percent) const;
    // A potential moved to the nearest class boundary.
    static double SnapToClass(double value, int resolution);
    const std::vector<double> &NormalTable() const { return *m_normal; }

protected:
    void FillAxisRecord(CGraphGridParams &params) override;
    double YMaximum(uint32_t largestShare) const override;
    std::vector<CRect> LabelKeepOut(Dc *dc) const override;

private:
    struct EndLabel
    {
        CRect rect; // the rectangle the text is centred in
        CRect box;  // the text's own
        QString text;
    };
    // The potentials written below both ends of the plot.
    std::vector<EndLabel> EndLabels(Dc *dc) const;
    void DrawLimit(Dc *dc, double value, COLORREF colour, bool labelLeft);

    const std::vector<double> *m_normal;
};

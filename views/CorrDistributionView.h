#pragma once

#include "views/CorrDistributionFrame.h"

// The potentials of a corrosion series as a histogram: one bar per class,
// its height the class's share of the readings in percent.
class CCorrDistributionView : public CCorrDistributionFrame
{
public:
    explicit CCorrDistributionView(CCorrosionData *store) : CCorrDistributionFrame(store) {}

    void Draw(Dc *dc, int left, int top, int right, int bottom) override;

protected:
    void FillAxisRecord(CGraphGridParams &params) override;
    void AfterLayout(CGraphGridParams &params) override { params.rectIsPlot = true; }
    double YMaximum(uint32_t largestShare) const override;
};

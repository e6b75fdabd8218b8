#include "views/CoverScanLayout.h"

#include "views/GraphGrid.h"
#include "views/PanZoom.h"

#include <algorithm>
#include <cmath>

namespace CoverScanLayout {

namespace {
constexpr double MinSpanMm = 250.0;
constexpr double MaxSpanMm = 9e9;
constexpr double LimitMm = 1000000.0;
} // namespace

void SetUpX(CPanZoom &pz, double xMin, double xMax, bool limitToData, double fx, double current)
{
    pz.SetMinSpanX(MinSpanMm * fx);
    if (limitToData && xMax - xMin >= MinSpanMm * fx) {
        pz.SetMaxSpanX(std::max(MinSpanMm * fx, std::min(MaxSpanMm * fx, xMax - xMin)));
        pz.SetLimitsX(xMin, xMax);
        pz.SetViewX(xMin, std::min(std::max(xMax, xMin + MinSpanMm * fx), xMin + MaxSpanMm * fx));
        return;
    }
    pz.SetMaxSpanX(MaxSpanMm * fx);
    pz.SetLimitsX(-LimitMm * fx, LimitMm * fx);
    double b = std::min(-100 * fx, xMin);
    double e = std::min(std::max(1000 * fx, xMax), b + MaxSpanMm * fx);
    if (current > e) {
        b += current - e;
        e = current;
    }
    pz.SetViewX(b, e);
    pz.SetMaxSpanX(e - b);
}

void SetUpY(CPanZoom &pz, double yExtent, bool limitToData, double rowSpan, int currentLine)
{
    pz.SetMinSpanY(rowSpan);
    if (limitToData) {
        pz.SetMaxSpanY(yExtent);
        pz.SetLimitsY(0, yExtent);
        pz.SetViewY(0, yExtent);
    } else {
        pz.SetMaxSpanY(62 * rowSpan);
        pz.SetLimitsY(0, 62 * rowSpan);
        pz.SetViewY(0, std::max(10, currentLine + 1) * rowSpan);
    }
}

void FitSteps(CGraphGridParams &params, Dc *dc, double rowSpan)
{
    CalcGraphLayout(params, dc);
    if (rowSpan > 0 && params.yStep > 0) {
        params.yStep = std::ceil(params.yStep / rowSpan) * rowSpan;
    }
    FitYAxisStep(params);
}

void Reset(CPanZoom &pz, double fx, double rowSpan)
{
    pz.SetMinSpanX(MinSpanMm * fx);
    pz.SetMaxSpanX(MaxSpanMm * fx);
    pz.SetLimitsX(-LimitMm * fx, LimitMm * fx);
    pz.SetViewX(-100 * fx, 1000 * fx);
    pz.SetMinSpanY(rowSpan);
    pz.SetMaxSpanY(62 * rowSpan);
    pz.SetLimitsY(0, 62 * rowSpan);
    pz.SetViewY(0, 62 * rowSpan);
    pz.SetMarginsX(0, 0);
    pz.SetMarginsY(0, 0);
    pz.SetElasticityX(0);
    pz.SetElasticityY(0);
    pz.SetInertiaX(false);
    pz.SetInertiaY(false);
    pz.SetBounceX(false);
    pz.SetBounceY(false);
}

} // namespace CoverScanLayout

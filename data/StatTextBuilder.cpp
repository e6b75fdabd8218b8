#include "data/StatTextBuilder.h"

#include "data/CorrosionData.h"
#include "data/CorrosionSettings.h"
#include "data/DisplayUnits.h"

#include <cmath>
#include <vector>

using namespace DisplayUnits;

CStatTextBuilder::CStatTextBuilder(CCorrosionData *corrosion) : m_corrosion(corrosion) {}

bool CStatTextBuilder::GetCorrosionStats(int unitSystem, CCorrosionStatText &texts) const
{
    if (m_corrosion == nullptr) {
        return false;
    }
    texts.Reset();
    std::vector<uint32_t> histogram(CCorrosionData::HistogramClasses);
    uint32_t largestShare = 0;
    uint32_t below = 0;
    uint32_t above = 0;
    TCorrosionSummary summary;
    const bool counted = m_corrosion->ComputeStatistics(histogram.data(), &largestShare, 0, &below,
                                                        &above, 1, &summary,
                                                        CCorrosionData::AllLines);
    double lengthMm = 0.0;
    m_corrosion->GetMeasuredLineStats(nullptr, &lengthMm);

    texts.unit = CCorrosionSettings::UnitMillivolt();
    texts.count = QString::number(summary.count);
    // Without a single potential there is no mean or extreme to show; the
    // zeros of the empty summary would read as measured values.
    if (counted) {
        texts.median = QString::number(std::lround(summary.median));
        texts.mean = Fixed(summary.mean, 1);
        texts.smallest = QString::number(summary.smallest);
        texts.largest = QString::number(summary.largest);
        texts.deviation = Fixed(summary.deviation, 1);
    }
    const bool imperial = unitSystem == 2;
    texts.length = Fixed(lengthMm * (imperial ? InchPerMm : 1.0), imperial ? 2 : 0);
    return true;
}

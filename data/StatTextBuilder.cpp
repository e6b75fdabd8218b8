/*
 * Turns the results of a cover store and a corrosion store into display strings. Each Get method
 * resets its record to dashes, has the store compute, and formats the results in millimetres or
 * inches through CoverUnit and Scaled. GetCoverStats and GetDbvStats set the store's DBV cut
 * through ComputeCoverStatistics, and the cut stays set afterwards. Value texts are only filled
 * when something was counted.
 */
#include "data/StatTextBuilder.h"

#include "platform/OutParam.h"
#include "resources/StringIds.h"

#include "data/CorrosionData.h"
#include "data/CorrosionSettings.h"
#include "data/CovermeterData.h"
#include "data/DisplayUnits.h"
#include "platform/StringTable.h"

#include <array>
#include <cmath>
#include <vector>

using namespace DisplayUnits;

namespace {

// Unit of cover values, with the decimals of whole-millimetre values;
// averages get one more.
TUnit CoverUnit(int unitSystem)
{
    // Unit system 2 gives inches with two decimals; any other value gives whole millimetres.
    return unitSystem == 2 ? TUnit{InchSign(), InchPerMm, 2} : TUnit{QStringLiteral("mm"), 1.0, 0};
}

QString Scaled(double mm, const TUnit &unit, int extraDecimals = 0)
{
    // For example, 42.37 mm in the mm unit with one extra decimal is formatted with one decimal.
    return Fixed(mm * unit.factor, unit.precision + extraDecimals);
}

// The bar-cover statistics without a limit, with the DBV cut on or off.
bool ComputeCoverStatistics(CCovermeterData &store, bool dbvCut, int selector)
{
    store.SetDbvCut(dbvCut);
    // The histogram and counters are scratch outputs and are dropped; the limit passed is 0.
    std::array<int, 256> histogram{};
    int largestPerMille = 0;
    int largestMm = 0;
    int below = 0;
    int above = 0;
    int cut = 0;
    return store.ComputeStatistics(histogram, largestPerMille, largestMm, 0, below, above, cut, selector);
}

// Count, unit and the values of a cover or snapshot evaluation; averages get
// one decimal more than the whole-millimetre extremes.
void FillNormalTexts(CCorrosionStatText &texts, const TUnit &unit, int count, bool counted, double mean, double median,
                     int smallest, int largest, double deviation)
{
    // The count is written even when it is 0, while the unit is always set.
    texts.count = QString::number(count);
    texts.unit = unit.text;
    // When nothing was counted, the value texts keep the "-" from the caller's Reset.
    if (counted) {
        texts.mean = Scaled(mean, unit, 1);
        texts.median = Scaled(median, unit, 1);
        texts.smallest = Scaled(smallest, unit);
        texts.largest = Scaled(largest, unit);
        texts.deviation = Scaled(deviation, unit, 1);
    }
}

} // namespace

CStatTextBuilder::CStatTextBuilder(CCovermeterData *cover, CCorrosionData *corrosion)
    : m_cover(cover), m_corrosion(corrosion)
{
}

// Without a single value there is nothing to average: the value texts stay
// "-" instead of showing the zeros of an empty evaluation as measured.

bool CStatTextBuilder::GetCoverStats(int unitSystem, int selector, CCorrosionStatText &texts) const
{
    if (m_cover == nullptr) {
        return false;
    }
    texts.Reset();
    const TUnit unit = CoverUnit(unitSystem);
    int64_t lengthMm = 0;
    // Only the length is asked for; the first output is not wanted.
    m_cover->GetScannedLineStats(nullptr, &lengthMm);
    // Computes with the DBV cut off; GetDbvResults below reads what this computed.
    const bool counted = ComputeCoverStatistics(*m_cover, false, selector);
    uint8_t smallest = 0;
    uint8_t largest = 0;
    double median = 0.0;
    double mean = 0.0;
    double deviation = 0.0;
    int count = 0;
    // The extremes come back as whole millimetres in 0 to 255.
    m_cover->GetDbvResults(&smallest, &largest, &median, &mean, &deviation, &count);
    FillNormalTexts(texts, unit, count, counted, mean, median, smallest, largest, deviation);
    // The length is written even when nothing was counted.
    texts.length = Scaled(static_cast<double>(lengthMm), unit, 1);
    return true;
}

bool CStatTextBuilder::GetDbvStats(int unitSystem, int selector, CCoverStatText &texts, uint32_t *verdictColor5,
                                   uint32_t *verdictColor10) const
{
    if (m_cover == nullptr) {
        return false;
    }
    texts.Reset();
    const TUnit unit = CoverUnit(unitSystem);
    // A minimum of 0 means no limit: no percentage below it and no verdicts.
    const int minLimit = m_cover->GetSettings().minLimit;
    // Its result is not used; ComputeDbvStatistics decides whether the selection can be evaluated.
    ComputeCoverStatistics(*m_cover, true, selector);
    double median = 0.0;
    double mean = 0.0;
    double deviation = 0.0;
    double percentBelow = 0.0;
    double quantile5 = 0.0;
    double quantile10 = 0.0;
    int count = 0;
    if (!m_cover->ComputeDbvStatistics(median, mean, deviation, percentBelow, quantile5, quantile10, count, selector)) {
        return false;
    }
    texts.unit = unit.text;
    // With no values only the unit is set; everything else stays "-".
    if (count <= 0) {
        return true;
    }
    texts.count = QString::number(count);
    texts.mean = Scaled(mean, unit, 1);
    texts.median = Scaled(median, unit, 1);
    if (minLimit != 0) {
        texts.percentBelow = Fixed(percentBelow, 1) + u'%';
    }
    texts.quantile5 = Scaled(quantile5, unit);
    texts.quantile10 = Scaled(quantile10, unit);

    // With no limit or a zero quantile the verdict is cleared to empty and the colour is left
    // alone. Otherwise a limit of 30 and a quantile of 28.5 are not accepted, giving
    // NotAcceptedColor, which is red in 0x00BBGGRR.
    const auto verdict = [minLimit](double quantile, QString &text, uint32_t *color) {
        if (minLimit == 0 || quantile == 0.0) {
            text.clear();
            return;
        }
        const bool accepted = quantile >= minLimit;
        text = LoadResString(accepted ? IdsAccepted : IdsNotAccepted);
        SetOut(color, accepted ? AcceptedColor : NotAcceptedColor);
    };
    verdict(quantile5, texts.verdict5, verdictColor5);
    verdict(quantile10, texts.verdict10, verdictColor10);
    return true;
}

bool CStatTextBuilder::GetSpacingStats(int unitSystem, int selector, CSpacingStatText &texts) const
{
    if (m_cover == nullptr) {
        return false;
    }
    texts.Reset();
    const TUnit unit = CoverUnit(unitSystem);
    texts.unit = unit.text;
    int count = 0;
    double mean = 0.0;
    double median = 0.0;
    double deviation = 0.0;
    double smallest = 0.0;
    double largest = 0.0;
    // Its result is not used; the count alone decides whether values are shown.
    m_cover->ComputeLineStatistics(count, mean, median, deviation, smallest, largest, selector);
    texts.count = QString::number(count);
    if (count > 0) {
        // Spacing values get no extra decimal, unlike cover averages.
        texts.mean = Scaled(mean, unit);
        texts.median = Scaled(median, unit);
        texts.deviation = Scaled(deviation, unit);
        texts.smallest = Scaled(smallest, unit);
        texts.largest = Scaled(largest, unit);
    }
    return true;
}

bool CStatTextBuilder::GetSnapshotStats(int unitSystem, CCorrosionStatText &texts) const
{
    if (m_cover == nullptr) {
        return false;
    }
    texts.Reset();
    const TUnit unit = CoverUnit(unitSystem);
    int count = 0;
    int smallest = 0;
    int largest = 0;
    double median = 0.0;
    double mean = 0.0;
    double deviation = 0.0;
    m_cover->ComputeSnapshotStatistics(&count, &smallest, &largest, &median, &mean, &deviation, nullptr);
    // Here the count alone decides whether values are shown.
    FillNormalTexts(texts, unit, count, count > 0, mean, median, smallest, largest, deviation);
    return true;
}

bool CStatTextBuilder::GetCorrosionStats(int unitSystem, CCorrosionStatText &texts) const
{
    if (m_corrosion == nullptr) {
        return false;
    }
    texts.Reset();
    // A scratch histogram with one slot per class; only the summary is used.
    std::vector<uint32_t> histogram(CCorrosionData::HistogramClasses);
    uint32_t largestShare = 0;
    uint32_t below = 0;
    uint32_t above = 0;
    TCorrosionSummary summary;
    const bool counted = m_corrosion->ComputeStatistics(histogram.data(), &largestShare, 0, &below, &above, 1, &summary,
                                                        CCorrosionData::AllLines);
    double lengthMm = 0.0;
    m_corrosion->GetMeasuredLineStats(nullptr, &lengthMm);

    // Potentials are always in mV; only the length follows the unit system.
    texts.unit = CCorrosionSettings::UnitMillivolt();
    texts.count = QString::number(summary.count);
    if (counted) {
        // Rounded to whole mV, half away from zero: -212.5 becomes "-213".
        texts.median = QString::number(std::lround(summary.median));
        texts.mean = Fixed(summary.mean, 1);
        texts.smallest = QString::number(summary.smallest);
        texts.largest = QString::number(summary.largest);
        texts.deviation = Fixed(summary.deviation, 1);
    }
    const bool imperial = unitSystem == 2;
    // Whole millimetres, or inches with two decimals.
    texts.length = Fixed(lengthMm * (imperial ? InchPerMm : 1.0), imperial ? 2 : 0);
    return true;
}

/*
 * Turns a mean probe signal into a cover depth in tenths of a millimetre from settings frozen at
 * construction. ComputeCover either uses neighbour-corrected network models, with the last network
 * and its last result cached, or a per-family cubic, cached by family, diameter and spacing. It
 * then applies a range check, an offset subtraction and a progressive addition. EstimateDiameter
 * searches over ComputeCover, and CheckSignalRange evaluates it at the family's signal limits. The
 * caches make results depend on nothing but the arguments, though calls do mutate the object.
 */
#include "data/CoverCalculator.h"

#include "data/CoverPhysicsTables.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int ProgressiveAddition = 10; // tenths

// Diameters 10 and 14–18 get 1 mm more cover when the progressive calculation is selected.
bool GetsProgressiveAddition(int diameter)
{
    return diameter == 10 || (diameter >= 14 && diameter <= 18);
}

} // namespace

// The network path needs both correction flags, an X diameter no larger than the Y diameter, and
// measuring range 0.
CCoverCalculator::CCoverCalculator(const TCoverEvalSettings &s)
    : m_formula{.networkOn = s.neighbourCorrection && s.correctionAvailable && s.diameterX <= s.diameterY &&
                             s.measuringRange == 0,
                .model = s.correctionModel,
                .spacingX = static_cast<double>(s.spacingX),
                .diameterY = static_cast<double>(s.diameterY),
                .spacingY = static_cast<double>(s.spacingY),
                .coverOffset = s.coverOffset,
                .progressive = s.coverCalculation == 1,
                .measuringRange = s.measuringRange}
{
}

bool CCoverCalculator::UsesNetwork(bool noNetwork) const
{
    return m_formula.networkOn && !noNetwork;
}

// The network is rebuilt only when the diameter changes. Signals reaching here are at least 0.2,
// so the -1 sentinel always forces a fresh evaluation after a rebuild.
double CCoverCalculator::NetworkCover(int diameter, double signal)
{
    if (!m_network || diameter != m_networkDiameter) {
        m_network.emplace(diameter, m_formula.spacingX, m_formula.diameterY, m_formula.spacingY);
        m_networkDiameter = diameter;
        m_lastNetworkSignal = -1.0;
    }
    if (signal != m_lastNetworkSignal) {
        m_lastNetworkSignal = signal;
        m_lastNetworkCover = m_network->Evaluate(signal);
    }
    return m_lastNetworkCover;
}

double CCoverCalculator::ComputeCover(std::uint16_t flags, int diameter, int spacing, bool noOffset, double meanSignal,
                                      bool keepOutOfRange, bool noNetwork, bool subtractOffset, int extraOffset)
{
    double cover = 0.0;
    int maximum = 255;
    if (UsesNetwork(noNetwork)) {
        const float m = static_cast<float>(meanSignal);
        // Signals of 0.2 or less are evaluated as 0.21.
        const double s = m > 0.2f ? m : 0.21f;
        if (m_formula.model == 1) {
            cover = NetworkCover(diameter, s) + (noOffset ? 0.0 : CoverTables::ProbeOffsetMm);
        } else {
            cover = NeighbourCorrectedCover(m_formula.model, diameter, m_formula.spacingX, m_formula.diameterY,
                                            m_formula.spacingY, s, noOffset);
        }
    } else {
        // The low byte selects the family. With no family the cover stays 0 and the limit 255.
        const int family = FamilyOfCode(flags & 0xFFu);
        if (family != FamilyNone) {
            if (family != m_family || diameter != m_diameter || spacing != m_spacing) {
                m_family = family;
                m_diameter = diameter;
                m_spacing = spacing;
                m_cubic = &CoverCubic(family, diameter);
                m_correction = SpacingCorrectionFor(family, spacing);
                m_maximum = MaxCover(family, diameter);
            }
            const float x = SignalToX(static_cast<float>(meanSignal));
            cover = std::max(0.0, CoverFromCubic(*m_cubic, m_correction, noOffset, x));
            maximum = m_maximum;
        }
    }
    cover *= 10.0;
    // The whole-millimetre check saturates where a byte would have wrapped.
    if (!keepOutOfRange && std::min(255.0, std::floor((cover + 0.5) / 10.0)) > maximum) {
        cover = CoverNoValue;
    }
    // A no-value result returns unchanged. Otherwise coverOffset in mm and extraOffset in tenths
    // are taken off, floored at 0: offset 5, extra 3 and cover 400 leave 347.
    if (subtractOffset) {
        if (cover >= CoverNoValue) {
            return cover;
        }
        const double subtract = m_formula.coverOffset * 10.0 + extraOffset;
        cover = cover > subtract ? cover - subtract : 0.0;
    }
    if (cover < CoverNoValue && m_formula.progressive && GetsProgressiveAddition(diameter)) {
        cover += ProgressiveAddition;
    }
    return cover;
}

// Stage one steps the signal until the cover computed with diameterSetting stops approaching
// measuredCover. Stage two picks the diameter from 1 to 42 whose cover at that signal best matches
// referenceCover.
int CCoverCalculator::EstimateDiameter(int measuredCover, int diameterSetting, int referenceCover)
{
    if (m_formula.measuringRange < 0 || m_formula.measuringRange > 2) {
        return EstimateFailed;
    }
    const std::uint16_t code = static_cast<std::uint16_t>(CodeOfFamily(m_formula.measuringRange));
    const double measured = measuredCover * 10.0;

    // Step through the signal until the error stops falling. With a large
    // calibration diameter the weakest signals lie beyond the measuring range
    // and give no cover at all; that leading run is passed over, or the search
    // would stop at once on two equal errors and always fail.
    double bestError = 10000.0;
    float bestSignal = 0.0f;
    bool seenValue = false;
    for (float s = 0.0f; s < 500.0f; s += 0.1f) {
        const double cover = ComputeCover(code, diameterSetting, 0, true, s, false, true, false, 0);
        if (!seenValue) {
            if (cover >= CoverNoValue) {
                continue;
            }
            seenValue = true;
        }
        const double error = std::fabs(measured - cover);
        if (!(error < bestError)) {
            break;
        }
        bestError = error;
        bestSignal = s;
    }
    // A best signal below 0.2 means no usable match was found.
    if (bestSignal < 0.2f) {
        return EstimateFailed;
    }

    const double reference = referenceCover * 10.0;
    double bestDiameterError = 10000.0;
    int result = EstimateFailed;
    for (int d = 1; d <= 42; ++d) {
        const double error = std::fabs(reference - ComputeCover(code, d, 0, true, bestSignal, false, true, false, 0));
        if (error < bestDiameterError) {
            bestDiameterError = error;
            result = d;
        } else if (d > 40 && result >= 40) {
            return EstimateFailed;
        }
    }
    return result;
}

// Returns 2 below the family's minimum signal, and 1 above its maximum or when ProbeFlagBit3 is
// set; otherwise 0. When cover is given, it gets the out-of-range cover computed at the violated
// limit signal.
int CCoverCalculator::CheckSignalRange(double *cover, unsigned probeCode, int diameter, int spacing, double meanSignal,
                                       bool noOffset)
{
    const int family = FamilyOfCode(probeCode);
    const double minSignal = FamilyMinSignal(family);
    const double maxSignal = FamilyMaxSignal(family);
    const std::uint16_t flags = static_cast<std::uint16_t>(probeCode & 0xFFu);
    if (meanSignal < minSignal) {
        if (cover) {
            *cover = ComputeCover(flags, diameter, spacing, noOffset, minSignal, true, false, false, 0);
        }
        return 2;
    }
    if (meanSignal > maxSignal || (probeCode & ProbeFlagBit3)) {
        if (cover) {
            *cover = ComputeCover(flags, diameter, spacing, noOffset, maxSignal, true, false, false, 0);
        }
        return 1;
    }
    return 0;
}

#pragma once

#include "data/CoverPhysics.h"
#include "data/CoverTypes.h"

#include <optional>

// Turns mean signals into covers with the evaluation settings of one series.
// It copies what it needs from the settings, so a pass over a whole series
// builds one and evaluates every reading with it; the network for the
// neighbouring-bar correction is built once per bar diameter.
class CCoverCalculator
{
public:
    explicit CCoverCalculator(const TCoverEvalSettings &settings);

    // Cover in tenths of a millimetre (CoverNoValue out of range).
    double ComputeCover(std::uint16_t flags, int diameter, int spacing, bool noOffset, double meanSignal,
                        bool keepOutOfRange, bool noNetwork, bool subtractOffset, int extraOffset);

    // The cover calibration: the diameter 1..42 that explains a reference
    // cover measured with the instrument set to a known diameter; 41 or more
    // means failure.
    int EstimateDiameter(int measuredCover, int diameterSetting, int referenceCover);

    // 0 in range, 1 too strong, 2 too weak; out of range, *cover becomes the
    // cover at the violated bound.
    int CheckSignalRange(double *cover, unsigned probeCode, int diameter, int spacing, double meanSignal,
                         bool noOffset);

    static constexpr int EstimateFailed = 41;

    // Everything of the settings a cover depends on: two calculators of
    // equal formulas give equal covers for equal arguments.
    struct TFormula
    {
        bool networkOn;
        int model;
        double spacingX;
        double diameterY;
        double spacingY;
        int coverOffset;
        bool progressive;
        int measuringRange;

        bool operator==(const TFormula &) const = default;
    };
    const TFormula &Formula() const { return m_formula; }

private:
    bool UsesNetwork(bool noNetwork) const;
    // The network's cover in mm (no probe offset) for the bar diameter.
    double NetworkCover(int diameter, double signal);

    TFormula m_formula;
    int m_networkDiameter = -1;
    std::optional<CNeighbourNetwork> m_network;
    // The calibration of the last family, diameter and spacing asked: a
    // series asks for the same few thousands of times.
    int m_family = -1;
    int m_diameter = -1;
    int m_spacing = -1;
    const TCoverCubic *m_cubic = nullptr;
    const TSpacingPair *m_correction = nullptr;
    int m_maximum = 255;
    // A resting probe repeats its signal: the last network input and result.
    double m_lastNetworkSignal = -1.0;
    double m_lastNetworkCover = 0.0;
};

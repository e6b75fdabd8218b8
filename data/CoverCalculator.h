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

private:
    bool UsesNetwork(bool noNetwork) const;
    const CNeighbourNetwork &Network(int diameter);

    bool m_networkOn;
    int m_model;
    double m_spacingX;
    double m_diameterY;
    double m_spacingY;
    int m_coverOffset;
    bool m_progressive;
    int m_measuringRange;
    int m_networkDiameter = -1;
    std::optional<CNeighbourNetwork> m_network;
};

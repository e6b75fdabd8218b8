#pragma once

#include <array>
#include <cstdint>

// Cover physics of the cover-meter probes: calibration splines per
// measuring-range family, the neighbouring-bar network, the maximum
// measurable covers and the diameter display rules. Everything here is a
// pure function of its arguments; what depends on a series' settings lives
// in CCovermeterData.

enum NCoverFamily : int {
    FamilyStandard = 0,
    FamilyLarge = 1,
    FamilySpot = 2,
    FamilyNone = 3, // probe code without family: cover 0
};

// Family of a probe code byte (its top two bits).
constexpr int FamilyOfCode(unsigned code)
{
    const unsigned bits = (code & 0xC0u) >> 6;
    return bits == 0 ? FamilyNone : static_cast<int>(bits) - 1;
}

// Probe code byte of a family (64, 128, 192; 0 for none).
constexpr unsigned CodeOfFamily(int family)
{
    return family >= FamilyStandard && family <= FamilySpot ? static_cast<unsigned>(family + 1) << 6 : 0u;
}

float FamilyMinSignal(int family);
float FamilyMaxSignal(int family);

// x = s^(-1/6) in single precision, the argument of the calibration cubic.
float SignalToX(float meanSignal);

// The calibration cubic of a family and diameter: cover = c0 + c1 x + c2 x^2 + c3 x^3.
struct TCoverCubic
{
    std::array<double, 4> c;
};
const TCoverCubic &CoverCubic(int family, int diameter);

// Cover in mm: the calibration cubic, the spacing correction and the probe
// offset (unless noOffset); 255 when x > 2. Not clamped.
double SplineCover(int family, int diameter, int spacing, bool noOffset, float x);
// The family forms: SplineCover clamped at 0.
double SplineCoverProbeB(int diameter, int spacing, bool noOffset, float x); // Standard
double SplineCoverProbeA(int diameter, int spacing, bool noOffset, float x); // Large
double SplineCoverProbeC(int diameter, int spacing, bool noOffset, float x); // Spot
double FamilySplineCover(int family, int diameter, int spacing, bool noOffset, float x);

// Maximum measurable cover, whole mm, diameter limited to 40.
int MaxCover(int family, int diameter);
int MaxCoverProbeB(int diameter);
int MaxCoverProbeA(int diameter);
int MaxCoverProbeC(int diameter);

// The network for one set of bar diameters and spacings; only the mean
// signal varies between the readings of a series, so the fixed part of every
// hidden unit is summed once.
class CNeighbourNetwork
{
public:
    CNeighbourNetwork(double diameterX, double spacingX, double diameterY, double spacingY);
    // Cover in mm, without the probe offset.
    double Evaluate(double meanSignal) const;

private:
    std::array<double, 7> m_fixed;
};

// Cover in mm of the network (no probe offset).
double NeighbourBarNetwork(double diameterX, double spacingX, double diameterY, double spacingY, double meanSignal);
// Model 1: the network, plus the probe offset unless noOffset; any other
// model a constant correction (0 or the probe offset).
double NeighbourCorrectedCover(int model, double diameterX, double spacingX, double diameterY, double spacingY,
                               double meanSignal, bool noOffset);

// Diameter display rules.
int SnapDiameter(int diameter, bool japanese);
double RoundToEighth(double x);
double RoundToStep(double value, double step, bool on);
// The eighth-inch bar number of a diameter in mm.
int BarNumberOf(int diameterMm);
// A diameter as shown in a unit system: 0 metric clamp, 1 Japanese series,
// 2 and 3 bar numbers. 0 stays 0.
int DiameterInUnits(int diameterMm, int unitSystem);

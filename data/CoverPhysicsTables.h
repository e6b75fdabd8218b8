#pragma once

#include "data/CoverPhysics.h"

#include <array>

// Calibration data of the three probe measuring-range families, in the order
// of the measuring-range setting: 0 Standard, 1 Large, 2 Spot. A probe code's
// top two bits select the family: 1 Standard, 2 Large, 3 Spot, 0 none.
namespace CoverTables {

inline constexpr int FamilyCount = 3;
inline constexpr int ReferenceCount = 4;
inline constexpr int KnotCount = 10;
inline constexpr int MinDiameter = 6;
inline constexpr int MaxDiameter = 40;

struct TFamilyLimits
{
    float minSignal; // below: the reading lies beyond the measuring range
    float maxSignal;
};

// Index 0..2 the families, index 3 a probe code without family.
inline constexpr std::array<TFamilyLimits, 4> SignalLimits{{
    {0.14f, 450.0f},
    {0.035f, 150.0f},
    {0.05f, 250.0f},
    {0.14f, 450.0f},
}};

// Maximum measurable cover, mm: c0 + c1 d + c2 d^2 (single precision).
struct TMaxCoverPoly
{
    float c0, c1, c2;
};
inline constexpr std::array<TMaxCoverPoly, FamilyCount> MaxCoverPoly{{
    {62.6894f, 1.5403f, -0.01598f},
    {84.2935f, 4.16267f, -0.04045f},
    {70.5501f, 3.7521f, -0.0372f},
}};

// x = s^(-1/6) at which the knot covers below were taken.
inline constexpr std::array<std::array<double, ReferenceCount>, FamilyCount> ReferenceX{{
    {0.6, 0.9, 1.2, 1.5},
    {0.8, 1.1, 1.4, 1.7},
    {0.7, 1.0, 1.3, 1.6},
}};

inline constexpr std::array<double, KnotCount> KnotDiameters{6, 8, 10, 12, 14, 16, 20, 26, 34, 40};

// Cover (mm, without the 7.5 mm probe offset) at each knot diameter, per
// family and reference x.
inline constexpr std::array<std::array<std::array<double, KnotCount>, ReferenceCount>, FamilyCount> KnotCovers{{
    {{
        {15.44, 16.84, 16.89, 19.36, 19.33, 20.45, 22.66, 24.49, 26.25, 27.29},
        {35.09, 37.63, 38.31, 41.71, 42.06, 43.02, 46.73, 49.44, 52.62, 54.56},
        {53.06, 56.10, 57.49, 61.55, 62.12, 63.80, 68.49, 71.97, 76.58, 79.00},
        {69.63, 73.80, 75.22, 79.92, 80.51, 83.49, 88.77, 94.87, 100.50, 102.12},
    }},
    {{
        {18.80, 21.82, 23.43, 27.35, 28.65, 31.20, 35.68, 40.18, 45.19, 47.84},
        {40.90, 46.01, 49.00, 54.73, 57.14, 59.69, 67.66, 74.59, 83.52, 87.50},
        {65.43, 72.11, 75.98, 83.52, 86.78, 89.92, 101.19, 111.70, 123.75, 129.09},
        {89.93, 98.71, 102.90, 112.60, 116.10, 122.13, 135.28, 152.43, 165.10, 172.38},
    }},
    {{
        {16.98, 18.93, 19.57, 22.55, 22.99, 24.45, 27.76, 30.75, 33.85, 35.65},
        {36.95, 40.54, 42.31, 46.80, 48.17, 50.13, 55.88, 60.82, 67.29, 70.38},
        {57.68, 62.73, 65.79, 71.50, 73.84, 77.10, 85.07, 92.97, 102.55, 106.74},
        {78.58, 85.62, 89.94, 96.58, 99.25, 104.38, 114.48, 128.57, 139.17, 144.45},
    }},
}};

// The probe sits this far above the surface it measures from.
inline constexpr double ProbeOffsetMm = 7.5;

// Spacing correction a c + b for bar spacings of 50..139 mm, bins of 10 mm.
using TSpacingCorrection = TSpacingPair;
inline constexpr int SpacingBinCount = 9;
inline constexpr int SpacingFirstMm = 50;
inline constexpr int SpacingLastMm = 139;
inline constexpr std::array<std::array<TSpacingCorrection, SpacingBinCount>, FamilyCount> SpacingCorrections{{
    {{{1.129f, -2.237f},
      {1.095f, -2.084f},
      {1.057f, -1.163f},
      {1.034f, -0.851f},
      {1.017f, -0.422f},
      {1.0f, 0.0f},
      {1.0f, 0.0f},
      {1.0f, 0.0f},
      {1.0f, 0.0f}}},
    {{{1.286f, -3.5f},
      {1.252f, -4.361f},
      {1.197f, -3.784f},
      {1.167f, -3.767f},
      {1.139f, -3.406f},
      {1.117f, -3.934f},
      {1.111f, -3.026f},
      {1.09f, -2.569f},
      {1.08f, -2.259f}}},
    {{{1.242f, -3.341f},
      {1.21f, -4.173f},
      {1.17f, -3.505f},
      {1.132f, -2.871f},
      {1.103f, -2.52f},
      {1.076f, -1.788f},
      {1.058f, -1.631f},
      {1.048f, -1.312f},
      {1.037f, -1.008f}}},
}};

// Neighbouring-bar network: five normalised inputs, seven logistic hidden
// units, one logistic output.
struct TInputNorm
{
    double offset, scale; // input = (value - offset) / scale - 1
};
inline constexpr std::array<TInputNorm, 5> NetworkInputs{{
    {6.0, 17.0},     // bar diameter X
    {40.0, 130.0},   // bar spacing X
    {6.0, 17.0},     // bar diameter Y
    {16.0, 192.0},   // bar spacing Y
    {0.06, 150.875}, // mean signal
}};

struct THiddenUnit
{
    double bias;
    std::array<double, 5> weights;
};
inline constexpr std::array<THiddenUnit, 7> NetworkHidden{{
    {1084.2880859375,
     {-0.951957643032074, 0.301890462636948, -0.111486904323101, 0.251688748598099, 1080.3936767578125}},
    {-98.16355895996094,
     {0.0728929489851, 0.07292415946722, 0.079308316111565, -0.130520969629288, -93.87278747558594}},
    {-3.318455696105957,
     {-0.926109194755554, 0.022778891026974, 0.20977509021759, -0.572498738765717, 0.935380339622498}},
    {-10.356873512268066,
     {-0.004126689396799, -0.026370769366622, -0.015948157757521, 0.06038036942482, -6.371951103210449}},
    {-116.60396575927734,
     {0.630704700946808, -7.486204624176025, 0.020217176526785, -0.120536103844643, -105.4635009765625}},
    {-136.5899200439453,
     {-23.33380889892578, -0.969830334186554, -64.3930892944336, -17.156156539916992, -65.26158905029297}},
    {2.796051263809204,
     {0.891546607017517, -0.018576547503471, -0.143703863024712, 0.346606940031052, -1.11511504650116}},
}};

inline constexpr double NetworkOutputBias = 90.82205200195312;
inline constexpr std::array<double, 7> NetworkOutputWeights{-172.10069274902344, 92.40128326416016, 80.02698516845703,
                                                            89.17537689208984,   33.33070373535156, -0.171211272478104,
                                                            79.82958984375};
inline constexpr double NetworkCoverSpan = 87.45; // mm
inline constexpr double NetworkCoverBase = 5.55;  // mm

// Sizes of the Japanese bar series: the upper bound of each run and its size.
struct TJapaneseSize
{
    int upTo, size;
};
inline constexpr std::array<TJapaneseSize, 17> JapaneseSizes{{
    {7, 6},
    {9, 9},
    {11, 10},
    {14, 13},
    {17, 16},
    {20, 19},
    {23, 22},
    {26, 25},
    {30, 29},
    {33, 32},
    {36, 35},
    {39, 38},
    {42, 41},
    {45, 44},
    {49, 48},
    {53, 51},
    {255, 57},
}};

} // namespace CoverTables

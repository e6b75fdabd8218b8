/*
 * Turns probe signals into covers, in millimetres. At compile time it fits a natural cubic spline
 * over bar diameter for each family and reference x. When asked, it evaluates the four splines at
 * one diameter and uses the family's inverse Vandermonde matrix to turn the four covers into the
 * cubic in x = s^(-1/6). The cubics and the maximum covers are built into function-local static
 * tables on first use. The neighbouring-bar network sums its geometry part once per construction,
 * leaving only the signal term for each evaluation. The diameter display rules round and snap
 * sizes for each unit system.
 */
#include "data/CoverPhysics.h"

#include "data/CoverPhysicsTables.h"

#include <algorithm>
#include <cmath>

using namespace CoverTables;

namespace {

int ClampFamily(int family)
{
    // Anything outside 0..2 maps to FamilyNone (3), which indexes the fourth row of SignalLimits.
    return family >= FamilyStandard && family <= FamilySpot ? family : FamilyNone;
}

int ClampDiameter(int diameter)
{
    // Limits the diameter to the knot span 6..40, so 50 is evaluated as 40 and 4 as 6.
    return std::clamp(diameter, MinDiameter, MaxDiameter);
}

// A natural cubic spline through the knot covers: zero curvature at 6 and
// 40 mm, values and curvatures joining at every knot. Segment i runs from
// knot i to knot i + 1 as A t^3 + B t^2 + C t + D, t = d - knot i.
struct TSegment
{
    double a, b, c, d;
};
using TSpline = std::array<TSegment, KnotCount - 1>;

// Each row i of the system is h[i-1] M(i-1) + 2(h[i-1]+h[i]) Mi + h[i] M(i+1) = rhs. It is solved
// by forward elimination and back substitution, all at compile time. The knot gaps are uneven, for
// example 2 between 6 and 8 but 8 between 26 and 34.
constexpr TSpline FitNaturalSpline(const std::array<double, KnotCount> &y)
{
    constexpr int n = KnotCount - 1;
    std::array<double, n> h{};
    for (int i = 0; i < n; ++i) {
        h[i] = KnotDiameters[i + 1] - KnotDiameters[i];
    }
    // Tridiagonal system for the curvatures M1..M(n-1); M0 = Mn = 0.
    std::array<double, KnotCount> diag{}, upper{}, rhs{}, curv{};
    for (int i = 1; i < n; ++i) {
        diag[i] = 2.0 * (h[i - 1] + h[i]);
        upper[i] = h[i];
        rhs[i] = 6.0 * ((y[i + 1] - y[i]) / h[i] - (y[i] - y[i - 1]) / h[i - 1]);
    }
    // Elimination starts at row 2 because row 1 has no sub-diagonal term, since M0 is zero. The
    // sub-diagonal of row i is h[i-1], which is the weight w divides.
    for (int i = 2; i < n; ++i) {
        const double w = h[i - 1] / diag[i - 1];
        diag[i] -= w * upper[i - 1];
        rhs[i] -= w * rhs[i - 1];
    }
    // curv[n] stays value-initialised at zero, so the last row reduces to its own diagonal.
    for (int i = n - 1; i >= 1; --i) {
        curv[i] = (rhs[i] - upper[i] * curv[i + 1]) / diag[i];
    }
    TSpline s{};
    // With these coefficients each segment starts at y[i] with curvature M_i. At t = h[i] it
    // reaches y[i+1], so neighbouring segments join.
    for (int i = 0; i < n; ++i) {
        s[i].a = (curv[i + 1] - curv[i]) / (6.0 * h[i]);
        s[i].b = curv[i] / 2.0;
        s[i].c = (y[i + 1] - y[i]) / h[i] - h[i] * (2.0 * curv[i] + curv[i + 1]) / 6.0;
        s[i].d = y[i];
    }
    return s;
}

using TFamilySplines = std::array<std::array<TSpline, ReferenceCount>, FamilyCount>;

constexpr TFamilySplines FitAllSplines()
{
    TFamilySplines all{};
    for (int f = 0; f < FamilyCount; ++f) {
        for (int k = 0; k < ReferenceCount; ++k) {
            all[f][k] = FitNaturalSpline(KnotCovers[f][k]);
        }
    }
    return all;
}

// Holds 3 families × 4 references × 9 segments, all computed during compilation.
constexpr TFamilySplines KnotSplines = FitAllSplines();

// The inverse of the Vandermonde matrix of a family's reference values, kept
// in single precision: row j gives the coefficient of x^j from the covers at
// the four references (the Lagrange basis written out as polynomials).
using TMatrix = std::array<std::array<float, ReferenceCount>, ReferenceCount>;

// For each k it expands the Lagrange basis polynomial L_k one factor (t - x_j) at a time. It then
// stores L_k's coefficients in column k.
constexpr TMatrix InverseVandermonde(const std::array<double, ReferenceCount> &x)
{
    TMatrix inv{};
    for (int k = 0; k < ReferenceCount; ++k) {
        // Product of (t - x_j) / (x_k - x_j) over j != k, expanded.
        std::array<double, ReferenceCount> poly{1.0, 0.0, 0.0, 0.0};
        double denominator = 1.0;
        int degree = 0;
        for (int j = 0; j < ReferenceCount; ++j) {
            if (j == k) {
                continue;
            }
            // Running p downward lets each coefficient read poly[p-1] before that entry is
            // overwritten. After three factors the degree is 3, so the index never passes 3.
            for (int p = degree + 1; p >= 1; --p) {
                poly[p] = poly[p - 1] - x[j] * poly[p];
            }
            poly[0] = -x[j] * poly[0];
            ++degree;
            denominator *= x[k] - x[j];
        }
        for (int p = 0; p < ReferenceCount; ++p) {
            inv[p][k] = static_cast<float>(poly[p] / denominator);
        }
    }
    return inv;
}

constexpr std::array<TMatrix, FamilyCount> InverseMatrices{
    InverseVandermonde(ReferenceX[0]), InverseVandermonde(ReferenceX[1]), InverseVandermonde(ReferenceX[2])};

// segment ends as the index of the first knot above d, capped at 9. For d = 16 it stops at 6 (knot
// 20), so spline[5] is used with t = 0 and the value is the knot value. For d = 40 it uses
// spline[8] with t = 6, the segment's end.
double EvaluateSpline(const TSpline &spline, int diameter)
{
    const double d = ClampDiameter(diameter);
    int segment = 1;
    while (segment < KnotCount - 1 && d >= KnotDiameters[segment]) {
        ++segment;
    }
    const TSegment &s = spline[segment - 1];
    const double t = d - KnotDiameters[segment - 1];
    return ((s.a * t + s.b) * t + s.c) * t + s.d;
}

// The resulting cubic passes through the four (reference x, cover) points, up to the
// single-precision rounding of the matrix.
TCoverCubic BuildCubic(int family, int diameter)
{
    std::array<double, ReferenceCount> covers{};
    for (int k = 0; k < ReferenceCount; ++k) {
        covers[k] = EvaluateSpline(KnotSplines[family][k], diameter);
    }
    TCoverCubic cubic{};
    for (int p = 0; p < ReferenceCount; ++p) {
        double sum = 0.0;
        for (int k = 0; k < ReferenceCount; ++k) {
            sum += static_cast<double>(InverseMatrices[family][p][k]) * covers[k];
        }
        cubic.c[p] = sum;
    }
    return cubic;
}

// Every diameter the splines distinguish is built once: a series evaluates
// thousands of readings with the same few diameters.
using TCubicTable = std::array<std::array<TCoverCubic, MaxDiameter - MinDiameter + 1>, FamilyCount>;

// The table is built on the first call; initialising a function-local static happens once, even
// across threads. It holds 35 diameters per family, indexed by d - 6.
const TCubicTable &CubicTable()
{
    static const TCubicTable table = [] {
        TCubicTable t{};
        for (int f = 0; f < FamilyCount; ++f) {
            for (int d = MinDiameter; d <= MaxDiameter; ++d) {
                t[f][d - MinDiameter] = BuildCubic(f, d);
            }
        }
        return t;
    }();
    return table;
}

using TMaxTable = std::array<std::array<int, MaxDiameter + 1>, FamilyCount>;

// The polynomial is evaluated in float, truncated toward zero and limited to 0..255. For Standard
// at d = 16: 62.6894 + 24.6448 - 4.0909 = 83.24, giving 83.
const TMaxTable &MaxCoverTable()
{
    static const TMaxTable table = [] {
        TMaxTable t{};
        for (int f = 0; f < FamilyCount; ++f) {
            const TMaxCoverPoly &p = MaxCoverPoly[f];
            for (int d = 0; d <= MaxDiameter; ++d) {
                const float fd = static_cast<float>(d);
                const float mm = p.c0 + p.c1 * fd + p.c2 * fd * fd;
                t[f][d] = std::clamp(static_cast<int>(mm), 0, 255);
            }
        }
        return t;
    }();
    return table;
}

double Logistic(double z)
{
    // Above 40 the result is exactly 1 in double precision.
    return z > 40.0 ? 1.0 : 1.0 / (1.0 + std::exp(-z));
}

// Maps offset..offset + 2·scale onto -1..1. For example, a diameter of 6 gives -1 and 40 gives
// 34/17 - 1 = 1.
double NormalisedInput(int index, double value)
{
    return (value - NetworkInputs[index].offset) / NetworkInputs[index].scale - 1.0;
}

} // namespace

float FamilyMinSignal(int family)
{
    return SignalLimits[ClampFamily(family)].minSignal;
}

float FamilyMaxSignal(int family)
{
    return SignalLimits[ClampFamily(family)].maxSignal;
}

// For example, a signal of 64 gives 0.5. Weaker signals give larger x.
float SignalToX(float meanSignal)
{
    return std::pow(meanSignal, -1.0f / 6.0f);
}

const TCoverCubic &CoverCubic(int family, int diameter)
{
    // The family is clamped to 0..2, so FamilyNone (3) reads the Spot row of this table.
    return CubicTable()[std::clamp(family, 0, FamilyCount - 1)][ClampDiameter(diameter) - MinDiameter];
}

const TSpacingPair *SpacingCorrectionFor(int family, int spacing)
{
    if (spacing < SpacingFirstMm || spacing > SpacingLastMm) {
        return nullptr;
    }
    // Spacings fall into 10 mm bins: 50..59 is bin 0, 75 is bin 2 and 139 is bin 8. Spacings
    // outside 50..139 get no correction.
    return &SpacingCorrections[std::clamp(family, 0, FamilyCount - 1)][spacing / 10 - 5];
}

double SplineCover(int family, int diameter, int spacing, bool noOffset, float x)
{
    static_assert(ProbeOffsetMm == 7.5);
    return CoverFromCubic(CoverCubic(family, diameter), SpacingCorrectionFor(family, spacing), noOffset, x);
}

double FamilySplineCover(int family, int diameter, int spacing, bool noOffset, float x)
{
    // Negative covers from the cubic become 0.
    return std::max(0.0, SplineCover(family, diameter, spacing, noOffset, x));
}

double SplineCoverProbeB(int diameter, int spacing, bool noOffset, float x)
{
    return FamilySplineCover(FamilyStandard, diameter, spacing, noOffset, x);
}

double SplineCoverProbeA(int diameter, int spacing, bool noOffset, float x)
{
    return FamilySplineCover(FamilyLarge, diameter, spacing, noOffset, x);
}

double SplineCoverProbeC(int diameter, int spacing, bool noOffset, float x)
{
    return FamilySplineCover(FamilySpot, diameter, spacing, noOffset, x);
}

int MaxCover(int family, int diameter)
{
    if (family < FamilyStandard || family > FamilySpot) {
        return 255;
    }
    // Outside the families the limit is 255. Diameters are clamped to 0..40, so unlike the cubics,
    // diameters below 6 keep their own entries.
    return MaxCoverTable()[family][std::clamp(diameter, 0, MaxDiameter)];
}

int MaxCoverProbeB(int diameter)
{
    return MaxCover(FamilyStandard, diameter);
}

int MaxCoverProbeA(int diameter)
{
    return MaxCover(FamilyLarge, diameter);
}

int MaxCoverProbeC(int diameter)
{
    return MaxCover(FamilySpot, diameter);
}

CNeighbourNetwork::CNeighbourNetwork(double diameterX, double spacingX, double diameterY, double spacingY)
{
    // Each hidden unit stores its bias plus the weighted four geometry inputs. Its fifth weight,
    // for the signal, is applied in Evaluate.
    const std::array<double, 4> in{NormalisedInput(0, diameterX), NormalisedInput(1, spacingX),
                                   NormalisedInput(2, diameterY), NormalisedInput(3, spacingY)};
    for (std::size_t k = 0; k < NetworkHidden.size(); ++k) {
        const THiddenUnit &u = NetworkHidden[k];
        double z = u.bias;
        for (std::size_t i = 0; i < in.size(); ++i) {
            z += u.weights[i] * in[i];
        }
        m_fixed[k] = z;
    }
}

double CNeighbourNetwork::Evaluate(double meanSignal) const
{
    const double e = NormalisedInput(4, meanSignal);
    double z = NetworkOutputBias;
    for (std::size_t k = 0; k < NetworkHidden.size(); ++k) {
        // The output is a logistic of the weighted hidden units, scaled into 5.55..93.0 mm.
        z += NetworkOutputWeights[k] * Logistic(m_fixed[k] + NetworkHidden[k].weights[4] * e);
    }
    return NetworkCoverSpan / (1.0 + std::exp(-z)) + NetworkCoverBase;
}

double NeighbourBarNetwork(double diameterX, double spacingX, double diameterY, double spacingY, double meanSignal)
{
    // A new network is built on every call, so its fixed sums are computed again each time.
    return CNeighbourNetwork(diameterX, spacingX, diameterY, spacingY).Evaluate(meanSignal);
}

double NeighbourCorrectedCover(int model, double diameterX, double spacingX, double diameterY, double spacingY,
                               double meanSignal, bool noOffset)
{
    const double offset = noOffset ? 0.0 : ProbeOffsetMm;
    // Only model 1 uses the network. Any other model returns just the offset, 0 or 7.5.
    if (model != 1) {
        return offset;
    }
    return NeighbourBarNetwork(diameterX, spacingX, diameterY, spacingY, meanSignal) + offset;
}

int SnapDiameter(int diameter, bool japanese)
{
    if (japanese) {
        // Returns the size of the first run whose upper bound reaches the diameter. For example,
        // 12 gives 13 and 0 gives 6. The last run reaches 255, so the fallback applies only above
        // 255.
        for (const TJapaneseSize &s : JapaneseSizes) {
            if (diameter <= s.upTo) {
                return s.size;
            }
        }
        return JapaneseSizes.back().size;
    }
    if (diameter <= 0) {
        return 0;
    }
    return std::clamp(diameter, MinDiameter, MaxDiameter);
}

double RoundToEighth(double x)
{
    // Adds half an eighth and truncates toward zero. For example, 0.6299 becomes int(5.54) × 0.125
    // = 0.625.
    return static_cast<int>((x + 0.0625) * 8.0) * 0.125;
}

double RoundToStep(double value, double step, bool on)
{
    // A zero step, or rounding switched off, returns the value unchanged. Otherwise the value is
    // rounded half up by truncation: with step 0.04, 1.97 gives int(49.75) × 0.04 = 1.96.
    if (!on || !(step != 0.0)) {
        return value;
    }
    return static_cast<int>(value / step + 0.5) * step;
}

int BarNumberOf(int diameterMm)
{
    // The factor converts millimetres to inches. For 16 mm: 0.6299 rounds to 0.625, which is 5
    // eighths, so bar number 5.
    return static_cast<int>(RoundToEighth(diameterMm * 0.03937007874015748) * 8.0);
}

int DiameterInUnits(int diameterMm, int unitSystem)
{
    if (diameterMm <= 0) {
        return 0;
    }
    switch (unitSystem) {
    case 1: return SnapDiameter(diameterMm, true);
    case 2:
    case 3: return BarNumberOf(diameterMm);
    default: return SnapDiameter(diameterMm, false);
    }
}

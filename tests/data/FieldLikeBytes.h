#pragma once

// Measurement blocks and projects shaped like field data, for the
// benchmarks and the bit-identity test of the evaluation: each scan line
// crosses a bar every 60-150 readings at covers of 22-65 mm, each bar's
// bump about as wide as its cover, over a slowly drifting floor of
// 0.03-0.07; both channels carry 2 % multiplicative and 0.002 additive
// noise, and the second channel is scaled 0.9-1.08 against the first.
// Projects mix cover series of many sizes with corrosion grids.
//
// Everything comes from one seed through integer arithmetic and the four
// basic floating-point operations only (no libm), so the bytes are the
// same on every machine and with every compiler setting.

#include "tests/data/ProjectBytes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace FieldLike {

// splitmix64: small, fast and fully specified.
class CRandom
{
public:
    explicit CRandom(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t Next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // [0, 1) with 53 bits.
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
    double Between(double low, double high) { return low + (high - low) * Uniform(); }
    int Between(int low, int high) // both included
    {
        return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1));
    }
    // About normal with unit deviation: the sum of four uniforms, centred.
    double Normal()
    {
        const double sum = Uniform() + Uniform() + Uniform() + Uniform();
        return (sum - 2.0) * 1.7320508075688772;
    }

private:
    std::uint64_t m_state;
};

// e^x from a Taylor series of x / 64, squared six times.
inline double Exp(double x)
{
    const double y = x / 64.0;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k <= 12; ++k) {
        term = term * y / k;
        sum += term;
    }
    for (int k = 0; k < 6; ++k) {
        sum *= sum;
    }
    return sum;
}

// The mean signal a standard probe over a 16 mm bar gives at this cover:
// ln(signal) fitted as a parabola in the cover through the calibration at
// 22, 40 and 65 mm.
inline double BarSignal(double coverMm)
{
    return Exp(7.144 - 0.16479 * coverMm + 0.0007 * coverMm * coverMm);
}

inline constexpr double CountsPerMm = 1.0 / 2.749; // the block's default position scale

struct TBar
{
    double centre = 0.0;
    double sigma = 1.0; // position counts
    double amplitude = 0.0;
};

// One line of `count` readings from position 0.
inline BlockBytes::TCoverLineBytes CoverLine(std::uint32_t index, int count, CRandom &random)
{
    std::vector<TBar> bars;
    for (double at = random.Between(0.0, 60.0); at < count + 150.0; at += random.Between(60.0, 150.0)) {
        const double cover = random.Between(22.0, 65.0);
        const double width = cover * random.Between(0.85, 1.15) * CountsPerMm; // full width at half height
        bars.push_back({at, width / 2.3548200450309493, BarSignal(cover)});
    }
    const double gain2 = random.Between(0.9, 1.08);
    const double drift = random.Between(1500.0, 5000.0); // readings per floor swing
    const double phase = random.Uniform();

    BlockBytes::TCoverLineBytes line;
    line.index = index;
    line.readings.resize(static_cast<std::size_t>(count));
    std::size_t next = 0; // first bar that may still reach this reading
    for (int p = 0; p < count; ++p) {
        // A triangle wave between 0.03 and 0.07.
        double t = p / drift + phase;
        t -= static_cast<double>(static_cast<long long>(t));
        double clean = 0.03 + 0.04 * (t < 0.5 ? 2.0 * t : 2.0 - 2.0 * t);
        while (next < bars.size() && bars[next].centre + 6.0 * bars[next].sigma < p) {
            ++next;
        }
        for (std::size_t b = next; b < bars.size() && bars[b].centre - 6.0 * bars[b].sigma <= p; ++b) {
            const double u = (p - bars[b].centre) / bars[b].sigma;
            clean += bars[b].amplitude * Exp(-0.5 * u * u);
        }
        auto &r = line.readings[static_cast<std::size_t>(p)];
        r.position = p;
        // One draw a statement: the order of operands' evaluation is the
        // compiler's choice, and the bytes must not depend on it.
        const double gain1 = 1.0 + 0.02 * random.Normal();
        r.signal1 = static_cast<float>(clean * gain1 + 0.002 * random.Normal());
        const double gainB = 1.0 + 0.02 * random.Normal();
        r.signal2 = static_cast<float>(clean * gain2 * gainB + 0.002 * random.Normal());
    }
    return line;
}

// A line scan of `lines` lines of `readings` readings, mode 2, alignment on.
inline std::vector<std::uint8_t> CoverBlock(int lines, int readings, std::uint64_t seed, bool align = true)
{
    CRandom random(seed);
    BlockBytes::TCoverBlockBytes b;
    b.mode = 2;
    b.align = align ? 1 : 0;
    b.frame.texts = {u"1.4.2.0", u"1.4.2.0", u"A", u"SN1042", u"KR-Vada", u"", u""};
    for (int l = 0; l < lines; ++l) {
        b.lines.push_back(CoverLine(static_cast<std::uint32_t>(l), readings, random));
    }
    return b.Build();
}

// The largest series: 124 lines of 3,600 readings.
inline constexpr int LargestLines = 124;
inline constexpr int LargestReadingsPerLine = 3600;
inline std::vector<std::uint8_t> LargestCoverBlock(bool align = true)
{
    return CoverBlock(LargestLines, LargestReadingsPerLine, 0x4B3335, align);
}

// A potential grid of lines × positions: a passive floor with an active
// spot, noise of a few millivolts.
inline std::vector<std::uint8_t> CorrosionBlock(int lines, int positions, std::uint64_t seed)
{
    CRandom random(seed);
    BlockBytes::TCorrosionBlockBytes b;
    b.mode = 5;
    b.readingType = 1;
    b.frame.texts = {u"1.0.0.0", u"2.0.0.0", u"A", u"SN2", u"KR-Vada", u"P", u"PSN"};
    const double spotLine = random.Between(0.0, static_cast<double>(lines));
    const double spotPosition = random.Between(0.0, static_cast<double>(positions));
    const double spread = random.Between(4.0, 40.0);
    for (int l = 0; l < lines; ++l) {
        BlockBytes::TCorrosionLineBytes line;
        line.index = static_cast<std::uint32_t>(l);
        for (int p = 0; p < positions; ++p) {
            const double dl = l - spotLine;
            const double dp = p - spotPosition;
            // Far from the hot spot the series behind Exp() no longer converges
            // (it grows without bound), and an infinite potential cannot be cast
            // to an integer; there the spot adds nothing.
            const double exponent = -(dl * dl + dp * dp) / spread;
            const double spot = exponent < -30.0 ? 0.0 : Exp(exponent);
            const double value = -120.0 - 330.0 * spot + 6.0 * random.Normal();
            BlockBytes::TCorrosionReadingBytes r;
            r.position = p;
            r.flags = static_cast<std::uint16_t>(1 << 10); // reading type 1
            r.potential = static_cast<std::int32_t>(value);
            r.secondValue = random.Between(0, 2000);
            line.readings.push_back(r);
        }
        b.lines.push_back(std::move(line));
    }
    return b.Build();
}

// A project of `seriesCount` series in five folders, three cover-meter
// series to two corrosion grids (or corrosion grids only), each series of
// its own size and data. The first n series of a larger project are those
// of the project of n.
inline std::vector<std::uint8_t> Project(int seriesCount, bool corrosionOnly = false)
{
    ProjectBytes::TDealtProject p(u"\\Site\\Part ", u'A');
    for (int i = 0; i < seriesCount; ++i) {
        CRandom sizes(0x5E0000 + static_cast<std::uint64_t>(i));
        const bool isCover = !corrosionOnly && i % 5 < 3;
        // The second size is drawn first, as the bytes were first made.
        const int second = isCover ? sizes.Between(300, 1800) : sizes.Between(20, 80);
        const int first = isCover ? sizes.Between(2, 16) : sizes.Between(10, 60);
        p.Deal(i, u"Series ",
               isCover ? CoverBlock(first, second, 0xC0000 + static_cast<std::uint64_t>(i))
                       : CorrosionBlock(first, second, 0xA0000 + static_cast<std::uint64_t>(i)),
               isCover ? 1 : 2);
    }
    return p.project.Build();
}

} // namespace FieldLike

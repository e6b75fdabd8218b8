#pragma once

// Corrosion series and projects shaped like field data, for the benchmarks
// and the bit-identity test of the corrosion store: a grid of half-cell
// potentials over a passive floor of -80..-200 mV that drifts slowly along
// both axes, a few active hot spots down to -600 mV, a few millivolts of
// noise; lines that start and end at their own positions, lines left out,
// runs of positions skipped, fillers the instrument wrote for skipped
// positions, readings the user deleted, changed or excluded, and a comment
// table that some readings refer to.
//
// Same rules as FieldLikeBytes.h: one seed, integer arithmetic and the four
// basic floating-point operations only.

#include "tests/data/FieldLikeBytes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace FieldLike {

namespace CorrosionFlags {
inline constexpr std::uint16_t ReadingType1 = 1 << 10;
inline constexpr std::uint16_t Filler = 0x0100;
inline constexpr std::uint16_t Alternate = 0x0800;
inline constexpr std::uint8_t Excluded = 0x80;
inline constexpr std::int32_t NoValue = 2550;
} // namespace CorrosionFlags

struct THotSpot
{
    double line = 0.0;
    double position = 0.0;
    double spread = 1.0; // cells squared
    double depth = 0.0;  // mV
};

// A grid of up to `lines` lines of up to `positions` positions.
inline std::vector<std::uint8_t> CorrosionFieldBlock(int lines, int positions, std::uint64_t seed)
{
    using namespace CorrosionFlags;
    CRandom random(seed);
    BlockBytes::TCorrosionBlockBytes b;
    b.mode = 5;
    b.readingType = 1;
    b.frame.texts = {u"1.0.0.0", u"2.0.0.0", u"A", u"SN2", u"KR-Vada", u"P", u"PSN"};
    b.frame.comment = u"Deck";
    b.gridSpacingX = random.Between(100, 500);
    b.gridSpacingY = random.Between(100, 500);

    std::vector<THotSpot> spots(static_cast<std::size_t>(random.Between(1, 4)));
    for (THotSpot &s : spots) {
        s.line = random.Between(0.0, static_cast<double>(lines));
        s.position = random.Between(0.0, static_cast<double>(positions));
        const double radius = random.Between(2.0, 12.0);
        s.spread = radius * radius;
        s.depth = random.Between(150.0, 420.0);
    }
    const double floor = random.Between(-200.0, -80.0);
    const double driftLine = random.Between(-0.6, 0.6);     // mV per line
    const double driftPosition = random.Between(-0.4, 0.4); // mV per position
    const double noise = random.Between(3.0, 9.0);

    const int commentCount = random.Between(0, 6);
    for (int c = 1; c <= commentCount; ++c) {
        BlockBytes::TCorrosionCommentBytes comment;
        comment.id = static_cast<std::uint16_t>(c);
        comment.text = u"Crack " + std::u16string(1, static_cast<char16_t>(u'A' + c)) + u" near joint";
        b.comments.push_back(std::move(comment));
    }

    for (int l = 0; l < lines; ++l) {
        if (random.Uniform() < 0.04) {
            continue; // a line the operator did not walk
        }
        BlockBytes::TCorrosionLineBytes line;
        line.index = static_cast<std::uint32_t>(l);
        line.storedValue = random.Between(0, 3);
        const int first = random.Uniform() < 0.3 ? random.Between(0, 6) : 0;
        const int last = positions - 1 - (random.Uniform() < 0.3 ? random.Between(0, 6) : 0);
        std::int32_t smallestSecond = 1 << 30;
        for (int p = first; p <= last; ++p) {
            if (random.Uniform() < 0.015) {
                p += random.Between(0, 7); // a run the wheel skipped, nothing written
                continue;
            }
            BlockBytes::TCorrosionReadingBytes r;
            r.position = p;
            r.extraByte = static_cast<std::uint8_t>(random.Between(0, 3));
            if (random.Uniform() < 0.01) {
                // A filler the instrument wrote for a skipped position.
                r.flags = Filler;
                r.potential = NoValue;
                line.readings.push_back(r);
                continue;
            }
            double value = floor + driftLine * l + driftPosition * p + noise * random.Normal();
            for (const THotSpot &s : spots) {
                const double dl = l - s.line;
                const double dp = p - s.position;
                const double exponent = (dl * dl + dp * dp) / s.spread;
                if (exponent < 30.0) { // the series behind Exp is good for small arguments only
                    value -= s.depth * Exp(-exponent);
                }
            }
            r.flags = ReadingType1;
            r.potential = std::clamp(static_cast<std::int32_t>(value), -1000, 1000);
            r.secondValue = random.Between(200, 4000);
            smallestSecond = std::min(smallestSecond, r.secondValue);
            const double edit = random.Uniform();
            if (edit < 0.01) {
                r.flags |= Alternate; // deleted by the user
                r.alternate = NoValue;
            } else if (edit < 0.015) {
                r.flags |= Alternate; // a value the user typed in
                r.alternate = r.potential + random.Between(-40, 40);
            } else if (edit < 0.02) {
                r.status = Excluded;
            }
            if (commentCount > 0 && random.Uniform() < 0.004) {
                r.commentId = static_cast<std::uint16_t>(random.Between(1, commentCount));
            }
            line.largest = std::max(line.largest, r.potential);
            line.smallest = std::min(line.smallest, r.potential);
            line.readings.push_back(r);
        }
        line.smallestSecond = line.readings.empty() ? 0.0f : static_cast<float>(smallestSecond);
        b.lines.push_back(std::move(line));
    }
    if (!b.lines.empty()) {
        b.lineOfLast = static_cast<std::uint16_t>(b.lines.back().index);
        b.currentLine = b.lineOfLast;
    }
    return b.Build();
}

// The size of the i-th series of a corrosion project: most are decks of a
// few dozen lines, every tenth a large slab.
struct TGridSize
{
    int lines = 0;
    int positions = 0;
};
inline TGridSize CorrosionSeriesSize(int i)
{
    CRandom sizes(0xC0DE00 + static_cast<std::uint64_t>(i));
    if (i % 10 == 3) {
        return {sizes.Between(120, 200), sizes.Between(200, 400)};
    }
    return {sizes.Between(6, 80), sizes.Between(12, 160)};
}

// A project of `seriesCount` corrosion series of mixed sizes in five
// folders. The first n series of a larger project are those of the project
// of n.
inline std::vector<std::uint8_t> CorrosionProject(int seriesCount)
{
    ProjectBytes::TDealtProject p(u"\\Bridge\\Span ", u'1');
    for (int i = 0; i < seriesCount; ++i) {
        const TGridSize size = CorrosionSeriesSize(i);
        p.Deal(i, u"Grid ", CorrosionFieldBlock(size.lines, size.positions, 0xD0000 + static_cast<std::uint64_t>(i)),
               2);
    }
    return p.project.Build();
}

} // namespace FieldLike

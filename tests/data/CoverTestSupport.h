#pragma once

#include "data/CovermeterData.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace CoverTest {

// Standard-range probe code of probe class 1 (the default class, 2.749 mm per count).
inline constexpr std::uint16_t StandardFlags = 0x4040;

inline TCoverReading Reading(float signal, std::uint16_t flags = StandardFlags)
{
    TCoverReading r;
    r.flags = flags;
    r.signal1 = signal;
    r.signal2 = signal;
    return r;
}

// Mean signals of a scan over bars: a floor with a Gaussian bump per centre.
inline std::vector<float> BumpSignals(int count, std::initializer_list<int> centres, double sigma = 3.0,
                                      double peak = 5.0, double floor = 0.2)
{
    std::vector<float> s(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        double v = floor;
        for (int c : centres) {
            v += (peak - floor) * std::exp(-(k - c) * (k - c) / (2.0 * sigma * sigma));
        }
        s[static_cast<std::size_t>(k)] = static_cast<float>(v);
    }
    return s;
}

// Fills a line with one reading per position first, first + 1, ...
inline void FillLine(CCovermeterData &store, int line, const std::vector<float> &signals, std::int32_t first = 0)
{
    for (std::size_t k = 0; k < signals.size(); ++k) {
        store.InsertReading(line, first + static_cast<std::int32_t>(k), Reading(signals[k]));
    }
}

// A bar reading as evaluation would leave it, for statistics.
inline TCoverReading Bar(std::uint16_t cover, std::uint8_t marks = 0)
{
    TCoverReading r = Reading(1.0f);
    r.cover = cover;
    r.barState = BarStatePeak;
    r.marks = marks;
    return r;
}

inline std::vector<std::int32_t> PeakPositions(const CCovermeterData &store, int line)
{
    std::vector<std::int32_t> peaks;
    if (const TReadingMap *map = store.LineReadings(line)) {
        for (const auto &[position, r] : *map) {
            if (r.IsPeak()) {
                peaks.push_back(position);
            }
        }
    }
    return peaks;
}

} // namespace CoverTest

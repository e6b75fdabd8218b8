#pragma once

// The rise-and-fall rule that finds a bar in a window of mean signals, oldest
// first: a value more than 0.0001 above the running maximum is a rise; after
// more than four rises, a value more than 0.0001 below the fall level is a
// fall. At the fourth fall the last rise is the bar's peak, when accept(peak)
// agrees; otherwise the scan goes on. A value of exactly 0 (no signal, or a
// reading without cover) ends the scan.
//
// Returns the index of the peak, or -1.
template <typename Accept>
int ScanRiseAndFall(const float *values, int count, Accept &&accept)
{
    constexpr double step = 0.0001;
    double maximum = 0.0;
    double fallLevel = 0.0;
    int rises = 0;
    int falls = 0;
    int peak = -1;
    for (int e = 0; e < count; ++e) {
        const double v = values[e];
        if (v == 0.0) {
            return -1;
        }
        if (v > maximum + step) {
            maximum = v;
            fallLevel = v;
            ++rises;
            falls = 0;
            peak = e;
        } else if (rises > 4 && v < fallLevel - step) {
            fallLevel = v;
            if (++falls == 4 && accept(peak)) {
                return peak;
            }
        }
    }
    return -1;
}

inline constexpr int BarWindow = 14;

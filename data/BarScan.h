#pragma once

// The rise-and-fall rule that finds a bar in a window of mean signals, oldest
// first: a value more than 0.0001 above the running maximum is a rise; after
// more than four rises, a value more than 0.0001 below the fall level is a
// fall. At the fourth fall the last rise is a candidate peak; the caller may
// refuse it and let the scan go on. A value of exactly 0 (no signal, or a
// reading without cover) ends the scan.

#include <array>
#include <cmath>

inline constexpr int BarWindow = 14;
inline constexpr int BarMinRises = 5; // a peak needs more than four rises before it
inline constexpr int BarFalls = 4;    // and four falls after it

class CBarScan
{
public:
    CBarScan(const double *values, int count) : m_values(values), m_count(count) {}

    // The next candidate peak's index, or -1 when the scan has ended.
    int Next()
    {
        constexpr double step = 0.0001;
        constexpr double never = -1e308;
        // Every window of every reading of a series passes through here: the
        // state lives in locals, and the thresholds are kept rather than
        // recomputed (the same sums, so the same comparisons).
        double riseAbove = m_riseAbove;
        double fallBelow = m_fallBelow; // no falls before the fifth rise
        int rises = m_rises;
        int falls = m_falls;
        int peak = m_peak;
        int e = m_next;
        int found = -1;
        for (; e < m_count; ++e) {
            const double v = m_values[e];
            if (v == 0.0) {
                e = m_count;
                break;
            }
            if (v > riseAbove) {
                riseAbove = v + step;
                ++rises;
                fallBelow = rises >= BarMinRises ? v - step : never;
                falls = 0;
                peak = e;
            } else if (v < fallBelow) { // only after BarMinRises rises
                fallBelow = v - step;
                if (++falls == BarFalls) {
                    found = peak;
                    ++e;
                    break;
                }
            }
        }
        m_riseAbove = riseAbove;
        m_fallBelow = fallBelow;
        m_rises = rises;
        m_falls = falls;
        m_peak = peak;
        m_next = e;
        return found;
    }

private:
    const double *m_values;
    int m_count;
    int m_next = 0;
    double m_riseAbove = 0.0 + 0.0001;
    double m_fallBelow = -1e308;
    int m_rises = 0;
    int m_falls = 0;
    int m_peak = -1;
};

// Index of the first candidate that accept() takes, or -1.
template <typename Accept>
int ScanRiseAndFall(const double *values, int count, Accept &&accept)
{
    CBarScan scan(values, count);
    for (int peak = scan.Next(); peak >= 0; peak = scan.Next()) {
        if (accept(peak)) {
            return peak;
        }
    }
    return -1;
}

// Counts the values of a window that lie above every value before them in
// it (the first always does). Every rise of the scan is such a record, so a
// window with fewer than five records cannot hold a bar and its scan can be
// skipped. A value that does not compare (NaN) is no record, and no value
// after it is one either.
inline int CountRecords(const double *values, int count)
{
    // Without branches: on noisy signals whether a value is a record is a
    // coin toss, which a branch predictor loses half the time.
    int records = 1;
    double top = values[0];
    bool ordered = !std::isnan(top);
    for (int k = 1; k < count; ++k) {
        const double v = values[k];
        const bool record = ordered & (v > top);
        records += record ? 1 : 0;
        top = record ? v : top;
        ordered = ordered & !std::isnan(v);
    }
    return records;
}

#pragma once

// The rise-and-fall rule that finds a bar in a window of mean signals, oldest
// first: a value more than 0.0001 above the running maximum is a rise; after
// more than four rises, a value more than 0.0001 below the fall level is a
// fall. At the fourth fall the last rise is a candidate peak; the caller may
// refuse it and let the scan go on. A value of exactly 0 (no signal, or a
// reading without cover) ends the scan.

#include <array>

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

// Counts, for the last BarWindow values of a running sequence, the values
// that exceed every value before them in the window. Every rise of the scan
// is such a record, so a window with fewer than five records cannot hold a
// bar and its scan can be skipped. Kept up to date in constant time per value
// with a stack of the values not yet exceeded.
class CRecordCounter
{
public:
    void Clear()
    {
        m_count = 0;
        m_bottom = m_top = 0;
    }

    void Push(double value)
    {
        const long i = m_count;
        while (m_bottom != m_top && m_index[m_bottom % Capacity] <= i - BarWindow) {
            ++m_bottom; // older than the window: no longer a bound within it
        }
        while (m_bottom != m_top && m_value[(m_top - 1) % Capacity] < value) {
            --m_top;
        }
        m_previousAtLeast[i % BarWindow] = m_bottom == m_top ? -1 : m_index[(m_top - 1) % Capacity];
        m_index[m_top % Capacity] = i;
        m_value[m_top % Capacity] = value;
        ++m_top;
        ++m_count;
    }

    long Count() const { return m_count; }

    // Records of the last BarWindow values; meaningful once that many were pushed.
    int Records() const
    {
        const long start = m_count - BarWindow;
        int records = 0;
        for (int k = 0; k < BarWindow; ++k) {
            records += m_previousAtLeast[k] < start ? 1 : 0;
        }
        return records;
    }

private:
    static constexpr unsigned long Capacity = 32; // more than a window's worth
    std::array<long, BarWindow> m_previousAtLeast{};
    std::array<long, Capacity> m_index{};
    std::array<double, Capacity> m_value{};
    long m_count = 0;
    unsigned long m_bottom = 0;
    unsigned long m_top = 0;
};

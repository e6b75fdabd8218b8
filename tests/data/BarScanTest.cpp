#include "data/BarScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

namespace {

int Scan(const std::vector<double> &w)
{
    return ScanRiseAndFall(w.data(), static_cast<int>(w.size()), [](int) { return true; });
}

} // namespace

TEST(BarScan, PeakAtTheFourthFallAfterFiveRises)
{
    struct Case
    {
        std::vector<double> window;
        int peak;
    };
    const Case cases[] = {
        {{1, 2, 3, 4, 5, 4, 3, 2, 1}, 4},
        {{1, 2, 3, 4, 4, 3, 2, 1, 0.5}, -1},                           // four rises only
        {{1, 2, 3, 4, 5, 4, 3, 2}, -1},                                // three falls
        {{1, 2, 3, 4, 5, 4, 0, 2, 1}, -1},                             // a zero ends the scan
        {{1, 2, 3, 4, 5, 4.99995, 4, 3, 2, 1}, 4},                     // within 0.0001: neither
        {{1, 2, 3, 4, 5, 4, 3, 6, 5, 4, 3, 2}, 7},                     // a new rise starts the falls again
        {{1, 1.00005, 1.0001, 1.00015, 1.0002, 1, 0.9, 0.8, 0.7}, -1}, // steps too small to rise
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Scan(c.window), c.peak);
    }
    // A refused candidate lets the scan go on to the next one.
    const std::vector<double> two{1, 2, 3, 4, 5, 4, 3, 2, 1, 6, 5, 4, 3, 2};
    EXPECT_EQ(ScanRiseAndFall(two.data(), 14, [](int p) { return p != 4; }), 9);
}

// The record count is a bound that the scan relies on to skip windows: a
// window with a candidate always has five records or more, and already
// among the values before its last four.
TEST(BarScan, RecordCountBoundsTheRises)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> level(0, 12);
    std::vector<double> values;
    int candidates = 0;
    for (int i = 0; i < 200000; ++i) {
        const double v = level(random) * 0.25 + (i % 97 == 0 ? 0.0 : 0.5);
        values.push_back(v);
        if (values.size() < BarWindow) {
            continue;
        }
        const std::vector<double> window(values.end() - BarWindow, values.end());
        // A record lies above every value before it.
        int records = 0;
        for (std::size_t k = 0; k < window.size(); ++k) {
            records += std::all_of(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(k),
                                   [&](double x) { return x < window[k]; });
        }
        ASSERT_EQ(CountRecords(window.data(), BarWindow), records) << i;
        if (Scan(window) >= 0) {
            ++candidates;
            ASSERT_GE(records, BarMinRises);
            // The falls follow the candidate: its rises lie before them.
            ASSERT_GE(CountRecords(window.data(), BarWindow - BarFalls), BarMinRises) << i;
        }
    }
    EXPECT_GT(candidates, 100);
}

// A value that does not compare stops the records, as a value at least as
// large as every later one would.
TEST(BarScan, RecordCountAfterNaN)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::vector<double> window;
        int records;
    };
    const std::vector<Case> cases{
        {{1, 2, 3, 4}, 4},
        {{1, 2, nan, 3, 4}, 2},
        {{nan, 1, 2}, 1},
        {{3, 1, 2, 4}, 2},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(CountRecords(c.window.data(), static_cast<int>(c.window.size())), c.records);
    }
}

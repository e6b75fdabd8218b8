/*
 * Derives three values in the constructor (lower limit, effective upper limit and class width)
 * that ClassOf and LegendRows both read, so the legend bounds match the classes covers fall into.
 * A cover at or above Top lands in class 6 and one below the lower limit in class 0, whether the
 * limits are automatic or fixed.
 */
#include "views/CoverClasses.h"

#include "data/CoverPhysics.h"
#include "data/CoverTypes.h"

#include <algorithm>

CCoverClasses::CCoverClasses(int lower, int upper, int autoScaleMax)
{
    m_lower = std::clamp(lower, 0, 255);
    m_automatic = upper >= 255;
    if (m_automatic) {
        // Automatic: the store's scale top is capped at 180 and kept at least 10 above the lower
        // limit; the step grows from 3 until six steps reach it. With lower 20 and autoScaleMax
        // 60, step 6 gives 56 < 60, so the step is 7 and Top is 55.
        m_upper = std::max(std::min(autoScaleMax, 180), m_lower + 10);
        if (m_lower + 6 * 2 < m_upper) {
            m_step = 3;
            while (m_lower + 6 * m_step < m_upper) {
                ++m_step;
            }
        }
    } else {
        // Fixed: five steps must reach the upper limit. Lower 10 and upper 40 stop at step 6, so
        // Top is 40 and class 5 runs 34 to 39. When the limits are 10 apart, the step keeps its
        // initial 2.
        m_upper = std::max(upper, m_lower + 10);
        if (m_lower + 10 < m_upper) {
            m_step = 3;
            while (m_lower + 5 * m_step < m_upper) {
                ++m_step;
            }
        }
    }
    // With limits 11 apart the step becomes 2 whatever the loops found. For fixed limits 10 and
    // 21, classes 1 to 4 cover 10 to 17 and class 5 covers 18 to 20.
    if (m_upper - m_lower == 11) {
        m_step = 2;
    }
}

int CCoverClasses::ClassOf(unsigned coverTenths) const
{
    if (!IsCoverValue(coverTenths)) {
        return -1;
    }
    // Truncates tenths to whole millimetres: 237 becomes 23.
    const int c = static_cast<int>(coverTenths / 10);
    if (c < m_lower) {
        return 0;
    }
    // Class 6 begins where its legend row says; below it class 5 runs up to
    // the upper limit (with limits 11 apart a cover of upper - 1 would
    // otherwise land in the ">=" class).
    if (c >= Top()) {
        return 6;
    }
    // With lower 10 and step 6, a cover of 27 gives 17 / 6 + 1 = 3; the min keeps the last partial
    // step in class 5.
    return std::min((c - m_lower) / m_step + 1, 5);
}

std::vector<CCoverClasses::TRow> CCoverClasses::LegendRows(double factor, int decimals) const
{
    const auto value = [&](int mm) {
        return QString::number(RoundToStep(mm * factor, 0.04, decimals > 0), 'f', std::max(decimals, 0));
    };
    const auto range = [&](int a, int b) { return value(a) + QLatin1Char('-') + value(b); };
    std::vector<TRow> rows;
    if (m_lower > 0) {
        rows.push_back({0, QStringLiteral("<") + value(m_lower)});
    }
    for (int i = 1; i <= 4; ++i) {
        rows.push_back({i, range(m_lower + (i - 1) * m_step, m_lower + i * m_step - 1)});
    }
    const int fifth = m_lower + 4 * m_step;
    if (m_automatic) {
        rows.push_back({5, range(fifth, fifth + m_step - 1)});
    } else if (fifth != m_upper) {
        rows.push_back({5, range(fifth, m_upper - 1)});
    }
    rows.push_back({6, QStringLiteral(">=") + value(Top())});
    return rows;
}

#pragma once

#include <QString>

#include <vector>

// The seven cover classes of the area, line and cross scans: class 0 below
// the lower limit, classes 1 to 5 of `step` whole millimetres each (class 5
// ends below the upper limit when the limits are fixed), class 6 from the
// top bound on. A cover without a value has no class.
class CCoverClasses
{
public:
    // lower, upper: the store's limits in whole millimetres (upper 255 =
    // automatic, never below lower + 10); autoScaleMax: the store's
    // automatic top of the scale.
    CCoverClasses(int lower, int upper, int autoScaleMax);

    int Lower() const { return m_lower; }
    // The effective upper limit.
    int Upper() const { return m_upper; }
    int Step() const { return m_step; }
    bool IsAutomatic() const { return m_automatic; }
    // The lowest cover of class 6.
    int Top() const { return m_automatic ? m_lower + 5 * m_step : m_upper; }

    // Class 0..6 of a stored cover (tenths of a millimetre, truncated to
    // whole millimetres); -1 for the no-value mark and above.
    int ClassOf(unsigned coverTenths) const;

    struct TRow
    {
        int cls = 0;
        QString label;
    };
    // The legend rows of the classes, bounds in the cover unit (factor from
    // millimetres; with decimals rounded to a multiple of 0.04). The n.a.
    // row is the caller's.
    std::vector<TRow> LegendRows(double factor, int decimals) const;

private:
    int m_lower = 0;
    int m_upper = 0;
    int m_step = 2;
    bool m_automatic = false;
};

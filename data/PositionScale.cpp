/*
 * Recomputes every derived constant on each set, and changes the scale only when the probe class
 * changes.
 */
#include "data/PositionScale.h"

#include <cmath>

void CPositionScale::Set(double scale)
{
    m_scale = std::isfinite(scale) && scale > 0.0 ? scale : Default;
    m_scale529 = m_scale / 52.9;
    m_inverse = 1.0 / m_scale;
    m_inch = m_scale * InchPerMm;
}

bool CPositionScale::SwitchToProbeClass(int probeClass)
{
    if (probeClass == m_probeClass) {
        return false;
    }
    m_probeClass = probeClass;
    // Class 2 gets ProbeClass2, and any other class gets Default.
    Set(ForProbeClass(probeClass));
    return true;
}

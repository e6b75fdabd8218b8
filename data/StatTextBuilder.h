#pragma once

#include "data/StatTexts.h"

class CCorrosionData;

// Fills the statistics text records of one series from its store. Either
// store may be missing; an operation that needs the missing one returns
// false and leaves the record as it was.
class CStatTextBuilder
{
public:
    // The stores are not owned and must outlive the builder.
    explicit CStatTextBuilder(CCorrosionData *corrosion);

    // Potentials over all lines in mV, and the measured length (mm, or
    // inches in unit system 2).
    bool GetCorrosionStats(int unitSystem, CCorrosionStatText &texts) const;

private:
    CCorrosionData *m_corrosion;
};

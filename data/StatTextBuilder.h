#pragma once

#include "data/StatTexts.h"

#include <cstdint>

class CCorrosionData;
class CCovermeterData;

// Fills the statistics text records of one series from its store. Either
// store may be missing; an operation that needs the missing one returns
// false and leaves the record as it was. Cover values are shown in mm, or
// in inches in unit system 2.
class CStatTextBuilder
{
public:
    // The stores are not owned and must outlive the builder.
    CStatTextBuilder(CCovermeterData *cover, CCorrosionData *corrosion);

    // Standard statistics of the bar covers of a line selection, with the
    // scanned length. Clears the store's DBV cut.
    bool GetCoverStats(int unitSystem, int selector, CCorrosionStatText &texts) const;
    // DBV statistics of a line selection with the verdicts of the 5 % and
    // 10 % quantiles against the minimum cover; a verdict's colour
    // (0x00BBGGRR) goes to the optional outputs. Sets the store's DBV cut.
    // False when the DBV evaluation refuses the selection.
    bool GetDbvStats(int unitSystem, int selector, CCoverStatText &texts, uint32_t *verdictColor5 = nullptr,
                     uint32_t *verdictColor10 = nullptr) const;
    bool GetSpacingStats(int unitSystem, int selector, CSpacingStatText &texts) const;
    bool GetSnapshotStats(int unitSystem, CCorrosionStatText &texts) const;
    // Potentials over all lines in mV, and the measured length.
    bool GetCorrosionStats(int unitSystem, CCorrosionStatText &texts) const;

    static constexpr uint32_t AcceptedColor = 0x24A02D;
    static constexpr uint32_t NotAcceptedColor = 0x0000FF;

private:
    CCovermeterData *m_cover;
    CCorrosionData *m_corrosion;
};

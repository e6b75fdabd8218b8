#pragma once

#include "data/StatTexts.h"
#include "platform/draw/DcTypes.h"

class TMeasSeries;

// Where the statistics panels get their texts: the series' statistics text
// builder, or a stand-in.
class IStatTextSource
{
public:
    virtual ~IStatTextSource() = default;
    virtual bool GetCorrosionStats(int unitSystem, CCorrosionStatText &texts) = 0;
    virtual bool GetSnapshotStats(int unitSystem, CCorrosionStatText &texts) = 0;
    virtual bool GetCoverNormalStats(int unitSystem, int selector, CCorrosionStatText &texts) = 0;
    // Sets a verdict's colour only when it judges the value.
    virtual bool GetCoverDbvStats(int unitSystem, int selector, CCoverStatText &texts, COLORREF *color5,
                                  COLORREF *color10) = 0;
    virtual bool GetSpacingStats(int unitSystem, int selector, CSpacingStatText &texts) = 0;
};

// The builder of one series' stores.
class CSeriesStatTextSource : public IStatTextSource
{
public:
    explicit CSeriesStatTextSource(const TMeasSeries &series) : m_series(series) {}
    bool GetCorrosionStats(int unitSystem, CCorrosionStatText &texts) override;
    bool GetSnapshotStats(int unitSystem, CCorrosionStatText &texts) override;
    bool GetCoverNormalStats(int unitSystem, int selector, CCorrosionStatText &texts) override;
    bool GetCoverDbvStats(int unitSystem, int selector, CCoverStatText &texts, COLORREF *color5,
                          COLORREF *color10) override;
    bool GetSpacingStats(int unitSystem, int selector, CSpacingStatText &texts) override;

private:
    const TMeasSeries &m_series;
};

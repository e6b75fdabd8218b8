/*
 * Adapts one series to IStatTextSource by passing each request to a statistics text builder made
 * from the series' cover and corrosion stores.
 */
#include "grid/StatTextSource.h"

#include "data/MeasSeries.h"
#include "data/StatTextBuilder.h"

namespace {

// A new builder is made for every call, so each request starts from a fresh builder.
CStatTextBuilder Builder(const TMeasSeries &series)
{
    return CStatTextBuilder(series.Cover(), series.Corrosion());
}

} // namespace

bool CSeriesStatTextSource::GetCorrosionStats(int unitSystem, CCorrosionStatText &texts)
{
    return Builder(m_series).GetCorrosionStats(unitSystem, texts);
}

bool CSeriesStatTextSource::GetSnapshotStats(int unitSystem, CCorrosionStatText &texts)
{
    return Builder(m_series).GetSnapshotStats(unitSystem, texts);
}

bool CSeriesStatTextSource::GetCoverNormalStats(int unitSystem, int selector, CCorrosionStatText &texts)
{
    // Normal cover statistics come from the builder's GetCoverStats and are written into a
    // corrosion-shaped text set.
    return Builder(m_series).GetCoverStats(unitSystem, selector, texts);
}

bool CSeriesStatTextSource::GetCoverDbvStats(int unitSystem, int selector, CCoverStatText &texts, COLORREF *color5,
                                             COLORREF *color10)
{
    return Builder(m_series).GetDbvStats(unitSystem, selector, texts, color5, color10);
}

bool CSeriesStatTextSource::GetSpacingStats(int unitSystem, int selector, CSpacingStatText &texts)
{
    return Builder(m_series).GetSpacingStats(unitSystem, selector, texts);
}

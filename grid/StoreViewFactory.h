#pragma once

#include "grid/SeriesViewList.h"

// Makes the series' own views: the cover-meter views, each on a store
// adapter of the series' cover data that the view owns, and the corrosion
// views on the series' corrosion data. Holds no state, so one instance
// serves every cell.
class CStoreViewFactory : public CSeriesViewFactory
{
public:
    std::unique_ptr<CBaseView> Create(SeriesViewKind kind, TMeasSeries &series) override;
    void SetUnits(CBaseView &view, SeriesViewKind kind, const CCoverViewUnits &units) override;
    int GetCurveMode(const CBaseView &view) const override;
    void SetCurveMode(CBaseView &view, int mode) override;
    void SetDirty(CBaseView &view) override;
};

/*
 * Builds the views a series offers in the grid and passes unit, curve-mode and dirty settings on
 * to them. Create returns corrosion views when the kind is a corrosion kind and cover views
 * otherwise, and each needs the matching data of the series. Every cover view is wrapped so that
 * it owns the CCovermeterStore it is built on. The setters find the concrete view with
 * dynamic_cast and do nothing when the view is of another type, so a caller may pass any view with
 * any kind.
 */
#include "grid/StoreViewFactory.h"

#include "data/MeasSeries.h"
#include "views/AreaScanView.h"
#include "views/CorrCumulativeDistView.h"
#include "views/CorrDistributionView.h"
#include "views/CorrosionAreaScan.h"
#include "views/CovermeterStore.h"
#include "views/CrossScanView.h"
#include "views/LineScanView.h"
#include "views/SignalView.h"
#include "views/SnapshotStatView.h"
#include "views/SnapshotView.h"
#include "views/StatisticalView.h"

namespace {

// Comes first among the bases of the view below, so the adapter exists
// before the view's constructor is handed it and outlives the view's
// destructor.
struct CoverStoreHolder
{
    // Builds the store adapter on the series' cover data; the holder does not own that data.
    explicit CoverStoreHolder(CCovermeterData *data) : store(data) {}
    CCovermeterStore store;
};

// A cover view that owns the adapter it reads the series through.
template <class View>
class OwningCoverView final : private CoverStoreHolder, public View
{
public:
    // The base list fixes the order: CoverStoreHolder is built first, so `store` is a finished
    // object when its address reaches View's constructor.
    explicit OwningCoverView(CCovermeterData *data) : CoverStoreHolder(data), View(&store) {}
};

// Returns the cover view of type View as a CBaseView that also owns its store adapter.
template <class View>
std::unique_ptr<CBaseView> CoverView(CCovermeterData *data)
{
    return std::make_unique<OwningCoverView<View>>(data);
}

// A corrosion area map on the series' corrosion data. The potential map is unclassified, the
// chipping map is classified, and the ASTM chipping map is classified with fixed limits.
std::unique_ptr<CBaseView> CorrosionMap(CCorrosionData *data, bool classified, bool fixedLimits)
{
    auto map = std::make_unique<CorrosionAreaScan>(data);
    map->SetClassified(classified);
    map->SetFixedLimits(fixedLimits);
    return map;
}

TChartUnit ChartUnit(const CViewUnit &u)
{
    // Copies the text, factor and decimals of a view unit into the chart unit that the snapshot
    // and statistics views take.
    return TChartUnit{u.text, u.factor, u.decimals};
}

} // namespace

// Returns nullptr when the series lacks the data that the kind needs, or when the kind is not
// listed below. A corrosion kind never falls through to the cover views.
std::unique_ptr<CBaseView> CStoreViewFactory::Create(SeriesViewKind kind, TMeasSeries &series)
{
    using K = SeriesViewKind;
    if (CSeriesViewList::IsCorrosionKind(kind)) {
        CCorrosionData *data = series.Corrosion();
        if (data == nullptr) {
            return nullptr;
        }
        switch (kind) {
        case K::PotentialMap: return CorrosionMap(data, false, false);
        case K::ChippingMap: return CorrosionMap(data, true, false);
        case K::AstmChippingMap: return CorrosionMap(data, true, true);
        case K::Distribution: return std::make_unique<CCorrDistributionView>(data);
        case K::Cumulative: return std::make_unique<CCorrCumulativeDistView>(data);
        default: return nullptr;
        }
    }
    CCovermeterData *data = series.Cover();
    if (data == nullptr) {
        return nullptr;
    }
    switch (kind) {
    case K::Signal: return CoverView<CSignalView>(data);
    case K::Line: return CoverView<CLineScanView>(data);
    case K::Cross: return CoverView<CCrossScanView>(data);
    case K::Area: return CoverView<CAreaScanView>(data);
    case K::Snapshot: return CoverView<CSnapshotView>(data);
    case K::Statistics: return CoverView<CStatisticalView>(data);
    case K::SnapshotStatistics: return CoverView<CSnapshotStatView>(data);
    default: return nullptr;
    }
}

// Each case applies only when the view has the type its kind expects; otherwise the view is left
// as it is.
void CStoreViewFactory::SetUnits(CBaseView &view, SeriesViewKind kind, const CCoverViewUnits &units)
{
    using K = SeriesViewKind;
    switch (kind) {
    case K::Signal:
        if (auto *signal = dynamic_cast<CSignalView *>(&view)) {
            const auto &[x, cover, spacing] = units.signal;
            // The spacing unit's decimals reach the signal view only as a flag, set when the count
            // is not zero.
            signal->SetUnits(TSignalUnits{x.text, x.factor, cover.text, cover.factor, spacing.text, spacing.factor,
                                          spacing.decimals != 0});
        }
        break;
    case K::Line:
    case K::Cross:
        // Line and cross views both take the scan units through CLineScanView, so a cross view
        // receives them only if it is a CLineScanView.
        if (auto *scan = dynamic_cast<CLineScanView *>(&view)) {
            const auto &[x, y, cover, diameter] = units.scan;
            scan->SetDisplayUnits(TScanUnits{x.text, x.factor, y.text, y.factor, cover.text, cover.factor,
                                             cover.decimals, diameter.text, diameter.factor, diameter.decimals});
        }
        break;
    case K::Area:
        if (auto *area = dynamic_cast<CAreaScanView *>(&view)) {
            const auto &[x, y, cover] = units.area;
            area->SetDisplayUnits(x.text, x.factor, y.text, y.factor, cover.text, cover.factor, cover.decimals);
        }
        break;
    case K::Snapshot:
        if (auto *snapshot = dynamic_cast<CSnapshotView *>(&view)) {
            snapshot->SetUnit(ChartUnit(units.single));
        }
        break;
    case K::Statistics:
        if (auto *statistics = dynamic_cast<CStatisticalView *>(&view)) {
            statistics->SetUnit(ChartUnit(units.single));
        }
        break;
    case K::SnapshotStatistics:
        if (auto *statistics = dynamic_cast<CSnapshotStatView *>(&view)) {
            statistics->SetUnit(ChartUnit(units.single));
        }
        break;
    default: break;
    }
}

// Non-signal views report curve mode 0.
int CStoreViewFactory::GetCurveMode(const CBaseView &view) const
{
    const auto *signal = dynamic_cast<const CSignalView *>(&view);
    return signal != nullptr ? signal->GetCurveMode() : 0;
}

void CStoreViewFactory::SetCurveMode(CBaseView &view, int mode)
{
    if (auto *signal = dynamic_cast<CSignalView *>(&view)) {
        signal->SetCurveMode(mode, true);
    }
}

// Only corrosion maps have a dirty flag; other views ignore the call.
void CStoreViewFactory::SetDirty(CBaseView &view)
{
    if (auto *map = dynamic_cast<CorrosionAreaScan *>(&view)) {
        map->SetDirty(true);
    }
}

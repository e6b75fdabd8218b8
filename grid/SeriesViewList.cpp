/*
 * Makes and keeps the graphic views of one series cell and the entry list its header band offers.
 * Views come from a factory, by default a function-local CStoreViewFactory behind a hook slot, and
 * live in an array indexed by view kind. The entries hold non-owning pointers into that array.
 * Build first ensures the corrosion or cover views exist and pushes new units when asked, then
 * fills the list by measurement mode only while it is empty.
 */
#include "grid/SeriesViewList.h"

#include "data/MeasSeries.h"
#include "grid/StoreViewFactory.h"
#include "platform/StringTable.h"

#include <algorithm>

HookSlot<CSeriesViewFactory *> &CSeriesViewFactory::InstalledSlot()
{
    // Both statics live for the rest of the program, so the slot's default pointer stays valid for
    // every later caller.
    static CStoreViewFactory views;
    static HookSlot<CSeriesViewFactory *> slot(&views);
    return slot;
}

CSeriesViewFactory *CSeriesViewFactory::Installed()
{
    return InstalledSlot().Get();
}

CCoverViewUnits CCoverViewUnits::For(int unitSystem)
{
    // Each factor converts millimetres into the unit, e.g. 304.8 mm times 1/304.8 is 1 ft, and
    // 25.4 mm times 8/25.4 is 8 eighths, shown as #.
    const QString inch = QStringLiteral("\"");
    const CViewUnit m{QStringLiteral("m"), 0.001, 0};
    const CViewUnit cm{QStringLiteral("cm"), 0.1, 0};
    const CViewUnit mm{QStringLiteral("mm"), 1.0, 0};
    const CViewUnit ft{QStringLiteral("ft"), 1 / 304.8, 0};
    const CViewUnit in{inch, 1 / 25.4, 0};
    const CViewUnit eighth{QStringLiteral("#"), 8 / 25.4, 0};
    CCoverViewUnits u;
    // Unit system 2 takes feet and inches throughout; any other value is metric, and 3 only swaps
    // the scan's last unit for eighths.
    if (unitSystem == 2) {
        u.signal = {ft, in, in};
        u.scan = {ft, in, CViewUnit{QStringLiteral("in"), 1 / 25.4, 2}, eighth};
        u.area = {ft, in, CViewUnit{QStringLiteral("in"), 1 / 25.4, 2}};
        u.single = CViewUnit{inch, 1 / 25.4, 2};
    } else {
        u.signal = {m, mm, mm};
        u.scan = {m, cm, mm, unitSystem == 3 ? eighth : mm};
        u.area = {m, cm, mm};
        u.single = mm;
    }
    return u;
}

const CViewInfo *CSeriesViewList::Entry(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_entries.size())) {
        return nullptr;
    }
    return &m_entries[static_cast<std::size_t>(index)];
}

void CSeriesViewList::Ensure(SeriesViewKind kind, TMeasSeries &series, bool zoomable)
{
    // There is one slot per kind, so each view is made at most once and later calls reuse it.
    auto &slot = m_views[static_cast<std::size_t>(kind)];
    // Without a factory, or when it returns null, the slot stays empty and View yields null for
    // that kind.
    if (!slot && m_factory != nullptr) {
        slot = m_factory->Create(kind, series);
        if (slot) {
            slot->SetZoomable(zoomable);
        }
    }
}

void CSeriesViewList::Build(TMeasSeries &series, bool unitChanged, bool documentChanged, bool hosted, int storedView,
                            int zoomX, int zoomY, int *current)
{
    using K = SeriesViewKind;
    const bool corrosion = series.IsCorrosion();
    if (corrosion) {
        // A new document drops the five corrosion views and the entry list, so both are rebuilt
        // below for the new series.
        if (documentChanged) {
            for (K kind : {K::PotentialMap, K::ChippingMap, K::AstmChippingMap, K::Distribution, K::Cumulative}) {
                m_views[static_cast<std::size_t>(kind)].reset();
            }
            m_entries.clear();
        }
        for (K kind : {K::PotentialMap, K::ChippingMap, K::AstmChippingMap}) {
            Ensure(kind, series, true);
        }
        Ensure(K::Distribution, series, false);
        Ensure(K::Cumulative, series, false);
        // On a unit change the map views are only marked dirty; the two distribution views are
        // left as they are.
        if (unitChanged && m_factory != nullptr) {
            for (K kind : {K::PotentialMap, K::ChippingMap, K::AstmChippingMap}) {
                if (CBaseView *view = View(kind)) {
                    m_factory->SetDirty(*view);
                }
            }
        }
    } else {
        for (K kind : {K::Signal, K::Line, K::Cross, K::Area}) {
            Ensure(kind, series, true);
        }
        for (K kind : {K::Snapshot, K::Statistics, K::SnapshotStatistics}) {
            Ensure(kind, series, false);
        }
        if (unitChanged && m_factory != nullptr) {
            // Units reset the signal view's curve; it keeps the one it had.
            CBaseView *signal = View(K::Signal);
            const int curve = signal != nullptr ? m_factory->GetCurveMode(*signal) : 0;
            const CCoverViewUnits units = CCoverViewUnits::For(series.GetUnit());
            // Kinds Signal through SnapshotStatistics are the seven cover views, and each gets the
            // same unit set.
            for (int k = 0; k <= static_cast<int>(K::SnapshotStatistics); ++k) {
                if (CBaseView *view = View(static_cast<K>(k))) {
                    m_factory->SetUnits(*view, static_cast<K>(k), units);
                }
            }
            if (signal != nullptr) {
                m_factory->SetCurveMode(*signal, curve);
            }
        }
    }
    // Only a fresh list gets limit-to-data, a repaint and the stored zoom. Its entries point at
    // the views Ensure made above, and kinds without a view are skipped.
    if (m_entries.empty()) {
        Fill(series.GetMeasurementMode(), corrosion, hosted);
        for (CViewInfo &entry : m_entries) {
            if (entry.view != nullptr) {
                entry.view->SetLimitToData(true);
                entry.view->Invalidate();
                entry.view->SetZoomX(zoomX);
                entry.view->SetZoomY(zoomY);
            }
        }
    }
    // E.g. storedView 7 with four entries gives 3, and -2 gives 0.
    if (current != nullptr) {
        // An empty list has no current entry at all.
        *current = m_entries.empty() ? -1 : std::clamp(storedView, 0, static_cast<int>(m_entries.size()) - 1);
    }
}

void CSeriesViewList::Fill(int mode, bool corrosion, bool hosted)
{
    using K = SeriesViewKind;
    m_entries.clear();
    // The returned reference is valid only until the next add, because push_back may reallocate;
    // each case sets its flags before adding again.
    auto add = [this](K kind, StringId titleId) -> CViewInfo & {
        CViewInfo info;
        info.kind = kind;
        info.view = View(kind);
        info.title = LoadResString(titleId);
        m_entries.push_back(info);
        return m_entries.back();
    };
    // Each measurement mode picks its entries in display order. A mode outside 0 to 5 leaves the
    // list empty, which Build reports as -1.
    switch (mode) {
    case 0:
        add(K::Snapshot, IdsSnapshot);
        add(K::SnapshotStatistics, IdsStatistics);
        break;
    case 1:
        add(K::Signal, IdsSingleLine).showCurve = true;
        add(K::Statistics, IdsStatistics);
        add(K::Snapshot, IdsSnapshot);
        break;
    case 2: {
        add(K::Line, IdsMultiLine).showDisplayMeasurement = true;
        CViewInfo &signal = add(K::Signal, IdsSingleLine);
        signal.showLine = true;
        signal.showCurve = true;
        add(K::Statistics, IdsStatistics);
        add(K::Snapshot, IdsSnapshot);
        break;
    }
    case 3:
        add(K::Area, IdsAreaScan);
        add(K::Line, IdsMultiLine).showDisplayMeasurement = true;
        add(K::Statistics, IdsStatistics);
        add(K::Snapshot, IdsSnapshot);
        break;
    case 4: {
        add(K::Cross, IdsCrossLine).showDisplayMeasurement = true;
        CViewInfo &signal = add(K::Signal, IdsSingleLine);
        signal.showLine = true;
        signal.showScanDirection = true;
        signal.showCurve = true;
        add(K::Statistics, IdsStatistics).showScanDirection = true;
        add(K::Snapshot, IdsSnapshot);
        break;
    }
    case 5:
        add(K::PotentialMap, IdsCorrosionScan);
        add(K::ChippingMap, IdsChippingGraph);
        add(K::AstmChippingMap, IdsChippingGraphASTM);
        add(K::Distribution, IdsDistribution).hasRangeToggle = true;
        add(K::Cumulative, IdsCumulativeDistribution).hasRangeToggle = true;
        // Outside a host a corrosion entry offers the merge step; inside a host it shows the
        // merged buffer instead.
        if (corrosion) {
            for (CViewInfo &entry : m_entries) {
                entry.showMergeStep = !hosted;
                entry.showMergedBuffer = hosted;
            }
        }
        break;
    default: break;
    }
}

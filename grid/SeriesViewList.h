#pragma once

#include "platform/HookSlot.h"
#include "views/BaseView.h"

#include <QString>

#include <array>
#include <memory>
#include <vector>

class TMeasSeries;

// The graphic views a series cell can own, one object of each.
enum class SeriesViewKind {
    Signal,
    Line,
    Cross,
    Area,
    Snapshot,
    Statistics,
    SnapshotStatistics,
    PotentialMap,
    ChippingMap,
    AstmChippingMap,
    Distribution,
    Cumulative,
    Count
};

// One entry of a cell's view list: the view (owned by the list), its title
// and the items it switches on in the header band.
struct CViewInfo
{
    CBaseView *view = nullptr;
    SeriesViewKind kind = SeriesViewKind::Count;
    QString title = QStringLiteral("Unk");
    bool showLine = false;
    bool showScanDirection = false;
    bool showDisplayMeasurement = false;
    bool showCurve = false;
    bool showMergeStep = false;
    bool showMergedBuffer = false;
    bool hasRangeToggle = false;
};

// A display unit of the cover views: its text, the factor from
// millimetres, and the decimals where the view takes them.
struct CViewUnit
{
    QString text;
    double factor = 1.0;
    int decimals = 0;
    friend bool operator==(const CViewUnit &, const CViewUnit &) = default;
};

// The units every cover view gets for one unit system, in the order of each
// view's unit operation.
struct CCoverViewUnits
{
    std::array<CViewUnit, 3> signal; // last decimals: the signal view's
    std::array<CViewUnit, 4> scan;   // line and cross views
    std::array<CViewUnit, 3> area;
    CViewUnit single; // snapshot and statistics views

    static CCoverViewUnits For(int unitSystem);
};

// Makes the views of a series and reaches the view operations that are not
// part of CBaseView. CStoreViewFactory makes the series' own views; tests
// and benchmarks hand cells stand-ins.
class CSeriesViewFactory
{
public:
    virtual ~CSeriesViewFactory() = default;
    virtual std::unique_ptr<CBaseView> Create(SeriesViewKind kind, TMeasSeries &series) = 0;
    virtual void SetUnits(CBaseView &, SeriesViewKind, const CCoverViewUnits &) {}
    virtual int GetCurveMode(const CBaseView &) const { return 0; }
    virtual void SetCurveMode(CBaseView &, int) {}
    virtual void SetDirty(CBaseView &) {}

    // The factory new cells take: the one installed (not owned), else the
    // series' own views (CStoreViewFactory).
    static CSeriesViewFactory *Installed();
    static HookSlot<CSeriesViewFactory *> &InstalledSlot();
};

// The views of one series and the list of entries its header band offers.
class CSeriesViewList
{
public:
    explicit CSeriesViewList(CSeriesViewFactory *factory = nullptr) : m_factory(factory) {}

    // Creates missing views, gives the cover views their units when the
    // unit system changed, and fills the list when it is empty. `current`
    // is set to the stored index clamped into the list, or -1 for an empty
    // one; every entry then takes the stored zoom factors.
    void Build(TMeasSeries &series, bool unitChanged, bool documentChanged, bool hosted, int storedView, int zoomX,
               int zoomY, int *current);
    const std::vector<CViewInfo> &Entries() const { return m_entries; }
    // Null outside the list.
    const CViewInfo *Entry(int index) const;
    CBaseView *View(SeriesViewKind kind) const { return m_views[static_cast<std::size_t>(kind)].get(); }
    CSeriesViewFactory *Factory() const { return m_factory; }

    static bool IsCorrosionKind(SeriesViewKind kind) { return kind >= SeriesViewKind::PotentialMap; }
    static bool IsPotentialMap(SeriesViewKind kind)
    {
        return kind == SeriesViewKind::PotentialMap || kind == SeriesViewKind::ChippingMap ||
               kind == SeriesViewKind::AstmChippingMap;
    }

private:
    void Fill(int mode, bool corrosion, bool hosted);
    void Ensure(SeriesViewKind kind, TMeasSeries &series, bool zoomable);

    CSeriesViewFactory *m_factory;
    std::array<std::unique_ptr<CBaseView>, static_cast<std::size_t>(SeriesViewKind::Count)> m_views;
    std::vector<CViewInfo> m_entries;
};

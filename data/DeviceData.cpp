/*
 * Keeps a folder's series as owned pointers in display order and serves them by index. Every
 * accessor and setter goes through At, which throws on a negative index and gives null past the
 * end, so getters fall back to a fixed default and setters skip the write. Changes are reported to
 * the owning document through Touch, when an owner is set. Sort builds one key per series,
 * stable-sorts the keys, moves the pointers into the new order and then renumbers displayIndex to
 * match. The copy constructor and assignment both delegate to CopyFrom, and the destructor reuses
 * Clear.
 */
#include "data/DeviceData.h"

#include "platform/OutParam.h"
#include "resources/StringIds.h"

#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/DeviceDoc.h"
#include "data/UnitHelpers.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

CDeviceData::CDeviceData() = default;

CDeviceData::CDeviceData(const CDeviceData &source)
{
    CopyFrom(source);
}

CDeviceData &CDeviceData::operator=(const CDeviceData &source)
{
    CopyFrom(source);
    return *this;
}

CDeviceData::~CDeviceData()
{
    // Clear also resets the sort mode, and the unique_ptrs free each series as the vector empties.
    Clear();
}

void CDeviceData::Clear()
{
    m_series.clear();
    m_sortMode = 0;
}

TMeasSeries *CDeviceData::At(int i) const
{
    if (i < 0) {
        throw std::invalid_argument("negative series index");
    }
    // Here i is already known to be non-negative, so the cast to size_t keeps its value. With 3
    // series, indices 0..2 give a series and 3 gives null.
    return i < GetSeriesCount() ? m_series[static_cast<std::size_t>(i)].get() : nullptr;
}

void CDeviceData::Touch() const
{
    // A folder not attached to a document has no owner, so its changes are reported nowhere.
    if (m_owner != nullptr) {
        m_owner->SetModified();
    }
}

// ---------------------------------------------------------------- accessors

TMeasSeries *CDeviceData::GetSeries(int i) const
{
    return At(i);
}

QString CDeviceData::GetFileName(int i) const
{
    const TMeasSeries *s = At(i);
    return s != nullptr ? s->name : QString();
}

QString CDeviceData::GetComment(int i) const
{
    const TMeasSeries *s = At(i);
    return s != nullptr ? s->GetFileComment() : QString();
}

std::uint64_t CDeviceData::GetTime(int i) const
{
    const TMeasSeries *s = At(i);
    return s != nullptr ? s->timeStamp : 0;
}

QString CDeviceData::InstrumentText(int i, int index) const
{
    const TMeasSeries *s = At(i);
    if (s == nullptr) {
        return {};
    }
    // A corrosion series reads its info from the corrosion store and any other kind from the cover
    // store. Either store may be absent, which gives an empty text.
    if (s->kind == TMeasSeries::KindCorrosion) {
        return s->corrosion ? s->corrosion->GetInstrumentInfo().Text(index) : QString();
    }
    return s->cover ? s->cover->InstrumentInfo().Text(index) : QString();
}

QString CDeviceData::GetSoftwareVersion(int i) const
{
    // Each of these getters maps to one fixed index of the instrument info, from 0 here up to 6
    // for the probe serial number.
    return InstrumentText(i, 0);
}

QString CDeviceData::GetOsVersion(int i) const
{
    return InstrumentText(i, 1);
}

QString CDeviceData::GetHardwareRevision(int i) const
{
    return InstrumentText(i, 2);
}

QString CDeviceData::GetSerialNumber(int i) const
{
    return InstrumentText(i, 3);
}

QString CDeviceData::GetProductName(int i) const
{
    return InstrumentText(i, 4);
}

QString CDeviceData::GetProbeType(int i) const
{
    return InstrumentText(i, 5);
}

QString CDeviceData::GetProbeSerialNumber(int i) const
{
    return InstrumentText(i, 6);
}

std::uint8_t CDeviceData::GetStatMode(int i) const
{
    const TMeasSeries *s = At(i);
    return s != nullptr ? s->statMode : 0;
}

bool CDeviceData::IsExpanded(int i) const
{
    const TMeasSeries *s = At(i);
    return s != nullptr && s->expanded;
}

std::uint8_t CDeviceData::GetCurrentView(int i) const
{
    const TMeasSeries *s = At(i);
    return s != nullptr ? s->currentView : 0;
}

std::uint16_t CDeviceData::GetZoomX(int i) const
{
    const TMeasSeries *s = At(i);
    return s != nullptr ? s->zoomX : 1;
}

std::uint16_t CDeviceData::GetZoomY(int i) const
{
    const TMeasSeries *s = At(i);
    return s != nullptr ? s->zoomY : 1;
}

bool CDeviceData::IsZoomed(int i) const
{
    const TMeasSeries *s = At(i);
    // X counts as zoomed above 1 and Y from 2 on; for integer factors both mean at least 2, so 0
    // and 1 are not zoomed.
    return s != nullptr && (s->zoomX > 1 || s->zoomY >= 2);
}

bool CDeviceData::IsCorrosionSeries(int i) const
{
    const TMeasSeries *s = At(i);
    return s != nullptr && s->kind == TMeasSeries::KindCorrosion;
}

int CDeviceData::GetUnit(int i, QString *text) const
{
    const TMeasSeries *s = At(i);
    // An index past the count gives unit system 4, and the text is still filled from it when
    // asked.
    const int unit = s != nullptr ? s->GetUnit() : 4;
    if (text != nullptr) {
        *text = GetUnitText(unit);
    }
    return unit;
}

bool CDeviceData::GetCoverValue(int i, int line, std::int32_t position, double *value, bool *masked) const
{
    // The outputs are preset so callers see 0 and unmasked even on the early false return past the
    // count.
    SetOut(value, 0.0);
    SetOut(masked, false);
    const TMeasSeries *s = At(i);
    if (s == nullptr) {
        return false;
    }
    if (s->cover) {
        // The shared lock is held until the reading's fields have been read; std::as_const picks
        // the const overload of GetReading.
        CSharedLockGuard hold(s->cover->Lock());
        const TCoverReading *reading = std::as_const(*s->cover).GetReading(line, position);
        if (reading != nullptr && reading->IsPeak()) {
            // The raw cover is scaled by 0.1, so a stored 123 becomes 12.3.
            SetOut(value, reading->cover * 0.1);
            if (masked != nullptr) {
                *masked = (reading->marks & MarkMasked) != 0;
            }
            return true;
        }
    }
    // A missing reading, one that is not a peak, or a series without cover data all end here with
    // 255.
    SetOut(value, 255.0);
    return false;
}

void CDeviceData::GetPositionRange(int i, int layer, std::int32_t *first, std::int32_t *last) const
{
    const TMeasSeries *s = At(i);
    std::int32_t lo = 0;
    std::int32_t hi = 0;
    if (s != nullptr && s->cover) {
        // Layer 1 spans lines CoverXLineCount up to CoverLineCount; any other layer spans the
        // lines before CoverXLineCount.
        const int from = layer == 1 ? CoverXLineCount : 0;
        const int to = layer == 1 ? CoverLineCount : CoverXLineCount;
        // An empty line reports 0 and 0 and takes part, so the range always
        // holds position 0.
        lo = std::numeric_limits<std::int32_t>::max();
        hi = std::numeric_limits<std::int32_t>::min();
        for (int line = from; line < to; ++line) {
            std::int32_t f = 0;
            std::int32_t l = 0;
            s->cover->GetLineRange(line, &f, &l, nullptr, nullptr);
            // With lines ranging 5..40 plus one empty line, lo ends as 0 and hi as 40.
            lo = std::min(lo, f);
            hi = std::max(hi, l);
        }
    }
    SetOut(first, lo);
    SetOut(last, hi);
}

// ---------------------------------------------------------------- setters

void CDeviceData::SetComment(int i, const QString &text)
{
    TMeasSeries *s = At(i);
    // Comparing first keeps an unchanged comment from raising the modified flag.
    if (s != nullptr && s->GetFileComment() != text) {
        s->SetFileComment(text);
        Touch();
    }
}

void CDeviceData::SetName(int i, const QString &name)
{
    if (TMeasSeries *s = At(i)) {
        s->name = name;
    }
    // Touch runs even when i is past the count, so the flag is raised without any write.
    Touch();
}

void CDeviceData::SetTime(int i, std::uint64_t timeStamp)
{
    if (TMeasSeries *s = At(i)) {
        s->SetTime(timeStamp);
    }
    Touch();
}

void CDeviceData::SetStatMode(int i, std::uint8_t mode)
{
    if (TMeasSeries *s = At(i)) {
        s->statMode = mode;
    }
    Touch();
}

void CDeviceData::SetExpanded(int i, bool expanded)
{
    if (TMeasSeries *s = At(i)) {
        s->expanded = expanded;
    }
    Touch();
}

void CDeviceData::SetSelected(int i, bool selected)
{
    if (TMeasSeries *s = At(i)) {
        s->selected = selected;
    }
    Touch();
}

void CDeviceData::SetCurrentView(int i, std::uint8_t view)
{
    if (TMeasSeries *s = At(i)) {
        s->currentView = view;
    }
    Touch();
}

void CDeviceData::SetZoomX(int i, std::uint16_t factor)
{
    if (TMeasSeries *s = At(i)) {
        s->zoomX = factor;
    }
    Touch();
}

void CDeviceData::SetZoomY(int i, std::uint16_t factor)
{
    if (TMeasSeries *s = At(i)) {
        s->zoomY = factor;
    }
    Touch();
}

void CDeviceData::SetUnit(int i, int unitSystem)
{
    if (TMeasSeries *s = At(i)) {
        s->SetUnit(unitSystem);
    }
}

void CDeviceData::RemoveSeries(int i)
{
    if (At(i) != nullptr) {
        // At has confirmed 0 <= i < count, so begin() + i is a valid position; the later series
        // shift down by one.
        m_series.erase(m_series.begin() + i);
    }
    Touch();
}

void CDeviceData::AppendSeries(std::unique_ptr<TMeasSeries> series)
{
    if (!series) {
        return;
    }
    // The counter advances once per appended series, and a null series is dropped before it takes
    // a number.
    series->SetSerialNumber(m_nextSerial++);
    m_series.push_back(std::move(series));
}

void CDeviceData::TakeSeries(CDeviceData &other)
{
    // Taking from itself would append a folder's own pointers while iterating it and then clear
    // it, so that case returns at once.
    if (&other == this) {
        return;
    }
    m_series.reserve(m_series.size() + other.m_series.size());
    for (auto &series : other.m_series) {
        // The moved series keep their serial numbers, and neither folder's modified flag is
        // raised. The clear below removes the emptied pointers left in other.
        m_series.push_back(std::move(series));
    }
    other.m_series.clear();
}

// ---------------------------------------------------------------- sorting

QString CDeviceData::GetModeText(int measurementMode)
{
    // Measurement modes 0..5 map to resource strings; any other value gives a fixed untranslated
    // text.
    switch (measurementMode) {
    case 0: return LoadResString(IdsLocating);
    case 1: return LoadResString(IdsSingleLine);
    case 2: return LoadResString(IdsMultiLine);
    case 3: return LoadResString(IdsAreaScan);
    case 4: return LoadResString(IdsCrossLine);
    case 5: return LoadResString(IdsCorrosionScan);
    default: return QStringLiteral("Unknown");
    }
}

namespace {

// What one series is compared by; the second key is taken once per series,
// since counting a large series' bars is not free.
struct TSortKey
{
    // Position in m_series, used to move the pointer out once the keys are sorted.
    std::size_t index = 0;
    TMeasSeries *series = nullptr;
    int mode = 0;
    double second = 0.0;
};

double SecondKey(TMeasSeries &s, int sortMode)
{
    switch (sortMode) {
    case 7:
    case 8: {
        int count = 0;
        // Modes 7 and 8 order by the count that CountReadings reports; its other output is not
        // requested.
        s.CountReadings(&count, nullptr, -2, false);
        return count;
    }
    case 9:
    case 10:
    case 11:
    case 12: {
        std::int16_t lines = 0;
        double length = 0.0;
        s.GetLineStats(&lines, &length);
        // One call serves four modes: 9 and 10 take the line count, while 11 and 12 take the
        // length.
        return sortMode <= 10 ? lines : length;
    }
    case 13:
    case 14: {
        int snapshots = 0;
        s.GetLineInfo(-2, &snapshots, nullptr, nullptr, nullptr);
        return snapshots;
    }
    case 15:
    case 16: return s.GetUnit();
    default: return 0.0;
    }
}

// Modes 1..16: odd ascending, even descending; from 7 on the measurement
// mode always ascends and only the second key follows the direction.
bool Before(const TSortKey &a, const TSortKey &b, int sortMode)
{
    // For example, mode 4 is even, so names sort from Z to A. Mode 10 groups by measurement mode
    // ascending and puts series with more lines first within each group.
    const bool descending = sortMode % 2 == 0;
    switch (sortMode) {
    case 1:
    case 2: return descending ? a.series->timeStamp > b.series->timeStamp : a.series->timeStamp < b.series->timeStamp;
    case 3:
    // Swapping the operands gives the descending order with the same strict comparison, as
    // stable_sort requires.
    case 4: return descending ? b.series->name < a.series->name : a.series->name < b.series->name;
    case 5:
    case 6: return descending ? a.mode > b.mode : a.mode < b.mode;
    default:
        if (a.mode != b.mode) {
            return a.mode < b.mode;
        }
        return descending ? a.second > b.second : a.second < b.second;
    }
}

} // namespace

void CDeviceData::Sort(int mode)
{
    if (mode >= 1 && mode <= 16) {
        std::vector<TSortKey> keys;
        keys.reserve(m_series.size());
        for (std::size_t i = 0; i < m_series.size(); ++i) {
            TMeasSeries &series = *m_series[i];
            // The measurement mode and second key are computed once here rather than in each
            // comparison.
            keys.push_back({i, &series, series.GetMeasurementMode(), SecondKey(series, mode)});
        }
        // Equal series keep their order.
        std::stable_sort(keys.begin(), keys.end(),
                         [mode](const TSortKey &a, const TSortKey &b) { return Before(a, b, mode); });
        std::vector<std::unique_ptr<TMeasSeries>> sorted;
        sorted.reserve(m_series.size());
        for (const TSortKey &key : keys) {
            // Every index appears in keys exactly once, so each pointer is moved out once and none
            // is left null.
            sorted.push_back(std::move(m_series[key.index]));
        }
        m_series = std::move(sorted);
    }
    m_sortMode = static_cast<std::uint8_t>(mode);
    for (std::size_t i = 0; i < m_series.size(); ++i) {
        // displayIndex is rewritten for every series on each call, including modes that keep the
        // order, so it matches the vector position afterwards.
        m_series[i]->displayIndex = static_cast<std::int32_t>(i);
    }
    Touch();
}

// The cover-data tables and the total distance of the cover-meter body.
#include "export/CsvExportCovermeter.h"
#include "resources/StringIds.h"

#include "data/CovermeterData.h"
#include "data/DisplayUnits.h"
#include "data/MeasSeries.h"
#include "export/CsvFields.h"
#include "platform/StringTable.h"
#include "streams/SemaphoreLock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

using namespace CsvFields;

namespace {

constexpr int ModeAreaScan = 3;
// Each scan direction takes SlotCount consecutive line indices: direction d uses d*SlotCount up to
// d*SlotCount+SlotCount-1.
constexpr int SlotCount = CoverXLineCount;

struct TTableUnits
{
    const char *distanceText;
    double distanceFactor;
    int distanceDecimals;
    double coverFactor;
    int coverDecimals;
    bool imperial;
};

// Unit system 2 writes distances in feet with 2 decimals and cover in inches with 2 decimals,
// rounded in Cover. Any other system writes metres with 3 decimals and millimetres with 1 decimal.
TTableUnits Units(int unitSystem)
{
    if (unitSystem == 2) {
        return {"ft", 0.0032808398950131233, 2, DisplayUnits::InchPerMm, 2, true};
    }
    return {"m", 0.001, 3, 1.0, 1, false};
}

// Whole grid steps away from zero, unless within 0.01 of one.
std::int64_t StepsOut(std::int64_t x, std::int64_t step)
{
    // Examples with step 10: x=25 gives trunc(3.49)=3; x=20 gives trunc(2.99)=2; x=-25 gives
    // trunc(-3.49)=-3; x=-20 gives -2.
    const double q = static_cast<double>(x) / static_cast<double>(step);
    return static_cast<std::int64_t>(x >= 0 ? std::trunc(q + 0.99) : std::trunc(q - 0.99));
}

// A rebar is a peak reading without the masked mark. Only rebars fill the cover-over-rebar cells.
bool IsRebar(const TCoverReading &reading)
{
    return reading.IsPeak() && (reading.marks & MarkMasked) == 0;
}

// The readings of the 62 slots of one direction, walked forward by position.
class CSlotCursors
{
public:
    // The spans point into the store's data, so a cursor set must be built and used while the
    // store lock is held, as WriteCoverTables does.
    CSlotCursors(const CCovermeterData &store, int direction)
    {
        for (int slot = 0; slot < SlotCount; ++slot) {
            m_lines[static_cast<std::size_t>(slot)] = store.ReadingsOf(direction * SlotCount + slot);
        }
    }
    // The reading of `slot` at `position`, or null; positions must not
    // decrease between calls for one slot.
    const TCoverReading *At(int slot, std::int64_t position)
    {
        const std::span<const TReadingEntry> &line = m_lines[static_cast<std::size_t>(slot)];
        std::size_t &next = m_next[static_cast<std::size_t>(slot)];
        // The cursor only moves forward, so a whole table walk passes over each slot's entries
        // once. This assumes the entries ascend by position.
        while (next < line.size() && line[next].first < position) {
            ++next;
        }
        // For example, with entries at 3 and 5, At(4) stops at 5 and returns null, and then At(5)
        // returns the reading at 5.
        return next < line.size() && line[next].first == position ? &line[next].second : nullptr;
    }

private:
    std::array<std::span<const TReadingEntry>, SlotCount> m_lines{};
    std::array<std::size_t, SlotCount> m_next{};
};

class CRowWriter
{
public:
    CRowWriter(QString &out, const TTableUnits &units, double positionScale)
        : m_out(out), m_units(units), m_scale(positionScale)
    {
        // One buffer is reused for every row, so reserving space once avoids regrowth on wide
        // rows.
        m_row.reserve(4096);
    }
    void Distance(std::int64_t position)
    {
        // Distance is position × position scale × unit factor. For example, position 1500 with
        // scale 1.0 in metric gives 1.500.
        AppendFixed(m_row, static_cast<double>(position) * m_scale * m_units.distanceFactor, m_units.distanceDecimals);
        m_row += '\t';
    }
    void Cover(std::uint16_t cover)
    {
        // The stored cover is in tenths of a millimetre. In imperial the value rounds up to the
        // next 0.02 inch unless it lies within 0.01 step of a multiple. For example, 100 gives
        // 0.3937 in, which is 19.685 steps; trunc(20.675)=20 gives 0.40.
        double value = cover * 0.1 * m_units.coverFactor;
        if (m_units.imperial) {
            value = 0.02 * std::trunc(value / 0.02 + 0.99);
        }
        AppendFixed(m_row, value, m_units.coverDecimals);
    }
    void Signal(float signal)
    {
        // Signals are written times 100 with 2 decimals.
        AppendFixed(m_row, signal * 100.0, 2);
        m_row += '\t';
    }
    void Tabs(int count) { m_row.append(static_cast<std::size_t>(count), '\t'); }
    void End()
    {
        m_row += "\r\n";
        AppendAscii(m_out, m_row);
        m_row.clear();
    }
    // Cells of the bar lists: the cover when below 255 mm, else empty.
    void BarCells(const std::array<std::uint16_t, SlotCount> &cells)
    {
        // A tab follows every slot, empty or not, so the columns stay aligned with the header.
        for (std::uint16_t cover : cells) {
            if (IsCoverValue(cover)) {
                Cover(cover);
            }
            m_row += '\t';
        }
    }

private:
    QString &m_out;
    const TTableUnits &m_units;
    double m_scale;
    std::string m_row;
};

} // namespace

CCsvExportCovermeter::ELayout CCsvExportCovermeter::Layout(int mode) const
{
    // Detailed data outside area scan gives the full list, and non-detailed area scan gives the
    // grid. Everything else, including detailed area scan, lists rows that have rebars.
    if (m_detailed && mode != ModeAreaScan) {
        return ELayout::FullList;
    }
    return !m_detailed && mode == ModeAreaScan ? ELayout::Grid : ELayout::RebarList;
}

int CCsvExportCovermeter::Directions(const CCovermeterData &store) const
{
    int direction = 0;
    // The direction count is the third output of GetLineLayout.
    store.GetLineLayout(nullptr, nullptr, &direction);
    return direction;
}

CCsvExportCovermeter::TTableRange CCsvExportCovermeter::TableRange(const CCovermeterData &store, int direction,
                                                                   ELayout layout) const
{
    TTableRange range;
    // The range is the union of the position ranges of all slots in the direction, with slot 0
    // seeding it.
    for (int slot = 0; slot < SlotCount; ++slot) {
        std::int32_t first = 0;
        std::int32_t last = 0;
        store.GetLineRange(direction * SlotCount + slot, &first, &last, nullptr, nullptr);
        range.first = slot == 0 ? first : std::min<std::int64_t>(range.first, first);
        range.last = slot == 0 ? last : std::max<std::int64_t>(range.last, last);
    }
    if (layout != ELayout::Grid) {
        return range;
    }
    // Rows start on the grid of line 0. A grid narrower than a position
    // count would give no step at all; it counts as one.
    const double width = store.GetSettings().gridWidth;
    const double scale = store.GetPositionScale();
    range.step = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(width / scale + 0.5)));
    std::int32_t first0 = 0;
    store.GetLineRange(0, &first0, nullptr, nullptr, nullptr);
    range.gridOrigin = first0;
    const std::int64_t r = first0 % range.step;
    range.first = range.first < first0 ? r + range.step * StepsOut(range.first - r, range.step) : first0;
    range.last = r + range.step * StepsOut(range.last - r, range.step);
    return range;
}

std::uint64_t CCsvExportCovermeter::LargestTableCells() const
{
    const CCovermeterData *store = m_series != nullptr ? m_series->Cover() : nullptr;
    if (store == nullptr) {
        return 0;
    }
    const ELayout layout = Layout(m_series->GetMeasurementMode());
    std::uint64_t largest = 0;
    for (int d = 0, n = Directions(*store); d < n; ++d) {
        const TTableRange range = TableRange(*store, d, layout);
        if (range.last >= range.first) {
            // The cell count is rows times SlotCount, and directions with an empty range are
            // skipped.
            largest = std::max(largest, static_cast<std::uint64_t>(range.last - range.first + 1) * SlotCount);
        }
    }
    return largest;
}

void CCsvExportCovermeter::WriteCoverTables(QString &out, const CCovermeterData &store, int mode) const
{
    const int directions = Directions(store);
    const ELayout layout = Layout(mode);
    const TTableUnits units = Units(m_unitSystem);
    const QString coverUnit = m_unitSystem == 2 ? DisplayUnits::InchSign() : QStringLiteral("mm");
    const QString overRebar = LoadResString(IdsCoverOverRebar);
    QString slotTitle;
    // In the full list each slot has cover and cover-over-rebar columns, plus the two raw columns
    // first when raw data is on. The other layouts have only cover over rebar. lineGap pads each
    // "Line n" header to that width of 1, 2 or 4 columns.
    if (layout == ELayout::FullList) {
        slotTitle = (m_raw ? QStringLiteral("RAW1\tRAW2\t") : QString()) + LoadResString(IdsCover) +
                    QStringLiteral(" (") + coverUnit + QStringLiteral(")\t") + overRebar + QStringLiteral(" (") +
                    coverUnit + QStringLiteral(")\t");
    } else {
        slotTitle = overRebar + QStringLiteral(" (") + coverUnit + QStringLiteral(")\t");
    }
    const QString lineGap = layout != ELayout::FullList ? QStringLiteral("\t")
                            : m_raw                     ? QStringLiteral("\t\t\t\t")
                                                        : QStringLiteral("\t\t");

    for (int d = 0; d < directions; ++d) {
        if (d == 0) {
            out += LoadResString(IdsCoverData);
            if (mode == ModeAreaScan) {
                out += QStringLiteral(" [") + LoadResString(m_detailed ? IdsMultiLine : IdsAreaScan) + u']';
            }
            out += u"\r\n";
        }
        out += LoadResString(d == 0 ? IdsScanX : IdsScanY) + u'\t';
        for (int i = 1; i <= SlotCount; ++i) {
            out += QStringLiteral("Line %1").arg(i) + lineGap;
        }
        out += u"\r\n";
        out += LoadResString(IdsDistance) + QStringLiteral(" (") + QLatin1StringView(units.distanceText) +
               QStringLiteral(")\t");
        for (int i = 0; i < SlotCount; ++i) {
            out += slotTitle;
        }
        const TTableRange range = TableRange(store, d, layout);
        out += u"\r\n";

        CRowWriter row(out, units, store.GetPositionScale());
        // The lock is taken before the cursors are built, because the cursors hold spans into the
        // store.
        CSharedLockGuard hold(store.Lock());
        CSlotCursors cursors(store, d);
        if (layout == ELayout::FullList) {
            // A row is written for every position in the range, even when no slot has a reading
            // there.
            for (std::int64_t p = range.first; p <= range.last; ++p) {
                row.Distance(p);
                for (int slot = 0; slot < SlotCount; ++slot) {
                    const TCoverReading *reading = cursors.At(slot, p);
                    if (reading == nullptr) {
                        // A missing reading leaves its whole slot empty: two cells, or four with
                        // raw signals.
                        row.Tabs(m_raw ? 4 : 2);
                        continue;
                    }
                    if (m_raw) {
                        row.Signal(reading->signal1);
                        row.Signal(reading->signal2);
                    }
                    // Only the no-value mark is left out here: a cover above
                    // it is a value, as large as it is.
                    if (reading->cover == CoverNoValue) {
                        row.Tabs(2);
                        continue;
                    }
                    row.Cover(reading->cover);
                    row.Tabs(1);
                    if (IsRebar(*reading)) {
                        row.Cover(reading->cover);
                    }
                    row.Tabs(1);
                }
                row.End();
            }
        } else {
            std::array<std::uint16_t, SlotCount> cells;
            // Cells hold CoverNoValue until a rebar fills them. In the grid, a cell keeps the
            // smallest rebar cover across the positions of one step; in the rebar list it holds
            // this position's reading.
            cells.fill(CoverNoValue);
            std::int64_t start = range.first;
            for (std::int64_t p = range.first; p <= range.last; ++p) {
                bool any = false;
                for (int slot = 0; slot < SlotCount; ++slot) {
                    const TCoverReading *reading = cursors.At(slot, p);
                    if (reading != nullptr && IsRebar(*reading)) {
                        any = true;
                        std::uint16_t &cell = cells[static_cast<std::size_t>(slot)];
                        cell = layout == ELayout::Grid ? std::min(cell, reading->cover) : reading->cover;
                    }
                }
                // The rebar list writes only positions where some slot has a rebar, and clears the
                // cells after every position.
                if (layout == ELayout::RebarList) {
                    if (any) {
                        row.Distance(p);
                        row.BarCells(cells);
                        row.End();
                    }
                    cells.fill(CoverNoValue);
                } else if ((p - range.gridOrigin) % range.step == 0 && p != range.first) {
                    row.Distance(start);
                    row.BarCells(cells);
                    row.End();
                    cells.fill(CoverNoValue);
                    start += range.step;
                }
            }
        }
        out += u"\r\n";
    }
}

void CCsvExportCovermeter::WriteTotalDistance(QString &out) const
{
    const bool imperial = m_unitSystem == 2;
    // The length text of the X cover statistics is read back as a number. In imperial it is
    // divided by 12 and written in feet with 2 decimals; otherwise it is multiplied by 0.001 and
    // written in metres with 3 decimals.
    const double length = ReadNumber(m_coverStats[0].length);
    out += LoadResString(IdsTotalDistance) + QStringLiteral(" (") +
           (imperial ? QStringLiteral("ft") : QStringLiteral("m")) + QStringLiteral(")\t");
    AppendFixed(out, imperial ? length / 12.0 : length * 0.001, imperial ? 2 : 3);
    out += u"\r\n";
}

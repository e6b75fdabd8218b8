/*
 * Writes a corrosion series' body in five blocks: settings rows, statistics, a line-by-position
 * matrix, a list of every reading, and the total distance. MatrixRange gives the lines and
 * position span shared by the matrix, while the list uses each line's own range. WalkLine feeds
 * both blocks in position order and passes gaps as null. LargestTableCells counts the same tables
 * from the extents, so a caller can refuse oversized output before WriteData builds any text.
 */
#include "export/CsvExportCorrosion.h"

#include "data/CorrosionData.h"
#include "data/CorrosionSettings.h"
#include "data/MeasSeries.h"
#include "data/StatTextBuilder.h"
#include "export/ColData.h"
#include "export/CsvFields.h"
#include "platform/StringTable.h"
#include "platform/VectorState.h"
#include "resources/StringIds.h"

#include <string>

using namespace CsvFields;

namespace {

struct TDistanceUnit
{
    const char *text;
    double factor;
    int decimals;
};

// One twelfth cut to 15 decimals, as the files have always been written.
constexpr TDistanceUnit MetricDistance{"m", 0.001, 2};
constexpr TDistanceUnit ImperialDistance{"ft", 0.083333333333333, 3};

struct TRange
{
    int lastLine = -1; // no line holds readings
    int first = 0;
    int last = -1;
};

// Columns of a row of the readings list.
constexpr std::uint64_t ListColumns = 5;

// Without a last line the range stays empty, with lastLine -1 and last below first; otherwise
// first and last are the store's position extents.
TRange MatrixRange(const CCorrosionData &store)
{
    TRange range;
    if (!store.GetLastLine(&range.lastLine)) {
        range.lastLine = -1;
        return range;
    }
    store.GetExtents(&range.first, &range.last, nullptr, nullptr);
    return range;
}

// "--" marks a position with no reading, and "**" marks one stored without a potential.
void AppendCell(std::string &row, const TCorrosionReading *reading)
{
    if (reading == nullptr) {
        row += "--";
    } else if (reading->potential == TCorrosionReading::NoValue) {
        row += "**";
    } else {
        AppendInt(row, reading->potential);
    }
}

// Calls visit(p, reading or null) for every position p of line l from first
// to last. The line's readings are walked in order and the gaps between
// them passed as they come, so no position is looked up on its own.
template <typename F>
void WalkLine(const CCorrosionData &store, int l, std::int64_t first, std::int64_t last, F &&visit)
{
    // next is the first position not yet visited.
    std::int64_t next = first;
    const auto gapsUpTo = [&](std::int64_t end) {
        for (; next < end; ++next) {
            visit(next, nullptr);
        }
    };
    // The store stays locked for the whole walk; the catch unlocks it before rethrowing, so an
    // exception from visit cannot leave it locked.
    store.Lock();
    try {
        if (const CCorrosionData::TLine *map = store.GetLine(l)) {
            // Starts at the first stored position not below first and stops once past last.
            for (auto it = map->lower_bound(static_cast<std::int32_t>(first)); it != map->end() && it->first <= last;
                 ++it) {
                gapsUpTo(it->first);
                visit(std::int64_t{it->first}, &it->second);
                next = std::int64_t{it->first} + 1;
            }
        }
        // Positions after the last reading, up to last, are reported as gaps.
        gapsUpTo(last + 1);
    } catch (...) {
        store.Unlock();
        throw;
    }
    store.Unlock();
}

CColData Row(StringId labelId, const QString &value, const QString &unit = {})
{
    return {LoadResString(labelId), value, unit};
}

} // namespace

CCsvExportCorrosion::CCsvExportCorrosion(TMeasSeries *series, bool detailed, bool raw)
    : CCsvExportBase(series, detailed, raw)
{
}

std::uint64_t CCsvExportCorrosion::LargestTableCells() const
{
    const CCorrosionData *store = m_series != nullptr ? m_series->Corrosion() : nullptr;
    if (store == nullptr) {
        return 0;
    }
    const TRange range = MatrixRange(*store);
    if (range.lastLine < 0 || range.last < range.first) {
        return 0;
    }
    // Counted from the extents alone: a damaged file may claim positions
    // billions apart, whose tables are refused before any text is built.
    const auto lines = static_cast<std::uint64_t>(range.lastLine) + 1;
    const std::uint64_t matrix = lines * static_cast<std::uint64_t>(std::int64_t{range.last} - range.first + 1);
    std::uint64_t listRows = 0;
    for (int l = 0; l <= range.lastLine; ++l) {
        int first = 0;
        int last = 0;
        store->GetLineRange(&first, &last, nullptr, nullptr, l);
        // Each line adds the width of its own range, gaps included, since the list writes one row
        // per position.
        listRows += static_cast<std::uint64_t>(std::int64_t{last} - first + 1);
    }
    return matrix + ListColumns * listRows;
}

void CCsvExportCorrosion::WriteData(QString &out)
{
    CleanVectorState();
    // Loaded once per run, like the header's titles.
    static const QString statisticalData = LoadResString(IdsStatisticalData);
    CCorrosionData *store = m_series != nullptr ? m_series->Corrosion() : nullptr;
    if (store == nullptr) {
        return;
    }
    const int unitSystem = m_series->GetUnit();
    // The settings are viewed in the series' unit system, switched only when the two differ.
    CCorrosionSettings settings(store, 0);
    if (settings.GetUnitSystem() != unitSystem) {
        settings.SetUnitSystem(unitSystem);
    }
    CCorrosionStatText stats;
    CStatTextBuilder(nullptr, store).GetCorrosionStats(unitSystem, stats);
    // Unit system 2 writes feet with 3 decimals; any other system writes metres with 2.
    const TDistanceUnit &distance = unitSystem == 2 ? ImperialDistance : MetricDistance;
    const QString mV = CCorrosionSettings::UnitMillivolt();

    // 1. Settings.
    CColDataArray rows;
    QString text;
    QString unit;
    settings.GetProbeType(&text);
    AppendColData(rows, Row(IdsProbeTypeLabel, text));
    // The spacings the map and the drawing of the series use.
    settings.GetUsableGridSpacing(0, &text, &unit);
    AppendColData(rows, Row(IdsGridSpacing, text, unit));
    settings.GetUsableGridSpacing(1, &text, &unit);
    AppendColData(rows, Row(IdsGridYSpacing, text, unit));
    settings.GetEnableGridLimits(&text);
    AppendColData(rows, Row(IdsEnableGridLimits, text));
    settings.GetGridLimit(0, &text, &unit);
    AppendColData(rows, Row(IdsGridLimit, text, unit));
    settings.GetGridLimit(1, &text, &unit);
    AppendColData(rows, Row(IdsGridLimitY, text, unit));
    AppendColData(rows, Row(IdsMeasurementOrientation, settings.GetOrientationText()));
    settings.GetCoarseGridFactor(&text);
    AppendColData(rows, Row(IdsCoarseGridFactor, text));
    settings.GetAutoSave(&text);
    AppendColData(rows, Row(IdsAutoSave, text));
    settings.GetMaxThreshold(&text, &unit);
    AppendColData(rows, Row(IdsPotentialMaxThresholdHighest, text, unit));
    settings.GetMinThreshold(&text, &unit);
    AppendColData(rows, Row(IdsPotentialMinThresholdLowest, text, unit));
    settings.GetPalette(&text);
    AppendColData(rows, Row(IdsPotentialRangePalette, text));
    settings.GetDistributionResolution(&text, &unit);
    AppendColData(rows, Row(IdsDistributionResolution, text, unit));
    settings.GetMinPassiveLimit(&text, &unit);
    AppendColData(rows, Row(IdsMinimumPassiveLimit, text, unit));
    settings.GetMaxActiveLimit(&text, &unit);
    AppendColData(rows, Row(IdsMaximumActiveLimit, text, unit));
    AppendColData(rows, Row(IdsHalfCellSolution, settings.GetHalfCellText()));
    WriteColData(out, rows);

    // 2. Statistics.
    out += statisticalData + QStringLiteral(" (") + mV + QStringLiteral(")\r\n");
    const std::pair<StringId, const QString *> statRows[] = {
        {IdsNoReadings, &stats.count}, {IdsMedian, &stats.median},
        {IdsMean, &stats.mean},        {IdsStandardDeviation, &stats.deviation},
        {IdsLowest, &stats.smallest},  {IdsHighest, &stats.largest},
    };
    for (const auto &[id, value] : statRows) {
        out += LoadResString(id) + u'\t' + *value + QStringLiteral("\r\n");
    }
    out += u"\r\n";

    // 3. Matrix.
    const double spacingX = settings.GetUsableGridSpacing(0);
    const double spacingY = settings.GetUsableGridSpacing(1);
    const auto xDistance = [&](std::string &row, std::int64_t p) {
        AppendFixed(row, static_cast<double>(p) * spacingX * distance.factor, distance.decimals);
    };
    const auto yDistance = [&](std::string &row, int l) {
        AppendFixed(row, l * spacingY * distance.factor, distance.decimals);
    };
    const QString corrosionData = LoadResString(IdsCorrosionData);
    const QString distanceTitle = LoadResString(IdsDistance) + u'(' + QLatin1StringView(distance.text) + u')';
    const TRange range = MatrixRange(*store);

    out += corrosionData + QStringLiteral(" (") + mV + QStringLiteral(") - [X/Y]\r\n");
    std::string row = "\tX\t";
    out += LoadResString(IdsLine);
    // Positions in 64 bits: the last may be the largest 32-bit number.
    for (std::int64_t p = range.first; range.lastLine >= 0 && p <= range.last; ++p) {
        AppendInt(row, p + 1);
        row += '\t';
    }
    row += "\r\n";
    AppendAscii(out, row);
    out += QStringLiteral("Y\t") + distanceTitle + u'\t';
    row.clear();
    for (std::int64_t p = range.first; range.lastLine >= 0 && p <= range.last; ++p) {
        xDistance(row, p);
        row += '\t';
    }
    row += "\r\n";
    AppendAscii(out, row);
    // Each matrix row holds the line number counted from 1, its y distance, then one cell per
    // position over the shared range.
    for (int l = 0; l <= range.lastLine; ++l) {
        row.clear();
        AppendInt(row, l + 1);
        row += '\t';
        yDistance(row, l);
        row += '\t';
        WalkLine(*store, l, range.first, range.last, [&](std::int64_t, const TCorrosionReading *reading) {
            AppendCell(row, reading);
            row += '\t';
        });
        row += "\r\n";
        AppendAscii(out, row);
    }
    out += u"\r\n";

    // 4. Readings list.
    out += corrosionData + QStringLiteral(" (") + mV + QStringLiteral(") - [X,Y,Z]\r\n");
    out += QStringLiteral("X\tY\tX-") + distanceTitle + QStringLiteral("\tY-") + distanceTitle + u'\t' +
           LoadResString(IdsPotential) + u'(' + mV + QStringLiteral(")\r\n");
    // The list covers only each line's own range, so its row count varies per line; gaps inside
    // that range still appear as "--".
    for (int l = 0; l <= range.lastLine; ++l) {
        int first = 0;
        int last = 0;
        store->GetLineRange(&first, &last, nullptr, nullptr, l);
        WalkLine(*store, l, first, last, [&](std::int64_t p, const TCorrosionReading *reading) {
            row.clear();
            AppendInt(row, p + 1);
            row += '\t';
            AppendInt(row, l + 1);
            row += '\t';
            xDistance(row, p);
            row += '\t';
            yDistance(row, l);
            row += '\t';
            AppendCell(row, reading);
            row += "\r\n";
            AppendAscii(out, row);
        });
    }

    // 5. Total distance.
    out += QStringLiteral("\r\n") + LoadResString(IdsTotalDistance) + QStringLiteral(" (") +
           QLatin1StringView(distance.text) + QStringLiteral(")\t");
    // The statistics' length text is read back as a number and converted like the other distances.
    AppendFixed(out, ReadNumber(stats.length) * distance.factor, distance.decimals);
    out += u"\r\n";
}

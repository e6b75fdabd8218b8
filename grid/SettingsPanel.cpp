/*
 * Turns a series' evaluation settings into rows of label, value, unit and hot-spot code, and lays
 * them out as a two-column table. Paint picks corrosion or cover rows for the cell's series.
 * PaintTable then places the bold title, the labels, and the values beside them, colouring coded
 * values as links and registering them as hot spots. The same path runs when measureOnly is set,
 * so the size it returns matches what a drawing pass covers.
 */
#include "grid/SettingsPanel.h"

#include "data/CorrosionSettings.h"
#include "data/CoverSettings.h"
#include "data/CovermeterData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "grid/GridCellSeries.h"
#include "platform/StringTable.h"
#include "platform/draw/Dc.h"
#include "resources/StringIds.h"

#include <algorithm>

namespace {

// Leading spaces set sub-rows under the switch they belong to.
const QString kIndent = QStringLiteral("  ");

// Adds a space and the loaded string, used to name the scan axis after a row's label.
QString Suffix(StringId id)
{
    return QStringLiteral(" %1").arg(LoadResString(id));
}

} // namespace

std::vector<CColDataWRezu> CSettingsPanel::CoverMeterRows(const TMeasSeries &series)
{
    std::vector<CColDataWRezu> rows;
    const CCovermeterData *store = series.Cover();
    // A series without a cover store yields no rows, and PaintTable then draws only the title.
    if (store == nullptr) {
        return rows;
    }
    const int mode = series.GetMeasurementMode();
    const bool correctionOn = store->GetSettings().neighbourCorrection;
    const bool available = store->IsNeighbourCorrectionAvailable();
    // Update is called once before any getter below reads the settings.
    CCoverSettings s(store, false);
    s.Update();
    // The second-axis rows appear with neighbour correction on in mode 4, or whenever neighbour
    // correction is available.
    const bool secondAxis = (correctionOn && mode == 4) || available;
    // Calibration rows need both availability and the calibration switch on.
    const bool calibration = available && s.IsCoverCalibrationOn();

    auto add = [&rows](QString label, QString value, QString unit, int code) {
        rows.push_back(CColDataWRezu{std::move(label), std::move(value), std::move(unit), code});
    };
    auto check = [](bool (CCoverSettings::*getter)(QString *) const, const CCoverSettings &settings) {
        QString text;
        (settings.*getter)(&text);
        return text;
    };
    QString value;
    QString unit;
    QString text;

    s.GetMeasuringRange(&text);
    add(LoadResString(IdsMeasuringRange), text, QString(), 0);
    s.GetRebarDiameter(0, &value, &unit);
    add(LoadResString(IdsRebarDiameter) + QStringLiteral(" Ø1") + Suffix(IdsScanX), value, unit, 10);
    if (secondAxis) {
        s.GetRebarDiameter(1, &value, &unit);
        add(LoadResString(IdsRebarDiameter) + QStringLiteral(" Ø2") + Suffix(IdsScanY), value, unit, 11);
    }
    // The label depends on availability, while the getter and code stay the same.
    add(LoadResString(available ? IdsArtificialIntelligenceNeighboringRebar : IdsRebarCorrection),
        check(&CCoverSettings::IsRebarCorrectionOn, s), QString(), 12);
    // Spacing rows follow only when correction is switched on, indented under the correction row.
    if (correctionOn) {
        s.GetRebarSpacing(0, &value, &unit);
        add(kIndent + LoadResString(IdsRebarSpacing) + QStringLiteral(" a1") + Suffix(IdsScanX), value, unit, 17);
        if (secondAxis) {
            s.GetRebarSpacing(1, &value, &unit);
            add(kIndent + LoadResString(IdsRebarSpacing) + QStringLiteral(" a2") + Suffix(IdsScanY), value, unit, 18);
        }
    }
    if (available) {
        add(LoadResString(IdsCoverCalibration), check(&CCoverSettings::IsCoverCalibrationOn, s), QString(), 13);
    }
    // The three indented calibration rows appear only with calibration in effect, and the cover
    // calculation row further down is then left out.
    if (calibration) {
        s.GetMeasuredCover(&value, &unit);
        add(kIndent + LoadResString(IdsMeasuredCover), value, unit, 14);
        s.GetDiameterSetting(&value, &unit);
        add(kIndent + LoadResString(IdsRebarDiameterSetting), value, unit, 15);
        s.GetReferenceCover(&value, &unit);
        add(kIndent + LoadResString(IdsReferenceCover), value, unit, 16);
    }
    add(LoadResString(IdsMinimumCover), check(&CCoverSettings::IsMinCoverOn, s), QString(), 19);
    s.GetMinCoverValue(&value, &unit);
    // A value row is a link only while its switch is on; code 0 makes it plain text.
    add(kIndent + LoadResString(IdsMinimumCoverValue), value, unit, s.IsMinCoverOn() ? 20 : 0);
    add(LoadResString(IdsMaximumCover), check(&CCoverSettings::IsMaxCoverOn, s), QString(), 21);
    s.GetMaxCoverValue(&value, &unit);
    add(kIndent + LoadResString(IdsMaximumCoverValue), value, unit, s.IsMaxCoverOn() ? 22 : 0);
    add(LoadResString(IdsCoverOffset), check(&CCoverSettings::IsCoverOffsetOn, s), QString(), 23);
    s.GetCoverOffsetValue(&value, &unit);
    add(kIndent + LoadResString(IdsCoverOffsetValue), value, unit, s.IsCoverOffsetOn() ? 24 : 0);
    if (!calibration) {
        s.GetCoverCalculation(&text);
        add(LoadResString(IdsCoverCalculation), text, QString(), 25);
    }
    s.GetAlignRebarPositions(mode, &text);
    // Alignment is a link only in modes 2 and 4; other modes show it as plain text.
    add(LoadResString(IdsAlignRebarPositions), text, QString(), mode == 2 || mode == 4 ? 32 : 0);
    s.GetLineHeight(mode, &value, &unit);
    add(LoadResString(IdsLineHeight), value, unit, 0);
    s.GetGridWidth(mode, &value, &unit);
    add(LoadResString(IdsGridWidth), value, unit, 0);
    add(LoadResString(IdsProbePosition), s.GetProbePosition(), QString(), 0);
    s.GetScanCart(&text);
    add(LoadResString(IdsScanCart), text, QString(), 0);
    return rows;
}

// Corrosion rows form a fixed list, with links only on the thresholds, the palette and the two
// limits; a series without a corrosion store gives none.
std::vector<CColDataWRezu> CSettingsPanel::CorrosionRows(const TMeasSeries &series)
{
    std::vector<CColDataWRezu> rows;
    const CCorrosionData *store = series.Corrosion();
    if (store == nullptr) {
        return rows;
    }
    CCorrosionSettings s(store, 0);
    s.Update();
    QString value;
    QString unit;
    auto add = [&rows](StringId id, QString value, QString unit, int code) {
        rows.push_back(CColDataWRezu{LoadResString(id), std::move(value), std::move(unit), code});
    };
    s.GetProbeType(&value);
    add(IdsProbeTypeLabel, value, QString(), 0);
    s.GetGridSpacing(0, &value, &unit);
    add(IdsGridSpacing, value, unit, 0);
    s.GetGridSpacing(1, &value, &unit);
    add(IdsGridYSpacing, value, unit, 0);
    s.GetEnableGridLimits(&value);
    add(IdsEnableGridLimits, value, QString(), 0);
    s.GetGridLimit(0, &value, &unit);
    add(IdsGridLimit, value, unit, 0);
    s.GetGridLimit(1, &value, &unit);
    add(IdsGridLimitY, value, unit, 0);
    add(IdsMeasurementOrientation, s.GetOrientationText(), QString(), 0);
    s.GetCoarseGridFactor(&value);
    add(IdsCoarseGridFactor, value, QString(), 0);
    s.GetAutoSave(&value);
    add(IdsAutoSave, value, QString(), 0);
    s.GetMaxThreshold(&value, &unit);
    add(IdsPotentialMaxThresholdHighest, value, unit, 41);
    s.GetMinThreshold(&value, &unit);
    add(IdsPotentialMinThresholdLowest, value, unit, 42);
    s.GetPalette(&value);
    add(IdsPotentialRangePalette, value, QString(), 50);
    s.GetDistributionResolution(&value, &unit);
    add(IdsDistributionResolution, value, unit, 0);
    s.GetMinPassiveLimit(&value, &unit);
    add(IdsMinimumPassiveLimit, value, unit, 43);
    s.GetMaxActiveLimit(&value, &unit);
    add(IdsMaximumActiveLimit, value, unit, 44);
    add(IdsHalfCellSolution, s.GetHalfCellText(), QString(), 0);
    return rows;
}

// Two passes over the rows. The first places the labels and finds the widest one, and the second
// places every value at a common x after it.
QSize CSettingsPanel::PaintTable(CGridCellSeries &cell, Dc *dc, int x, int y, const std::vector<CColDataWRezu> &rows,
                                 bool measureOnly)
{
    const CGridCellSeries::Fonts &fonts = cell.SharedFonts();
    const int margin = cell.Margin();
    const int left = x + margin;
    const QString title = LoadResString(IdsSettings);
    dc->SelectFont(fonts.bold);
    if (!measureOnly) {
        dc->TextOut(left, y, title);
    }
    // Rows start 1.2 title heights below y, e.g. a 20 px title height at y 100 puts the first row
    // at 124.
    const int firstRow = y + static_cast<int>(dc->GetTextExtent(title).height() * 1.2);
    dc->SelectFont(fonts.normal);
    // Every row advances by the height of one digit in the normal font, whatever its text.
    const int pitch = dc->GetTextExtent(QStringLiteral("0")).height();

    int rowTop = firstRow;
    int labelWidth = 0;
    for (const CColDataWRezu &row : rows) {
        // E.g. label "Line height" with unit "mm" reads "Line height (mm)"; without a unit the
        // text is the label and a trailing space.
        const QString unitPart = row.unit.isEmpty() ? QString() : QStringLiteral("(%1)").arg(row.unit);
        const QString text = QStringLiteral("%1 %2").arg(row.label, unitPart);
        if (!measureOnly) {
            dc->TextOut(left, rowTop, text);
        }
        labelWidth = std::max(labelWidth, dc->GetTextExtent(text).width());
        rowTop += pitch;
    }
    // Values start past the widest label, with the width of "XX" as the gap.
    const int valueX = left + labelWidth + dc->GetTextExtent(QStringLiteral("XX")).width();
    // The colour in force before is kept, used for rows without a code and restored at the end.
    const COLORREF previous = dc->SetTextColor(cell.LinkColour());
    int valueWidth = 0;
    rowTop = firstRow;
    for (const CColDataWRezu &row : rows) {
        // Empty values are not drawn, but the row still advances by the pitch, so values stay
        // level with their labels.
        if (!measureOnly && !row.value.isEmpty()) {
            dc->SelectFont(row.code != 0 && row.code == cell.HoveredCode() ? fonts.underlined : fonts.normal);
            dc->SetTextColor(row.code != 0 ? cell.LinkColour() : previous);
            dc->TextOut(valueX, rowTop, row.value);
            if (row.code != 0) {
                // Hot spots are added only while drawing, so a measure pass adds no clickable
                // areas.
                cell.HotSpots().AddText(dc, valueX, rowTop, row.value, 0, 0, row.code, nullptr, true);
            }
        }
        valueWidth = std::max(valueWidth, dc->GetTextExtent(row.value).width());
        rowTop += pitch;
    }
    dc->SelectFont(fonts.normal);
    dc->SetTextColor(previous);
    // The width runs from x past the widest value plus the margin, and the height runs past the
    // last row plus the margin.
    return QSize(valueX + valueWidth + margin - x, rowTop + margin - y);
}

// The width argument is unused; the table takes the width its text needs.
QSize CSettingsPanel::Paint(CGridCellSeries &cell, Dc *dc, int x, int y, int, bool measureOnly)
{
    CDeviceDoc *document = cell.Document();
    const TMeasSeries *series = document != nullptr ? document->GetSeries(cell.SeriesIndex()) : nullptr;
    // Without a document, or with no series at the cell's index, the panel takes no space and
    // nothing is drawn.
    if (series == nullptr) {
        return QSize(0, 0);
    }
    const auto rows = series->IsCorrosion() ? CorrosionRows(*series) : CoverMeterRows(*series);
    return PaintTable(cell, dc, x, y, rows, measureOnly);
}

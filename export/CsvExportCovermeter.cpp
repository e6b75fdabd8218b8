/*
 * Builds the settings, statistics and snapshot sections of a cover-meter series body as
 * tab-separated text with CRLF line ends; the cover tables and total distance come from
 * WriteCoverTables and WriteTotalDistance. WriteData gets the series' cover store and reads the
 * unit system and measurement mode. It fills the snapshot, cover and DBV statistics members for
 * one axis, or for two in cross-line mode, and then writes the sections in a fixed order. The
 * members are filled before any writer runs, and WriteStatistics and WriteTotalDistance only read
 * them, so that order must stay. The helpers in the anonymous namespace build label/value/unit
 * rows and join fields into lines.
 */
#include "export/CsvExportCovermeter.h"

#include "data/CoverSettings.h"
#include "data/CovermeterData.h"
#include "data/MeasSeries.h"
#include "data/StatTextBuilder.h"
#include "data/UnitHelpers.h"
#include "export/ColData.h"
#include "export/CsvFields.h"
#include "platform/StringTable.h"
#include "platform/VectorState.h"
#include "resources/StringIds.h"
#include "streams/SemaphoreLock.h"

#include <cmath>
#include <string>

using namespace CsvFields;

namespace {

constexpr int LineSelectorX = -3;
constexpr int LineSelectorY = -4;
constexpr int ModeMultiLine = 2;
constexpr int ModeAreaScan = 3;
constexpr int ModeCrossLine = 4;

// The placeholder for a setting that does not apply to the current mode or axis. Callers compare
// values against it to decide whether a unit may follow.
QString Dash()
{
    return QStringLiteral("-");
}

CColData Row(const QString &label, const QString &value, const QString &unit = {})
{
    return {label, value, unit};
}

CColData Row(StringId labelId, const QString &value, const QString &unit = {})
{
    return Row(LoadResString(labelId), value, unit);
}

// A value with its unit, or "-" alone (a unit after it would read as a
// value).
CColData ValueRow(StringId labelId, const QString &value, const QString &unit)
{
    return value == Dash() ? Row(labelId, value) : Row(labelId, value, unit);
}

// A space followed by the scan-direction name, appended to per-axis labels such as the rebar
// diameter and spacing labels.
QString Suffix(StringId scanId)
{
    return u' ' + LoadResString(scanId);
}

// Joins the fields with no separator, so callers put their own tabs inside the fields, and ends
// the line with CRLF. An empty QString field adds nothing, which is how the second-axis columns
// disappear when there is one axis.
void AppendLine(QString &out, std::initializer_list<QString> fields)
{
    for (const QString &field : fields) {
        out += field;
    }
    out += u"\r\n";
}

} // namespace

CCsvExportCovermeter::CCsvExportCovermeter(TMeasSeries *series, bool detailed, bool raw)
    : CCsvExportBase(series, detailed, raw)
{
}

void CCsvExportCovermeter::WriteData(QString &out)
{
    // This runs before the store check, so it also runs when the body stays empty.
    CleanVectorState();
    // With no series or no cover store, nothing is appended to out.
    CCovermeterData *store = m_series != nullptr ? m_series->Cover() : nullptr;
    if (store == nullptr) {
        return;
    }
    // Kept in a member because the snapshot rows, the cover tables and the total distance all
    // format with it.
    m_unitSystem = m_series->GetUnit();
    const int mode = m_series->GetMeasurementMode();
    const CCoverSettings settings(store, false);
    // Only cross-line mode has a second axis. Axis 0 reads statistics with the X line selector and
    // axis 1 with the Y selector.
    const int axes = mode == ModeCrossLine ? 2 : 1;

    // The statistics switch the store's DBV cut as they go; the list shows
    // the statistics it chose, so the cut is put back.
    const bool dbvCut = store->DbvCut();
    const CStatTextBuilder builder(store, nullptr);
    builder.GetSnapshotStats(m_unitSystem, m_snapshotStats);
    for (int axis = 0; axis < axes; ++axis) {
        const int selector = axis == 0 ? LineSelectorX : LineSelectorY;
        builder.GetCoverStats(m_unitSystem, selector, m_coverStats[axis]);
        builder.GetDbvStats(m_unitSystem, selector, m_dbvStats[axis]);
    }
    store->SetDbvCut(dbvCut);

    // The sections appear in the output in the order of these calls.
    WriteSettings(out, settings, mode);
    WriteStatistics(out, settings.GetCoverUnit().text, axes);
    WriteSnapshots(out, *store, settings.GetCoverUnit().text, settings.GetDiameterUnit().text, axes);
    WriteCoverTables(out, *store, mode);
    WriteTotalDistance(out);
}

void CCsvExportCovermeter::WriteSettings(QString &out, const CCoverSettings &settings, int mode) const
{
    const bool correctionOn = settings.IsRebarCorrectionOn();
    const bool neighbourAvailable = settings.IsNeighbourCorrectionAvailable();
    // The second axis is shown only when correction is on. In cross-line mode that is enough.
    // Otherwise it also needs neighbour correction to be available, measuring range 0, and not the
    // case of axis 0 present without axis 1. Example: correction on, mode 2, neighbour available,
    // range 0 and only axis 0 present gives false, so the Y diameter and a2 spacing show "-".
    const bool secondAxis =
        correctionOn && (mode == ModeCrossLine || (neighbourAvailable && settings.GetMeasuringRange() == 0 &&
                                                   !(settings.HasAxis(0) && !settings.HasAxis(1))));
    const QString suffixX = Suffix(IdsScanX);
    const QString suffixY = Suffix(IdsScanY);
    const QString diameterLabel = LoadResString(IdsRebarDiameter);
    const QString spacingLabel = LoadResString(IdsRebarSpacing);
    QString text;
    QString value;
    QString unit;
    CColDataArray rows;

    settings.GetMeasuringRange(&text);
    AppendColData(rows, Row(IdsMeasuringRange, text));

    // SplitValueUnit fills the value and unit from the setting. The Y row starts as "-" and is
    // filled only when the second axis applies.
    CColData diameterX = Row(diameterLabel + QStringLiteral(" \u00D81") + suffixX, {});
    SplitValueUnit(diameterX, settings.GetRebarDiameter(0));
    AppendColData(rows, diameterX);
    CColData diameterY = Row(diameterLabel + QStringLiteral(" \u00D82") + suffixY, Dash());
    if (secondAxis) {
        SplitValueUnit(diameterY, settings.GetRebarDiameter(1));
    }
    AppendColData(rows, diameterY);

    settings.IsRebarCorrectionOn(&text);
    // The same on/off text goes under a different label when neighbour correction is available.
    AppendColData(rows, Row(neighbourAvailable ? IdsArtificialIntelligenceNeighboringRebar : IdsRebarCorrection, text));
    // The value and unit scratch strings are shared with the other rows, so each call overwrites
    // them. The a1 spacing shows whenever correction is on, and a2 only with the second axis.
    const auto spacingRow = [&](int axis, bool shown) {
        const QString label =
            spacingLabel + (axis == 0 ? QStringLiteral(" a1") + suffixX : QStringLiteral(" a2") + suffixY);
        if (!shown) {
            return Row(label, Dash());
        }
        settings.GetRebarSpacing(axis, &value, &unit);
        return value == Dash() ? Row(label, value) : Row(label, value, unit);
    };
    AppendColData(rows, spacingRow(0, correctionOn));
    AppendColData(rows, spacingRow(1, secondAxis));

    // The && short-circuits, so without neighbour correction IsCoverCalibrationOn is not called
    // and text still holds the previous row's text. That is why the next line writes "-" in that
    // case instead of text.
    const bool calibrationOn = neighbourAvailable && settings.IsCoverCalibrationOn(&text);
    AppendColData(rows, Row(IdsCoverCalibration, neighbourAvailable ? text : Dash()));
    // Takes a pointer to a CCoverSettings getter, so the three calibration rows share the "-"
    // handling when calibration is off.
    const auto calibrationRow = [&](StringId id, int (CCoverSettings::*get)(QString *, QString *) const) {
        if (!calibrationOn) {
            return Row(id, Dash());
        }
        (settings.*get)(&value, &unit);
        return ValueRow(id, value, unit);
    };
    AppendColData(rows, calibrationRow(IdsMeasuredCover, &CCoverSettings::GetMeasuredCover));
    AppendColData(rows, calibrationRow(IdsRebarDiameterSetting, &CCoverSettings::GetDiameterSetting));
    AppendColData(rows, calibrationRow(IdsReferenceCover, &CCoverSettings::GetReferenceCover));

    // These rows are written in every mode, whether or not the limit or offset is switched on.
    settings.GetCoverCalculation(&text);
    AppendColData(rows, Row(IdsCoverCalculation, text));
    settings.IsMinCoverOn(&text);
    AppendColData(rows, Row(IdsMinimumCover, text));
    settings.GetMinCoverValue(&value, &unit);
    AppendColData(rows, Row(IdsMinimumCoverValue, value, unit));
    settings.IsMaxCoverOn(&text);
    AppendColData(rows, Row(IdsMaximumCover, text));
    settings.GetMaxCoverValue(&value, &unit);
    AppendColData(rows, Row(IdsMaximumCoverValue, value, unit));
    settings.IsCoverOffsetOn(&text);
    AppendColData(rows, Row(IdsCoverOffset, text));
    settings.GetCoverOffsetValue(&value, &unit);
    AppendColData(rows, Row(IdsCoverOffsetValue, value, unit));

    // Align rebar positions applies to multi-line and cross-line, line height to modes 2 to 4, and
    // grid width to area scan and cross-line.
    settings.GetAlignRebarPositions(mode, &text);
    AppendColData(rows, Row(IdsAlignRebarPositions, mode == ModeMultiLine || mode == ModeCrossLine ? text : Dash()));
    settings.GetLineHeight(mode, &value, &unit);
    AppendColData(rows, Row(IdsLineHeight, mode >= ModeMultiLine && mode <= ModeCrossLine ? value : Dash(), unit));
    settings.GetGridWidth(mode, &value, &unit);
    AppendColData(rows, Row(IdsGridWidth, mode == ModeAreaScan || mode == ModeCrossLine ? value : Dash(), unit));
    AppendColData(rows, Row(IdsProbePosition, settings.GetProbePosition()));

    const bool cross = mode == ModeCrossLine;
    QString number;
    // AppendFixed appends to number, so it is cleared before the offset is formatted. Gain, offset
    // and sharpening are shown only in cross-line mode.
    AppendFixed(number, settings.GetSignalGain(), 2);
    AppendColData(rows, Row(IdsSignalStrengthGain, cross ? number : Dash()));
    number.clear();
    AppendFixed(number, settings.GetSignalOffset(), 2);
    AppendColData(rows, Row(IdsSignalStrengthOffset, cross ? number : Dash()));
    settings.GetSharpening(&text);
    AppendColData(rows, Row(IdsSignalStrengthSharpening, cross ? text : Dash()));
    settings.GetScanCart(&text);
    AppendColData(rows, Row(IdsScanCart, text));

    // All setting rows are gathered first and then written in one WriteColData call.
    WriteColData(out, rows);
}

void CCsvExportCovermeter::WriteStatistics(QString &out, const QString &coverUnit, int axes) const
{
    // The two section titles are loaded once, on the first call, and reused on later calls.
    static const QString statisticalData = LoadResString(IdsStatisticalData);
    static const QString dbvStatisticalData = LoadResString(IdsDBVStatisticalData);
    const QString scanX = LoadResString(IdsScanX);
    const QString scanY = LoadResString(IdsScanY);
    const QString overRebars = LoadResString(IdsCoverOverRebars);
    const bool two = axes == 2;

    // The header row is the title with the cover unit, then the X column, plus a Y column when
    // there are two axes. The second row names the snapshot column and one cover-over-rebars
    // column per axis.
    AppendLine(out, {statisticalData, QStringLiteral(" ("), coverUnit, QStringLiteral(")\t\t"), scanX,
                     two ? u'\t' + scanY : QString()});
    AppendLine(out, {QStringLiteral("\t"), LoadResString(IdsSnapshotsCaption), QStringLiteral("\t"), overRebars,
                     two ? u'\t' + overRebars : QString()});
    using TField = QString CCorrosionStatText::*;
    // Each row has its label, the snapshot value, the X cover value and, with two axes, the Y
    // cover value. The member pointer picks the same field from every statistics object.
    const std::pair<StringId, TField> standardRows[] = {
        {IdsNoReadings, &CCorrosionStatText::count}, {IdsMedian, &CCorrosionStatText::median},
        {IdsMean, &CCorrosionStatText::mean},        {IdsStandardDeviation, &CCorrosionStatText::deviation},
        {IdsLowest, &CCorrosionStatText::smallest},  {IdsHighest, &CCorrosionStatText::largest},
    };
    for (const auto &[id, field] : standardRows) {
        AppendLine(out, {LoadResString(id), QStringLiteral("\t"), m_snapshotStats.*field, QStringLiteral("\t"),
                         m_coverStats[0].*field, two ? u'\t' + m_coverStats[1].*field : QString()});
    }
    out += u"\r\n";

    // Each axis has two DBV columns, a value and a verdict, so the Y header and Y values are
    // preceded by two tabs to line up.
    AppendLine(out, {dbvStatisticalData, QStringLiteral(" ("), coverUnit, QStringLiteral(")\t"), scanX,
                     two ? QStringLiteral("\t\t") + scanY : QString()});
    AppendLine(out, {QStringLiteral("\t"), overRebars, two ? QStringLiteral("\t\t") + overRebars : QString()});
    using TDbvField = QString CCoverStatText::*;
    const std::pair<QString, TDbvField> dbvRows[] = {
        {LoadResString(IdsNoReadings), &CCoverStatText::count},
        {LoadResString(IdsMedian), &CCoverStatText::median},
        {LoadResString(IdsMean), &CCoverStatText::mean},
        {QStringLiteral("F(Cmin)"), &CCoverStatText::percentBelow},
    };
    for (const auto &[label, field] : dbvRows) {
        AppendLine(out, {label, QStringLiteral("\t"), m_dbvStats[0].*field,
                         two ? QStringLiteral("\t\t") + m_dbvStats[1].*field : QString()});
    }
    // For the quantile rows, each axis writes its value followed by its verdict.
    const auto verdictRow = [&](const QString &label, TDbvField value, TDbvField verdict) {
        AppendLine(out,
                   {label, QStringLiteral("\t"), m_dbvStats[0].*value, QStringLiteral("\t"), m_dbvStats[0].*verdict,
                    two ? u'\t' + m_dbvStats[1].*value + u'\t' + m_dbvStats[1].*verdict : QString()});
    };
    verdictRow(QStringLiteral("C(5%)"), &CCoverStatText::quantile5, &CCoverStatText::verdict5);
    verdictRow(QStringLiteral("C(10%)"), &CCoverStatText::quantile10, &CCoverStatText::verdict10);
    out += u"\r\n";
}

void CCsvExportCovermeter::WriteSnapshots(QString &out, const CCovermeterData &store, const QString &coverUnit,
                                          const QString &diameterUnit, int axes) const
{
    static const QString snapshotData = LoadResString(IdsSnapshotData);
    out += snapshotData + QStringLiteral("\r\n");
    out += LoadResString(IdsLine) + u'\t' + LoadResString(IdsDistance) + QStringLiteral(" (") + coverUnit +
           QStringLiteral(")\t") + LoadResString(IdsCover) + QStringLiteral(" (") + coverUnit + QStringLiteral(")\t") +
           LoadResString(IdsDiameter) + QStringLiteral(" (") + diameterUnit + u')';
    // Raw data adds two signal columns, so the data rows below also carry two more cells.
    if (m_raw) {
        out += QStringLiteral("\t RAW1\t RAW2");
    }
    out += u"\r\n";

    // Unit system 2 gives 2 decimals for cover, 3 gives 1, and any other gives 0.
    const int coverDecimals = m_unitSystem == 2 ? 2 : m_unitSystem == 3 ? 1 : 0;
    const double scale = store.GetPositionScale();
    std::string row;
    // Our own walk in slot order: the store's export cursor is shared by
    // every caller.
    CSharedLockGuard hold(store.Lock());
    for (int line = 0; line < CoverLineCount; ++line) {
        for (const auto &[position, snapshot] : store.SnapshotsOf(line)) {
            row.clear();
            // With one axis the label is the 1-based line number. With two axes, lines below
            // CoverXLineCount are "X: n" and the rest are renumbered from 1. For example, line
            // CoverXLineCount becomes "Y: 1".
            if (axes == 1) {
                AppendInt(row, line + 1);
            } else if (line < CoverXLineCount) {
                row += "X: ";
                AppendInt(row, line + 1);
            } else {
                row += "Y: ";
                AppendInt(row, line - (CoverXLineCount - 1));
            }
            row += '\t';
            // Position times the store's position scale gives millimetres, which are converted to
            // the display unit and rounded to a whole number.
            AppendInt(row, static_cast<std::int64_t>(std::round(MmToUnitF(m_unitSystem, position * scale))));
            row += '\t';
            // The cover is converted to millimetres and narrowed to 16 bits for MmToUnit. The
            // diameter is written with no decimals.
            AppendFixed(row, MmToUnit(m_unitSystem, static_cast<std::uint16_t>(CoverToMm(snapshot.cover))),
                        coverDecimals);
            row += '\t';
            AppendFixed(row, BarDiameterInUnit(m_unitSystem, snapshot.diameter), 0);
            row += '\t';
            // Raw signals get 5 decimals. Every row ends with a tab before the CRLF.
            if (m_raw) {
                AppendFixed(row, snapshot.signal1, 5);
                row += '\t';
                AppendFixed(row, snapshot.signal2, 5);
                row += '\t';
            }
            row += "\r\n";
            // The row is built in a reused std::string and appended as ASCII.
            AppendAscii(out, row);
        }
    }
    out += u"\r\n";
}

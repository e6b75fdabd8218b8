/*
 * Holds the display-ready values and texts of one series' cover-evaluation settings. The
 * constructor chooses diameter, cover, spacing and distance units from the store's unit system.
 * Update then reads the settings from the store and formats every text once. Update must run after
 * InitUnits, because it formats with the units' factors and precisions. The getters only hand out
 * the cached text through Put, usually with value and unit separately, and return the raw value or
 * a combined text.
 */
#include "data/CoverSettings.h"

#include "data/CoverPhysics.h"
#include "data/CovermeterData.h"
#include "data/UnitHelpers.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

#include <algorithm>

using namespace DisplayUnits;

namespace {

QString Combined(const QString &value, const QString &unit)
{
    // For example, "25" and "mm" give "25 mm".
    return value + u' ' + unit;
}

// "-" stands alone: a unit after it would read as a value.
QString CombinedOrDash(const QString &value, const QString &unit)
{
    return value.compare(Dash(), Qt::CaseInsensitive) == 0 ? value : Combined(value, unit);
}

QString MeasuringRangeName(int range)
{
    static constexpr StringId names[] = {IdsRangeStandard, IdsRangeLarge, IdsRangeSpot, IdsRangeAuto};
    // Ranges 0..3 name Standard, Large, Spot and Auto; any other value shows Dash().
    return range >= 0 && range <= 3 ? LoadResString(names[range]) : Dash();
}

QString ProbeClassName(int probeClass)
{
    // Probe classes 1 and 2 have names; every other value reads "None".
    switch (probeClass) {
    case 1: return QStringLiteral("Standard");
    case 2: return QStringLiteral("Ruggedized");
    default: return QStringLiteral("None");
    }
}

// The value and unit of axis 0 (X) or 1 (Y) with their combined text; other
// axes have none.
QString AxisText(int axis, const QString &x, const QString &y, const QString &unitText, QString *value, QString *unit,
                 bool dashAlone)
{
    // For any axis other than 0 or 1, value and unit are set to empty strings and the result is
    // empty.
    const bool known = axis == 0 || axis == 1;
    const QString text = axis == 0 ? x : axis == 1 ? y : QString();
    Put(value, text);
    Put(unit, known ? unitText : QString());
    if (!known) {
        return {};
    }
    return dashAlone ? CombinedOrDash(text, unitText) : Combined(text, unitText);
}

} // namespace

// Without a store the unit system is 0. The range and probe-class texts start from the members'
// initial values, and Update then changes nothing.
CCoverSettings::CCoverSettings(const CCovermeterData *store, bool lengthsInMm)
    : m_store(store), m_lengthsInMm(lengthsInMm), m_unitSystem(store != nullptr ? store->GetUnitSystem() : 0)
{
    m_measuringRangeText = MeasuringRangeName(m_measuringRange);
    m_probeClassText = ProbeClassName(m_probeClass);
    InitUnits();
    Update();
}

void CCoverSettings::InitUnits()
{
    // Each unit is its text, its factor per millimetre and its decimal places.
    const TUnit mm{QStringLiteral("mm"), 1.0, 0};
    const TUnit cm{QStringLiteral("cm"), 0.1, 0};
    const TUnit barNumber{QStringLiteral("#"), EighthInchPerMm, 0};
    // System 2 shows bar numbers with inches: two decimals for covers, one for spacings and none
    // for distances. System 3 shows bar numbers with metric lengths. Every other system is fully
    // metric, with spacings and distances in mm or cm according to lengthsInMm.
    switch (m_unitSystem) {
    case 2:
        SetUnits(barNumber, {InchSign(), InchPerMm, 2}, {InchSign(), InchPerMm, 1}, {InchSign(), InchPerMm, 0});
        break;
    case 3: SetUnits(barNumber, mm, m_lengthsInMm ? mm : cm, m_lengthsInMm ? mm : cm); break;
    default: SetUnits(mm, mm, m_lengthsInMm ? mm : cm, m_lengthsInMm ? mm : cm); break;
    }
}

void CCoverSettings::SetUnits(const TUnit &diameter, const TUnit &cover, const TUnit &spacing, const TUnit &distance)
{
    m_diameterUnit = diameter;
    m_coverUnit = cover;
    m_spacingUnit = spacing;
    m_distanceUnit = distance;
}

QString CCoverSettings::CoverText(int mm) const
{
    // Only imperial covers are rounded to 0.04 inch. For example, 1.97 becomes 1.96, because 49.25
    // + 0.5 is truncated to 49.
    const double value = RoundToStep(mm * m_coverUnit.factor, 0.04, m_unitSystem == 2);
    return Fixed(value, m_coverUnit.precision);
}

void CCoverSettings::Update()
{
    // Without a store, the texts set in the constructor stay as they are.
    if (m_store == nullptr) {
        return;
    }
    const TCoverEvalSettings s = m_store->GetSettings();

    m_diameterX = s.diameterX;
    m_diameterY = s.diameterY;
    m_diameterTextX = Fixed(BarDiameterInUnit(m_unitSystem, s.diameterX), m_diameterUnit.precision);
    m_diameterTextY = Fixed(BarDiameterInUnit(m_unitSystem, s.diameterY), m_diameterUnit.precision);
    m_correctionOn = s.neighbourCorrection;
    m_correctionAvailable = m_store->IsNeighbourCorrectionAvailable();
    m_calibrationOn = s.calibrationOn;

    // Imperial spacings move in steps of 0.4 inch, as the instrument sets them.
    const auto spacingText = [this](int mm) {
        const double value = RoundToStep(mm * m_spacingUnit.factor, 0.4, m_unitSystem == 2);
        return Fixed(value, m_spacingUnit.precision);
    };
    m_spacingTextX = spacingText(s.spacingX);
    m_spacingTextY = spacingText(s.spacingY);

    // The calibration inputs are held in a byte and limited to 1..190 mm, and the diameter setting
    // to 6..40 mm. For example, a measured cover of 0 becomes 1 and 250 becomes 190.
    m_measuredCover = static_cast<uint8_t>(std::clamp<int>(s.measuredCover, 1, 190));
    m_referenceCover = static_cast<uint8_t>(std::clamp<int>(s.referenceCover, 1, 190));
    m_diameterSetting = static_cast<uint8_t>(std::clamp<int>(s.calibrationDiameter, 6, 40));
    m_measuredCoverText = Fixed(m_measuredCover, m_coverUnit.precision);
    m_referenceCoverText = Fixed(m_referenceCover, m_coverUnit.precision);
    m_diameterSettingText = Fixed(m_diameterSetting, m_diameterUnit.precision);

    m_minCover = s.minLimit;
    // A minimum of 0, a maximum of 255 and a cover offset of 0 each mean the limit is off, and its
    // text is shown as Dash().
    m_minCoverOn = s.minLimit != 0;
    m_minCoverText = m_minCoverOn ? CoverText(s.minLimit) : Dash();
    m_maxCover = s.maxLimit;
    m_maxCoverOn = s.maxLimit != 255;
    m_maxCoverText = m_maxCoverOn ? CoverText(s.maxLimit) : Dash();
    m_coverOffsetOn = s.coverOffset != 0;
    m_coverOffsetText = m_coverOffsetOn ? CoverText(s.coverOffset) : Dash();

    // Line height and grid width are scaled to the distance unit and shown without decimals.
    m_lineHeightText = Fixed(s.lineHeight * m_distanceUnit.factor, 0);
    m_gridWidthText = Fixed(s.gridWidth * m_distanceUnit.factor, 0);

    int xLines = 0;
    int yLines = 0;
    // Only the line counts are needed, so the third output is not requested. An axis is in use
    // when it has at least one line.
    m_store->GetLineLayout(&xLines, &yLines, nullptr);
    m_axisUsed[0] = xLines > 0;
    m_axisUsed[1] = yLines > 0;

    // Reading types 1..4 are shown as a wall, 5 as a floor and 6 as a ceiling; any other type is
    // shown as unknown.
    switch (m_store->GetPredominantReadingType()) {
    case 1:
    case 2:
    case 3:
    case 4:
        m_orientationSymbol = QStringLiteral("\u25C7");
        m_orientationName = QStringLiteral("Wall");
        break;
    case 5:
        m_orientationSymbol = QStringLiteral("__");
        m_orientationName = QStringLiteral("Floor");
        break;
    case 6:
        m_orientationSymbol = QStringLiteral("\u00AF\u00AF");
        m_orientationName = QStringLiteral("Ceiling");
        break;
    default:
        m_orientationSymbol = QStringLiteral("\u2716");
        m_orientationName = QStringLiteral("Unknown");
        break;
    }

    m_measuringRange = s.measuringRange;
    QString method = QStringLiteral("None");
    // The neighbour correction takes precedence over calibration. It shows "AI" when the store
    // finds it applicable, and "NRC" otherwise. The result reads, for example, "<range name>
    // (CAL)".
    if (s.neighbourCorrection) {
        method = m_store->IsNeighbourCorrectionApplicable() ? QStringLiteral("AI") : QStringLiteral("NRC");
    } else if (s.calibrationOn) {
        method = QStringLiteral("CAL");
    }
    m_measuringRangeText = MeasuringRangeName(s.measuringRange) + QStringLiteral(" (") + method + u')';

    m_probeClass = s.probeClass;
    m_probeClassText = ProbeClassName(s.probeClass);
    m_coverCalculation = s.coverCalculation;
    // A nonzero calculation shows the progressive name; 0 shows the conservative name with the
    // underestimation note in brackets.
    m_coverCalculationText = s.coverCalculation != 0 ? LoadResString(IdsProgressive)
                                                     : LoadResString(IdsConservative) + QStringLiteral(" (") +
                                                           LoadResString(IdsUnderestimation) + u')';

    m_sharpening = s.sharpening;
    m_signalGain = s.signalGain;
    m_signalOffset = s.signalOffset;
    m_alignRebars = s.alignRebars;
}

QString CCoverSettings::GetRebarDiameter(int axis, QString *value, QString *unit) const
{
    return AxisText(axis, m_diameterTextX, m_diameterTextY, m_diameterUnit.text, value, unit, false);
}

bool CCoverSettings::HasAxis(int axis) const
{
    // The bounds check comes before the index, so any axis other than 0 or 1 is reported unused.
    return axis >= 0 && axis < 2 && m_axisUsed[axis];
}

int CCoverSettings::GetAxisDiameter(int axis) const
{
    return axis == 0 ? m_diameterX : axis == 1 ? m_diameterY : 0;
}

QString CCoverSettings::GetRebarSpacing(int axis, QString *value, QString *unit) const
{
    // Unlike diameters, a spacing text of Dash() is shown without its unit.
    return AxisText(axis, m_spacingTextX, m_spacingTextY, m_spacingUnit.text, value, unit, true);
}

QString CCoverSettings::GetLineHeight(int mode, QString *value, QString *unit) const
{
    // Line height is shown only in modes 2..4 and grid width only in modes 3 and 4. The unit is
    // filled in even when the value is hidden.
    const bool shown = mode >= 2 && mode <= 4;
    Put(value, shown ? m_lineHeightText : QString());
    Put(unit, m_distanceUnit.text);
    return shown ? Combined(m_lineHeightText, m_distanceUnit.text) : QString();
}

QString CCoverSettings::GetGridWidth(int mode, QString *value, QString *unit) const
{
    const bool shown = mode == 3 || mode == 4;
    Put(value, shown ? m_gridWidthText : QString());
    Put(unit, m_distanceUnit.text);
    return shown ? Combined(m_gridWidthText, m_distanceUnit.text) : QString();
}

int CCoverSettings::GetMinCoverValue(QString *value, QString *unit) const
{
    Put(value, m_minCoverText);
    Put(unit, m_coverUnit.text);
    // The raw value is returned even when the limit is off and its text is Dash().
    return m_minCover;
}

int CCoverSettings::GetMaxCoverValue(QString *value, QString *unit) const
{
    Put(value, m_maxCoverText);
    Put(unit, m_coverUnit.text);
    return m_maxCover;
}

QString CCoverSettings::GetCoverOffsetValue(QString *value, QString *unit) const
{
    Put(value, m_coverOffsetText);
    Put(unit, m_coverUnit.text);
    return CombinedOrDash(m_coverOffsetText, m_coverUnit.text);
}

// The calibration inputs are entered and kept in millimetres in every unit
// system, so they are labelled "mm" rather than with the display units.
int CCoverSettings::GetMeasuredCover(QString *value, QString *unit) const
{
    Put(value, m_measuredCoverText);
    Put(unit, QStringLiteral("mm"));
    return m_measuredCover;
}

int CCoverSettings::GetReferenceCover(QString *value, QString *unit) const
{
    Put(value, m_referenceCoverText);
    Put(unit, QStringLiteral("mm"));
    return m_referenceCover;
}

int CCoverSettings::GetDiameterSetting(QString *value, QString *unit) const
{
    Put(value, m_diameterSettingText);
    Put(unit, QStringLiteral("mm"));
    return m_diameterSetting;
}

int CCoverSettings::GetScanCart(QString *text) const
{
    Put(text, m_probeClassText);
    return m_probeClass;
}

double CCoverSettings::GetSignalGain(QString *text) const
{
    // Gain and offset are always shown with two decimals.
    Put(text, Fixed(m_signalGain, 2));
    return m_signalGain;
}

double CCoverSettings::GetSignalOffset(QString *text) const
{
    Put(text, Fixed(m_signalOffset, 2));
    return m_signalOffset;
}

int CCoverSettings::GetMeasuringRange(QString *text) const
{
    Put(text, m_measuringRangeText);
    return m_measuringRange;
}

int CCoverSettings::GetCoverCalculation(QString *text) const
{
    Put(text, m_coverCalculationText);
    return m_coverCalculation;
}

bool CCoverSettings::GetAlignRebarPositions(int mode, QString *text) const
{
    // The check mark is shown only in modes 2 and 4, but the setting is returned in every mode.
    Put(text, mode == 2 || mode == 4 ? CheckMarkText(m_alignRebars) : QString());
    return m_alignRebars;
}

bool CCoverSettings::IsCoverCalibrationOn(QString *text) const
{
    Put(text, CheckMarkText(m_calibrationOn));
    return m_calibrationOn;
}

bool CCoverSettings::IsCoverOffsetOn(QString *text) const
{
    Put(text, CheckMarkText(m_coverOffsetOn));
    return m_coverOffsetOn;
}

bool CCoverSettings::IsMaxCoverOn(QString *text) const
{
    Put(text, CheckMarkText(m_maxCoverOn));
    return m_maxCoverOn;
}

bool CCoverSettings::IsMinCoverOn(QString *text) const
{
    Put(text, CheckMarkText(m_minCoverOn));
    return m_minCoverOn;
}

bool CCoverSettings::IsRebarCorrectionOn(QString *text) const
{
    Put(text, CheckMarkText(m_correctionOn));
    return m_correctionOn;
}

bool CCoverSettings::GetSharpening(QString *text) const
{
    Put(text, CheckMarkText(m_sharpening));
    return m_sharpening;
}

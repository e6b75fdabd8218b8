/*
 * Takes a snapshot of a store's parameters converted to display units, then hands each one out as
 * a number plus an optional formatted text and unit. The constructor takes the unit system from
 * the store, InitUnits chooses the length units for that system, and Update copies the store's
 * record and converts the lengths. The snapshot does not follow later changes to the store until
 * Update runs again. Potentials are passed through unconverted in mV.
 */
#include "data/CorrosionSettings.h"

#include "data/CorrosionData.h"
#include "data/DisplayUnits.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

using namespace DisplayUnits;

// The texts for index 0 stand only until Update runs. With a null store, Update returns early, so
// they remain, with metric units and zeroed values.
CCorrosionSettings::CCorrosionSettings(const CCorrosionData *store, uint8_t tag)
    : m_store(store), m_tag(tag), m_unitSystem(store != nullptr ? store->GetUnitSystem() : 0),
      m_probeTypeText(ProbeTypeText(0)), m_paletteText(PaletteText(0)), m_halfCellText(HalfCellText(false))
{
    InitUnits();
    Update();
}

void CCorrosionSettings::SetUnitSystem(int unitSystem)
{
    // The values are converted again from the store's millimetres and metres, not from the
    // previous display values, so switching back and forth adds no rounding.
    m_unitSystem = unitSystem;
    Update();
}

void CCorrosionSettings::InitUnits()
{
    // Only 2 selects imperial. The store reports only 0 or 2, but any other value given to
    // SetUnitSystem is shown as metric.
    if (m_unitSystem == 2) {
        m_smallUnit = {InchSign(), InchPerMm, 2};
        m_largeUnit = {QStringLiteral("ft"), FootPerMetre, 2};
    } else {
        // The factors are 1 because the store keeps spacings in mm and limits in m. Spacings show
        // whole millimetres, limits two decimals.
        m_smallUnit = {QStringLiteral("mm"), 1.0, 0};
        m_largeUnit = {QStringLiteral("m"), 1.0, 2};
    }
}

void CCorrosionSettings::Update()
{
    InitUnits();
    if (m_store == nullptr) {
        return;
    }
    TCorrosionParams p;
    m_store->GetSettings(&p);
    m_probeType = p.probeType;
    m_probeTypeText = ProbeTypeText(p.probeType);
    m_gridSpacingX = p.gridSpacingX * m_smallUnit.factor;
    m_gridSpacingY = p.gridSpacingY * m_smallUnit.factor;
    // Clamping happens in millimetres before conversion, so the limits are 1..65535 mm whichever
    // unit system is shown.
    m_usableSpacingX = UsableGridSpacing(p.gridSpacingX) * m_smallUnit.factor;
    m_usableSpacingY = UsableGridSpacing(p.gridSpacingY) * m_smallUnit.factor;
    m_enableGridLimits = p.gridLimitsOn;
    m_gridLimitX = p.gridLimitX * m_largeUnit.factor;
    m_gridLimitY = p.gridLimitY * m_largeUnit.factor;
    // Only the first two flags are copied; flags 2 and 3 are never shown.
    m_displayFlags[0] = p.flags[0];
    m_displayFlags[1] = p.flags[1];
    m_coarseGridFactor = p.coarseGridFactor;
    m_autoSave = p.autoSave;
    m_orientationText = OrientationText(p.orientation);
    // Thresholds, limits and resolution are mV and are copied without any unit factor.
    m_minThreshold = p.lowestThreshold;
    m_maxThreshold = p.highestThreshold;
    m_palette = p.palette;
    m_paletteText = PaletteText(p.palette);
    m_maxActiveLimit = p.maxActiveLimit;
    m_minPassiveLimit = p.minPassiveLimit;
    m_distributionResolution = p.distributionResolution;
    m_halfCellText = HalfCellText(p.halfCellAgAgCl);
}

double CCorrosionSettings::AxisValue(int axis, double x, double y, const TUnit &unit, QString *text, QString *unitText)
{
    // An axis other than 0 or 1 gives 0 with empty text and unit.
    const bool known = axis == 0 || axis == 1;
    const double value = axis == 0 ? x : axis == 1 ? y : 0.0;
    Put(text, known ? Fixed(value, unit.precision) : QString());
    Put(unitText, known ? unit.text : QString());
    return value;
}

double CCorrosionSettings::GetGridSpacing(int axis, QString *text, QString *unit) const
{
    return AxisValue(axis, m_gridSpacingX, m_gridSpacingY, m_smallUnit, text, unit);
}

double CCorrosionSettings::GetUsableGridSpacing(int axis, QString *text, QString *unit) const
{
    return AxisValue(axis, m_usableSpacingX, m_usableSpacingY, m_smallUnit, text, unit);
}

double CCorrosionSettings::GetGridLimit(int axis, QString *text, QString *unit) const
{
    return AxisValue(axis, m_gridLimitX, m_gridLimitY, m_largeUnit, text, unit);
}

double CCorrosionSettings::Millivolts(double value, QString *text, QString *unit)
{
    // Potentials are formatted with no decimals, so -350.6 is shown as a whole millivolt value.
    Put(text, Fixed(value, 0));
    Put(unit, UnitMillivolt());
    return value;
}

double CCorrosionSettings::GetMaxThreshold(QString *text, QString *unit) const
{
    return Millivolts(m_maxThreshold, text, unit);
}

double CCorrosionSettings::GetMinThreshold(QString *text, QString *unit) const
{
    return Millivolts(m_minThreshold, text, unit);
}

double CCorrosionSettings::GetMaxActiveLimit(QString *text, QString *unit) const
{
    return Millivolts(m_maxActiveLimit, text, unit);
}

double CCorrosionSettings::GetMinPassiveLimit(QString *text, QString *unit) const
{
    return Millivolts(m_minPassiveLimit, text, unit);
}

double CCorrosionSettings::GetDistributionResolution(QString *text, QString *unit) const
{
    return Millivolts(m_distributionResolution, text, unit);
}

int CCorrosionSettings::GetCoarseGridFactor(QString *text) const
{
    // For example, a factor of 5 gives "5 x".
    Put(text, QStringLiteral("%1 x").arg(m_coarseGridFactor));
    return m_coarseGridFactor;
}

bool CCorrosionSettings::GetEnableGridLimits(QString *text) const
{
    Put(text, CheckMarkText(m_enableGridLimits));
    return m_enableGridLimits;
}

bool CCorrosionSettings::GetAutoSave(QString *text) const
{
    Put(text, CheckMarkText(m_autoSave));
    return m_autoSave;
}

int CCorrosionSettings::GetProbeType(QString *text) const
{
    Put(text, m_probeTypeText);
    return m_probeType;
}

int CCorrosionSettings::GetPalette(QString *text) const
{
    Put(text, m_paletteText);
    return m_palette;
}

bool CCorrosionSettings::GetDisplayFlag(int index) const
{
    // The index is checked before the array is read, so index 2 or -1 gives false.
    return (index == 0 || index == 1) && m_displayFlags[index];
}

QString CCorrosionSettings::UnitMillivolt()
{
    return QStringLiteral("mV");
}

QString CCorrosionSettings::ProbeTypeText(int probeType)
{
    switch (probeType) {
    case 0: return LoadResString(IdsRod);
    case 1: return LoadResString(IdsOneWheel);
    case 2: return LoadResString(IdsFourWheel);
    // An unlisted value gives a fixed, untranslated "Unknown".
    default: return QStringLiteral("Unknown");
    }
}

QString CCorrosionSettings::OrientationText(int orientation)
{
    switch (orientation) {
    case -1: return Dash();
    case 0: return LoadResString(IdsRight);
    case 1: return LoadResString(IdsLeft);
    case 2: return LoadResString(IdsTop);
    case 3: return LoadResString(IdsDown);
    default: return QStringLiteral("Unknown");
    }
}

QString CCorrosionSettings::PaletteText(int palette)
{
    switch (palette) {
    case 0: return LoadResString(IdsMulticolorDefault);
    case 1: return LoadResString(IdsBlue);
    case 2: return LoadResString(IdsGray);
    case 3: return LoadResString(IdsRed);
    default: return QStringLiteral("Unknown");
    }
}

QString CCorrosionSettings::HalfCellText(bool agAgCl)
{
    // False selects the copper sulfate electrode text.
    return LoadResString(agAgCl ? IdsSilverChlorideElectrode : IdsCopperSulfateElectrode);
}

#include "data/UnitHelpers.h"

#include "data/CoverPhysics.h"
#include "data/DisplayUnits.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"

double BarDiameterInUnit(int unitSystem, uint8_t diameterMm)
{
    using DisplayUnits::EighthInchPerMm;
    switch (unitSystem) {
    case 1: return SnapDiameter(diameterMm, true);
    case 2:
    case 3: {
        // To the nearest eighth and back to whole millimetres; the small
        // addend keeps a quotient a hair below a whole millimetre from
        // losing it.
        const int eighths = static_cast<int>(diameterMm * EighthInchPerMm + 0.5);
        const auto mm = static_cast<uint8_t>(static_cast<int>(eighths / EighthInchPerMm + 0.0001));
        return mm * EighthInchPerMm;
    }
    default: return diameterMm;
    }
}

double MmToUnit(int unitSystem, uint16_t mm)
{
    return MmToUnitF(unitSystem, mm);
}

double MmToUnitF(int unitSystem, double mm)
{
    return unitSystem == 2 ? mm * DisplayUnits::InchPerMm : mm;
}

QString GetUnitText(int unitSystem)
{
    switch (unitSystem) {
    case 0: return LoadResString(IdsMetric);
    case 1: return LoadResString(IdsMetricJapanese);
    case 2: return LoadResString(IdsImperial);
    case 3: return LoadResString(IdsImperialDiameterMetricCover);
    default: return QStringLiteral("--");
    }
}

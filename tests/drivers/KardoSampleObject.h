#pragma once

#include "drivers/KardoObject.h"

namespace KardoSample {

// A version-1.0 object with every text set, a comment that needs escaping
// and the given regional setting and number; no readings.
inline Device::TKardoObject Object(std::uint8_t regional, int number)
{
    Device::TKardoObject object;
    object.version = CVersion(QStringLiteral("1.0"));
    object.info.instrumentName = QStringLiteral("Derorarovu+");
    object.info.serialNumber = QStringLiteral("DR01-001-0042");
    object.info.softwareVersion = QStringLiteral("1.2.3");
    object.info.hardwareIndex = QStringLiteral("4");
    object.info.signature = QStringLiteral("AB12");
    object.info.regional = regional;
    object.info.storageMode = 0;
    object.info.rawDefaultDiameter = 16;
    object.info.neighbourCorrection = 80;
    object.info.comment = QStringLiteral("deck \"north\"\tspan\r\nsecond line");
    object.info.objectName = QStringLiteral("Slab %1").arg(number);
    object.info.time = 1700000000 + number;
    object.info.objectNumber = static_cast<std::uint16_t>(number);
    return object;
}

} // namespace KardoSample

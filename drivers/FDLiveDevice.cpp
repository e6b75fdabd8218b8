/*
 * Counts firmware as legacy when the application version compares below 3.0.0.
 */
#include "drivers/FDLiveDevice.h"

#include "streams/Version.h"

namespace Device {

bool CFDLiveDevice::IsLegacyFirmware() const
{
    return CVersion(m_ident.appVersion) < CVersion(QStringLiteral("3.0.0"));
}

} // namespace Device

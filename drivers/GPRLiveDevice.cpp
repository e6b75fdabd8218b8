/*
 * Gives the GPR drivers their legacy test, an application version below 3.0.0, and the "TEND"
 * command with or without its argument.
 */
#include "drivers/GPRLiveDevice.h"

#include "streams/Version.h"

namespace Device {

bool CGPRLiveDevice::IsLegacyFirmware() const
{
    return CVersion(m_ident.appVersion) < CVersion(QStringLiteral("3.0.0"));
}

bool CGPRLiveDevice::SendServiceEnd(bool withArgument)
{
    if (withArgument) {
        SetArgument("1");
    } else {
        SetArgument({});
    }
    return SendCommand("TEND", m_command.argumentLength, withArgument ? 6000 : 2000);
}

} // namespace Device

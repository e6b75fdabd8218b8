/*
 * Reads and writes the degraded_mode and wheel_diameter settings as text; a read answer of "ERR"
 * fails and leaves the output unchanged.
 */
#include "drivers/GPRSLiveDevice.h"

namespace Device {

bool CGPRSLiveDevice::GetDegradedMode(bool &out)
{
    QString answer;
    FormatSettingArg(QStringLiteral("degraded_mode"), answer);
    if (answer == QLatin1String("ERR")) {
        return false;
    }
    // Any other answer, an empty one included, reads as off.
    out = answer == QLatin1String("yes");
    return true;
}

bool CGPRSLiveDevice::SetDegradedMode(bool on)
{
    return FormatJsonPairArg(QStringLiteral("degraded_mode"), on ? QStringLiteral("yes") : QStringLiteral("no"));
}

bool CGPRSLiveDevice::GetWheelDiameter(double &out)
{
    QString answer;
    FormatSettingArg(QStringLiteral("wheel_diameter"), answer);
    if (answer == QLatin1String("ERR")) {
        return false;
    }
    // Text that is not a number gives 0, and that 0 is returned as success.
    out = answer.toDouble();
    return true;
}

bool CGPRSLiveDevice::SetWheelDiameter(double value)
{
    return FormatJsonPairArg(QStringLiteral("wheel_diameter"), QString::number(value, 'f', 3));
}

} // namespace Device

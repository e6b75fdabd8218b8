/*
 * Builds the type-7 resistivity meter on the classic text driver with its loader settings, and
 * names its type.
 */
#include "drivers/OhmivexDevice.h"

namespace Device {

COhmivexDevice::COhmivexDevice()
    : CClassicTextDevice(DevOhmivex, SelectingLoader(QStringLiteral("OX00-000-0000"), LoaderQuery::ModeG, 5, 50))
{
}

QString COhmivexDevice::GetTypeName()
{
    return GetDeviceTypeName(DevOhmivex);
}

} // namespace Device

#include "drivers/OhmivexDevice.h"

namespace Device {

namespace {

CClassicTextDevice::STraits Traits()
{
    CClassicTextDevice::STraits traits;
    traits.repeatedFill = true;
    traits.serialPlaceholder = QStringLiteral("OX00-000-0000");
    traits.query = CClassicTextDevice::LoaderQuery::ModeG;
    traits.hasLoader = true;
    traits.loaderCommand = 0xD2;
    traits.loaderPayload = QByteArray(1, '\x01');
    traits.enterFrames = 5;
    traits.enterPauseMs = 50;
    return traits;
}

} // namespace

COhmivexDevice::COhmivexDevice()
    : CClassicTextDevice(DevOhmivex, Traits())
{
}

QString COhmivexDevice::GetTypeName()
{
    return GetDeviceTypeName(DevOhmivex);
}

} // namespace Device

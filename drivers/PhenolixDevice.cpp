#include "drivers/PhenolixDevice.h"

#include "platform/FileException.h"
#include "streams/IoStream.h"

namespace Device {

namespace {

CClassicTextDevice::STraits Traits()
{
    CClassicTextDevice::STraits traits;
    traits.repeatedFill = true;
    traits.serialPlaceholder = QStringLiteral("PH00-000-0000");
    traits.query = CClassicTextDevice::LoaderQuery::ModeG;
    traits.hasLoader = true;
    traits.loaderCommand = 0xD2;
    traits.loaderPayload = QByteArray(1, '\x01');
    traits.enterFrames = 50;
    traits.enterPauseMs = 5;
    return traits;
}

} // namespace

CPhenolixDevice::CPhenolixDevice()
    : CClassicTextDevice(DevPhenolix, Traits())
{
}

CPhenolixDevice::~CPhenolixDevice()
{
    if (m_stream) {
        try {
            m_stream->Write("C0C0i", 5);
        } catch (const FileException &) {
            // The instrument is going away anyway.
        }
    }
}

QString CPhenolixDevice::GetTypeName()
{
    return GetDeviceTypeName(DevPhenolix);
}

} // namespace Device

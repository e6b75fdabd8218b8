/*
 * Sets up the older cover meter on the classic text layer with its loader traits, and routes the
 * data-file text and service commands through shared helpers. The newer model reuses all of this
 * through the protected constructor.
 */
#include "drivers/KardoSmartDevice.h"

#include "drivers/KardoDataFileText.h"

#include "device/ZvCommands.h"

namespace Device {

namespace {

CClassicTextDevice::STraits Traits()
{
    // One pass of the ";;" fill, as the instrument's own reader does.
    CClassicTextDevice::STraits traits;
    traits.query = CClassicTextDevice::LoaderQuery::LoaderMode;
    traits.hasLoader = true;
    traits.loaderCommand = 0xD2;
    traits.loaderPayload = QByteArray(1, '\x01');
    traits.loaderPauseMs = 300;
    traits.enterFrames = 5;
    traits.enterPauseMs = 50;
    return traits;
}

} // namespace

CKardoSmartDevice::CKardoSmartDevice() : CKardoSmartDevice(DevKardoSmart) {}

CKardoSmartDevice::CKardoSmartDevice(NTypes type) : CClassicTextDevice(type, Traits()) {}

bool CKardoSmartDevice::SwitchToMode1()
{
    return SwitchLoaderMode(1);
}

QString CKardoSmartDevice::ExportMeasurements(const TObject &object) const
{
    return CKardoDataFileText::ExportMeasurements(object);
}

bool CKardoSmartDevice::ImportMeasurements(TObject &object, const QString &text) const
{
    return CKardoDataFileText::ImportMeasurements(object, text);
}

int CKardoSmartDevice::SendServiceCommand(QByteArray payload, int answerSize, int timeoutMs, QByteArray *answer)
{
    const int length = int(payload.size());
    // The answer comes back in the same buffer, so it is padded: 'C' with answerSize 2 sends one
    // byte from a two-byte buffer.
    if (payload.size() < answerSize) {
        payload.resize(answerSize);
    }
    const int result =
        SendBinaryCommand(0xD2, length, reinterpret_cast<std::uint8_t *>(payload.data()), answerSize, timeoutMs);
    // `answer` receives the whole padded buffer, whatever the status.
    if (answer) {
        *answer = payload;
    }
    return result;
}

} // namespace Device

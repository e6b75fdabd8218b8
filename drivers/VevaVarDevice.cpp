/*
 * Drives the type-13 instrument through CClassicTextDevice, supplying its loader settings and a
 * service-data write sent as one binary command.
 */
#include "drivers/VevaVarDevice.h"

#include "drivers/FieldText.h"
#include "platform/Ansi.h"

namespace Device {

namespace {

constexpr int ServiceTimeoutMs = 3000;
constexpr int FirstFailure = 240;
constexpr qsizetype MaxFirst = 13;
constexpr qsizetype MaxSecond = 2;

// Loader settings handed to the base class: the loader-mode query, loader command 0xCE, 15 entry
// frames 50 ms apart and a 35 s erase limit.
CClassicTextDevice::STraits Traits()
{
    CClassicTextDevice::STraits traits;
    traits.query = CClassicTextDevice::LoaderQuery::LoaderMode;
    traits.hasLoader = true;
    traits.loaderCommand = 0xCE;
    traits.enterFrames = 15;
    traits.enterPauseMs = 50;
    traits.eraseTimeoutMs = 35000;
    return traits;
}

} // namespace

CVevaVarDevice::CVevaVarDevice() : CClassicTextDevice(DevVevaVar, Traits()) {}

QString CVevaVarDevice::GetTypeName()
{
    return GetDeviceTypeName(DevVevaVar);
}

bool CVevaVarDevice::GetIdentityRecord(SIdentity &out) const
{
    out.ident = m_ident;
    out.signature = m_signatureValue;
    return true;
}

bool CVevaVarDevice::WriteServiceData(QString first, QString second, QString)
{
    if (!IsFieldText(first, MaxFirst) || !IsFieldText(second, MaxSecond)) {
        return false;
    }
    // The payload is 0x10, the first text, ';' and the second text; for example "AB" and "7" give
    // 5 bytes.
    QByteArray payload(1, '\x10');
    payload += Ansi::FromUnicode(first);
    payload += ';';
    payload += Ansi::FromUnicode(second);
    const int length = int(payload.size());
    // Results of 240 and above count as failure.
    return SendBinaryCommand(0xCE, length, reinterpret_cast<std::uint8_t *>(payload.data()), 1, ServiceTimeoutMs) <
           FirstFailure;
}

} // namespace Device

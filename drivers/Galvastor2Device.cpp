/*
 * Drives the type-5 potential probe as a classic text device whose answer fields come
 * application-first. Identity comes from the stored record for an instrument named "New Galvastor
 * 3", and otherwise from a query over the command channel. Measurements arrive on a second stream
 * opened lazily on the main stream's name; it stays open between reads and is closed in the
 * destructor. The serial number is packed into the probe's 8-byte serial field.
 */
#include "drivers/Galvastor2Device.h"

#include "device/ZvCommands.h"
#include "platform/FileException.h"
#include "streams/UsbHostProbeData.h"

#include <QRegularExpression>

namespace Device {

namespace {

CClassicTextDevice::STraits Traits()
{
    CClassicTextDevice::STraits traits;
    traits.order = CClassicTextDevice::FieldOrder::ApplicationFirst;
    return traits;
}

// Reads "GV%02d-%03d-%04d" as far as it goes; what does not read stays 0.
void ScanSerial(const QString &serial, int (&numbers)[3])
{
    // Anchored at the start, and the later groups are optional, so "GV12" gives 12, 0, 0. A group
    // that did not match captures an empty string, which toInt reads as 0.
    static const QRegularExpression form(QStringLiteral("^GV(\\d{1,2})(?:-(\\d{1,3})(?:-(\\d{1,4}))?)?"));
    const QRegularExpressionMatch match = form.match(serial);
    for (int i = 0; i < 3; ++i) {
        numbers[i] = match.hasMatch() ? match.captured(i + 1).toInt() : 0;
    }
}

} // namespace

CGalvastor2Device::CGalvastor2Device() : CClassicTextDevice(DevGalvastor2, Traits()) {}

// The data channel exists only if ReadProbeData ever ran, so it is closed only then.
CGalvastor2Device::~CGalvastor2Device()
{
    if (m_probeData) {
        m_probeData->Close();
    }
}

QString CGalvastor2Device::GetTypeName()
{
    return GetDeviceTypeName(DevGalvastor2);
}

bool CGalvastor2Device::GetIdentity(TDeviceIdent &out)
{
    if (m_ident.name == QLatin1String("New Galvastor 3")) {
        out = m_ident.Ident();
        return true;
    }
    return m_commands && m_commands->QueryIdentity(out);
}

// Input is purged only when the channel is first opened. Timeouts are set on every call, since
// each caller passes its own. A short read returns false with `status` untouched.
bool CGalvastor2Device::ReadProbeData(std::array<std::uint8_t, 8> &out, int &status, int timeoutMs)
{
    if (!m_commands || !IsStreamOpen()) {
        return false;
    }
    try {
        if (!m_probeData) {
            m_probeData = std::make_unique<StreamIO::CUsbHostProbeData>();
        }
        if (!m_probeData->IsOpen()) {
            if (!m_probeData->Open(m_stream->GetName(), StreamIO::OpenRead)) {
                return false;
            }
            m_probeData->PurgeInput();
        }
        if (!m_probeData->SetTimeouts(timeoutMs, timeoutMs)) {
            return false;
        }
        if (m_probeData->Read(out.data(), std::uint32_t(out.size())) != out.size()) {
            return false;
        }
        status = m_probeData->GetSequence();
        return true;
    } catch (const FileException &) {
        return false;
    }
}

std::array<std::uint8_t, 8> CGalvastor2Device::ProbeSerialField(const QString &serial)
{
    int n[3];
    ScanSerial(serial, n);
    // The middle number is masked to 10 bits and the last shifted above it. "GV12-345-6789" gives
    // 345 + 6789 * 1024 = 6952281 = 0x6A1559, stored as 0x59, 0x15, 0x6A. The largest "9999" still
    // fits the 24 bits.
    const std::uint32_t packed = std::uint32_t(n[1] & 0x3FF) | std::uint32_t(n[2]) << 10;
    return {0x90, std::uint8_t(n[0]), 0, 0, std::uint8_t(packed), std::uint8_t(packed >> 8), std::uint8_t(packed >> 16),
            0x70};
}

// Packs whatever serial GetIdentity leaves in `ident`.
void CGalvastor2Device::GetProbeSerialField(std::array<std::uint8_t, 8> &out)
{
    TDeviceIdent ident;
    GetIdentity(ident);
    out = ProbeSerialField(ident.serialNumber);
}

} // namespace Device

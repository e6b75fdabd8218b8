#pragma once

#include "drivers/ClassicTextDevice.h"

#include <array>
#include <cstdint>
#include <memory>

namespace StreamIO {
class CUsbHostProbeData;
}

namespace Device {

// The potential probe of type 5, reached through the USB probe streams. Its
// measurements come on the probe's own data channel, opened on first use.
class CGalvastor2Device : public CClassicTextDevice
{
public:
    CGalvastor2Device();
    ~CGalvastor2Device() override;
    CZvDevice *CreateInstance() const override { return new CGalvastor2Device; }
    static QString GetTypeName();

    // The old probe, which answers without a name, knows its identity
    // already once identified.
    bool GetIdentity(TDeviceIdent &out) override;
    // The frame command 0xF1, as most instruments.
    std::int32_t GetHardwareId() override { return CZvDevice::GetHardwareId(); }

    bool GetIdentityRecord(TDeviceIdentEx &out) const
    {
        out = m_ident;
        return true;
    }
    // Eight bytes of the data channel and its report status.
    bool ReadProbeData(std::array<std::uint8_t, 8> &out, int &status, int timeoutMs);
    // The serial number as the probe's 8-byte serial field:
    // 0x90, a, 0, 0, b + c * 1024 (24 bits, little-endian), 0x70 for
    // "GVaa-bbb-cccc". Numbers that do not read count as 0.
    void GetProbeSerialField(std::array<std::uint8_t, 8> &out);
    static std::array<std::uint8_t, 8> ProbeSerialField(const QString &serial);

private:
    std::unique_ptr<StreamIO::CUsbHostProbeData> m_probeData;
};

} // namespace Device

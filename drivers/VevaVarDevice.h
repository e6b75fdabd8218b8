#pragma once

#include "drivers/ClassicTextDevice.h"

#include <cstdint>

namespace Device {

// The instrument of type 13. Its update loader has two modes; blocks name
// the mode they are written in.
class CVevaVarDevice : public CClassicTextDevice
{
public:
    // The identity with the signature as read.
    struct SIdentity
    {
        TDeviceIdentEx ident;
        std::uint32_t signature = 0;
    };

    CVevaVarDevice();
    CZvDevice *CreateInstance() const override { return new CVevaVarDevice; }
    static QString GetTypeName();

    void GetHardwareRevision(QString &out) const override { out = m_ident.hwRevision; }
    bool GetIdentityRecord(SIdentity &out) const;
    // Command 0xCE: 0x10, the first text (13 characters at most), ';' and
    // the second (2 at most). The third is not used. Texts that are longer
    // or hold anything but printable ASCII without ';' are refused unsent.
    bool WriteServiceData(QString first, QString second, QString third);
    using CClassicTextDevice::SwitchToMode2;
};

} // namespace Device

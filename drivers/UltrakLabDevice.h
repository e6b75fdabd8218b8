#pragma once

#include "drivers/ClassicTextDevice.h"

#include <cstdint>

namespace Device {

// The ultrasonic lab instrument of type 6; it also reports its bootloader
// version and a control state.
class CUltrakLabDevice : public CClassicTextDevice
{
public:
    struct SControlState
    {
        bool readyA = false;
        bool readyB = false;
        bool readyC = false;
        std::uint16_t value = 0xFFFF;
        bool readyD = false;
    };

    CUltrakLabDevice();
    CZvDevice *CreateInstance() const override { return new CUltrakLabDevice; }
    static QString GetTypeName();

    bool GetIdentityRecord(TBootDeviceIdent &out) const
    {
        out = m_ident;
        return true;
    }
    // Command 0x0B four times (0x00 alone, then 0x01, 0x03 and 0x02 each
    // with its text and a NUL), stopping at the first refusal. Unless all
    // three texts are printable ASCII without ';' of 45 characters at most,
    // nothing is sent.
    bool WriteServiceData(QString first, QString second, QString third);
    // Command 0x07 with 0xFF; true when all four ready flags are set.
    bool QueryControlState(SControlState &out);
    bool SendControl4();
    using CClassicTextDevice::SwitchToMode2;
};

} // namespace Device

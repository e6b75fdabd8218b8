#pragma once

#include "drivers/ClassicTextDevice.h"

#include <cstdint>

namespace Device {

// The pull-off tester of type 9. From application 1.6.0 on it keeps two
// calibrations that an update may leave invalid; after an update the driver
// asks for them and has the instrument rewrite the invalid ones.
class CPullmaxDevice : public CClassicTextDevice
{
public:
    CPullmaxDevice();
    CZvDevice *CreateInstance() const override { return new CPullmaxDevice; }
    static QString GetTypeName();

    bool GetIdentityRecord(TDeviceIdentEx &out) const
    {
        out = m_ident;
        return true;
    }

protected:
    // Invalid calibrations are rewritten; false, with a message box, when
    // the instrument cannot be identified or a rewrite fails.
    bool CheckAfterUpdate() override;

private:
    // 0xC4 0xC1 code on the bare stream, then one byte that must be `expected`.
    bool CalibrationExchange(std::uint8_t code, char expected);
    // `command` until answered 'g', at most ten times.
    bool Rewrite(std::uint8_t command);
};

} // namespace Device

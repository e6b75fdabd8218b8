#pragma once

#include "drivers/ClassicTextDevice.h"

namespace Device {

// The instrument of type 8; it is told "C0C0i" when its driver goes.
class CPhenolixDevice : public CClassicTextDevice
{
public:
    CPhenolixDevice();
    ~CPhenolixDevice() override;
    CZvDevice *CreateInstance() const override { return new CPhenolixDevice; }
    static QString GetTypeName();

    bool GetIdentityRecord(TDeviceIdentEx &out) const
    {
        out = m_ident;
        return true;
    }
};

} // namespace Device

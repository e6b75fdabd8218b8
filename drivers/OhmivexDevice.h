/*
 * Declares the type-7 resistivity meter driver: a classic text device that CreateInstance clones
 * fresh and whose identity record is copied out on request.
 */
#pragma once

#include "drivers/ClassicTextDevice.h"

namespace Device {

// The resistivity meter of type 7.
class COhmivexDevice : public CClassicTextDevice
{
public:
    COhmivexDevice();
    CZvDevice *CreateInstance() const override { return new COhmivexDevice; }
    static QString GetTypeName();

    bool GetIdentityRecord(TDeviceIdentEx &out) const
    {
        out = m_ident;
        return true;
    }
};

} // namespace Device

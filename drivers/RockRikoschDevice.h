#pragma once

#include "drivers/LongFrameDevice.h"

namespace Device {

// The rock variant of the rebound hammer (type 14).
class CRockRikoschDevice : public CLongFrameDevice
{
public:
    CRockRikoschDevice() : CLongFrameDevice(DevRockRikosch, 47) {}
    CZvDevice *CreateInstance() const override { return new CRockRikoschDevice; }
    static QString GetTypeName() { return GetDeviceTypeName(DevRockRikosch); }
};

} // namespace Device

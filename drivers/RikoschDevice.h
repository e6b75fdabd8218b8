#pragma once

#include "drivers/LongFrameDevice.h"

namespace Device {

// The rebound hammer of type 2; frames go long from 47 payload bytes.
class CRikoschDevice : public CLongFrameDevice
{
public:
    CRikoschDevice() : CLongFrameDevice(DevRikosch, 47) {}
    CZvDevice *CreateInstance() const override { return new CRikoschDevice; }
    static QString GetTypeName() { return GetDeviceTypeName(DevRikosch); }

protected:
    explicit CRikoschDevice(NTypes type) : CLongFrameDevice(type, 47) {}
};

} // namespace Device

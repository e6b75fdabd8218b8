#pragma once

#include "drivers/RikoschDevice.h"

namespace Device {

// The paper-strength variant of the rebound hammer (type 4).
class CPaperRikoschDevice : public CRikoschDevice
{
public:
    CPaperRikoschDevice() : CRikoschDevice(DevPaperRikosch) {}
    CZvDevice *CreateInstance() const override { return new CPaperRikoschDevice; }
    static QString GetTypeName() { return GetDeviceTypeName(DevPaperRikosch); }
};

} // namespace Device

#pragma once

#include "device/OfflineDriver.h"

namespace Device {

// Drivers of the classic text-command instruments, the long-frame serial
// instruments and the family's serial cover meters.

// The stand-in for a classic driver whose class lives outside this library
// and was not registered (see RegisterDeviceConstructor): it answers as a
// driver with no instrument behind it.
class COfflineClassicDevice : public TOfflineDriver<CZvDevice>
{
public:
    explicit COfflineClassicDevice(NTypes type) : TOfflineDriver(type) {}
    CZvDevice *CreateInstance() const override { return new COfflineClassicDevice(GetTypeId()); }
};

} // namespace Device

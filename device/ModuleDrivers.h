#pragma once

#include "device/OfflineDriver.h"

namespace Device {

// Drivers of the probes on a serial link, most of them behind a Bluetooth
// radio module.

// The stand-in for a driver whose class lives outside this library and was
// not registered (see RegisterDeviceConstructor): it answers as a driver with
// no instrument behind it.
class COfflineModuleDevice : public TOfflineDriver<CZvDevice>
{
public:
    explicit COfflineModuleDevice(NTypes type) : TOfflineDriver(type) {}
    CZvDevice *CreateInstance() const override { return new COfflineModuleDevice(GetTypeId()); }
};

} // namespace Device

#pragma once

#include "device/LiveDevice.h"
#include "device/OfflineDriver.h"

namespace Device {

// The stand-in for a live instrument's driver while its class, which lives
// outside this library, is not registered (see RegisterDeviceConstructor):
// it answers as a driver with no instrument behind it. The map instrument
// is never created as a copy of another.
class COfflineLiveDevice : public TOfflineDriver<CLiveDevice>
{
public:
    COfflineLiveDevice(NTypes type, std::int32_t transport) : TOfflineDriver(type, transport) {}
    CZvDevice *CreateInstance() const override
    {
        return GetTypeId() == DevOrbivue ? nullptr : new COfflineLiveDevice(GetTypeId(), WlanTransport);
    }
    bool IsLegacyFirmware() const override { return false; }
};

} // namespace Device

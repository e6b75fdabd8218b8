#include "drivers/RegisterDrivers.h"

#include "drivers/HarvoltDIDDevice.h"
#include "drivers/RikoschLiveVariants.h"
#include "drivers/UCILiveDevice.h"

namespace Device {

namespace {

template <class Driver>
CZvDevice *Construct(int)
{
    return new Driver;
}

} // namespace

void RegisterModuleDrivers()
{
    RegisterDeviceConstructor(DevHarvoltDID, &Construct<CHarvoltDIDDevice>);
    RegisterDeviceConstructor(DevRikoschLive, &Construct<CRikoschLiveDevice>);
    RegisterDeviceConstructor(DevUCILive, &Construct<CUCILiveDevice>);
    RegisterDeviceConstructor(DevSilverRikoschLive, &Construct<CSilverRikoschLiveDevice>);
    RegisterDeviceConstructor(DevPaperRikoschLive, &Construct<CPaperRikoschLiveDevice>);
    RegisterDeviceConstructor(DevRockRikoschLive, &Construct<CRockRikoschLiveDevice>);
    RegisterDeviceConstructor(DevKardoCorrosion, &Construct<CKardoCorrosionDevice>);
}

} // namespace Device

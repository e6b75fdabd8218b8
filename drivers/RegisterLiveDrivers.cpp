#include "drivers/RegisterDrivers.h"

#include "drivers/FDLiveDevice.h"
#include "drivers/GPRSLiveDevice.h"
#include "drivers/GPSLiveDevice.h"
#include "drivers/GlossLiveDevice.h"
#include "drivers/OrbivueDevice.h"
#include "drivers/PileIntegLiveDevice.h"
#include "drivers/UsMcDevice.h"

namespace Device {

namespace {

template <class Driver>
CZvDevice *ConstructWithTransport(int transport)
{
    return new Driver(transport);
}

template <class Driver>
CZvDevice *Construct(int)
{
    return new Driver;
}

} // namespace

void RegisterLiveDrivers()
{
    RegisterDeviceConstructor(DevUsMc, &ConstructWithTransport<CUsMcDevice>);
    RegisterDeviceConstructor(DevUsMcEnh, &ConstructWithTransport<CUsMcDeviceEnh>);
    RegisterDeviceConstructor(DevGPRLive, &ConstructWithTransport<CGPRLiveDevice>);
    RegisterDeviceConstructor(DevGPRPalmLive, &ConstructWithTransport<CGPRPalmLiveDevice>);
    RegisterDeviceConstructor(DevRV3100Live, &ConstructWithTransport<CRV3100LiveDevice>);
    RegisterDeviceConstructor(DevGPRSLive, &ConstructWithTransport<CGPRSLiveDevice>);
    RegisterDeviceConstructor(DevGPRArrayLive, &ConstructWithTransport<CGPRArrayLiveDevice>);
    RegisterDeviceConstructor(DevGPRArrayVMLive, &ConstructWithTransport<CGPRArrayVMLiveDevice>);
    RegisterDeviceConstructor(DevFDLive, &Construct<CFDLiveDevice>);
    RegisterDeviceConstructor(DevOrbivue, &ConstructWithTransport<COrbivueDevice>);
    RegisterDeviceConstructor(DevGPSLive, &Construct<CGPSLiveDevice>);
    RegisterDeviceConstructor(DevGlossLive, &Construct<CGlossLiveDevice>);
    RegisterDeviceConstructor(DevPileIntegLive, &Construct<CPileIntegLiveDevice>);
}

} // namespace Device

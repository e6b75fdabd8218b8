/*
 * Maps the live instruments' type codes to their driver classes. COrbivueDevice is registered like
 * the rest although its CreateInstance returns nullptr and its Attach returns false; it is built
 * through its constructor that takes a transport.
 */
#include "drivers/RegisterDrivers.h"

#include "drivers/FDLiveDevice.h"
#include "drivers/GPRSLiveDevice.h"
#include "drivers/GPSLiveDevice.h"
#include "drivers/GlossLiveDevice.h"
#include "drivers/OrbivueDevice.h"
#include "drivers/PileIntegLiveDevice.h"
#include "drivers/UsMcDevice.h"

namespace Device {

void RegisterLiveDrivers()
{
    RegisterDriver<CUsMcDevice>(DevUsMc);
    RegisterDriver<CUsMcDeviceEnh>(DevUsMcEnh);
    RegisterDriver<CGPRLiveDevice>(DevGPRLive);
    RegisterDriver<CGPRPalmLiveDevice>(DevGPRPalmLive);
    RegisterDriver<CRV3100LiveDevice>(DevRV3100Live);
    RegisterDriver<CGPRSLiveDevice>(DevGPRSLive);
    RegisterDriver<CGPRArrayLiveDevice>(DevGPRArrayLive);
    RegisterDriver<CGPRArrayVMLiveDevice>(DevGPRArrayVMLive);
    RegisterDriver<CFDLiveDevice>(DevFDLive);
    RegisterDriver<COrbivueDevice>(DevOrbivue);
    RegisterDriver<CGPSLiveDevice>(DevGPSLive);
    RegisterDriver<CGlossLiveDevice>(DevGlossLive);
    RegisterDriver<CPileIntegLiveDevice>(DevPileIntegLive);
}

} // namespace Device

#include "drivers/RegisterDrivers.h"

#include "drivers/Galvastor2Device.h"
#include "drivers/Harvolt3SeDevice.h"
#include "drivers/HarvoltDIDDevice.h"
#include "drivers/HumitrackDevice.h"
#include "drivers/KardoLiveDevice.h"
#include "drivers/KardoSmartDevice.h"
#include "drivers/OhmivexDevice.h"
#include "drivers/PaperRikoschDevice.h"
#include "drivers/PhenolixDevice.h"
#include "drivers/PullmaxDevice.h"
#include "drivers/RockRikoschDevice.h"
#include "drivers/SpinettDevice.h"
#include "drivers/UltrakLabDevice.h"
#include "drivers/VevaVarDevice.h"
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

void RegisterClassicDrivers()
{
    RegisterDeviceConstructor(DevHarvolt3Se, &Construct<CHarvolt3SeDevice>);
    RegisterDeviceConstructor(DevSpinett, &Construct<CSpinettDevice>);
    RegisterDeviceConstructor(DevRikosch, &Construct<CRikoschDevice>);
    RegisterDeviceConstructor(DevPaperRikosch, &Construct<CPaperRikoschDevice>);
    RegisterDeviceConstructor(DevRockRikosch, &Construct<CRockRikoschDevice>);
    RegisterDeviceConstructor(DevGalvastor2, &Construct<CGalvastor2Device>);
    RegisterDeviceConstructor(DevUltrakLab, &Construct<CUltrakLabDevice>);
    RegisterDeviceConstructor(DevOhmivex, &Construct<COhmivexDevice>);
    RegisterDeviceConstructor(DevPhenolix, &Construct<CPhenolixDevice>);
    RegisterDeviceConstructor(DevPullmax, &Construct<CPullmaxDevice>);
    RegisterDeviceConstructor(DevVevaVar, &Construct<CVevaVarDevice>);
    RegisterDeviceConstructor(DevHumitrack, &Construct<CHumitrackDevice>);
}

void RegisterCoverMeterDrivers()
{
    RegisterDeviceConstructor(DevKardoSmart, &Construct<CKardoSmartDevice>);
    RegisterDeviceConstructor(DevKardoLive, &Construct<CKardoLiveDevice>);
}

} // namespace Device

/*
 * Maps each device type code to its driver class through RegisterDriver, in groups that start-up
 * calls separately: the drivers behind a radio module, the classic serial instruments and the
 * serial cover meters.
 */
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

void RegisterModuleDrivers()
{
    // Each Rikosch variant has its own class, differing only in IsModelSerial and its serial
    // placeholder; the corrosion type reuses the Rikosch base but keeps its serial data in the
    // driver.
    RegisterDriver<CHarvoltDIDDevice>(DevHarvoltDID);
    RegisterDriver<CRikoschLiveDevice>(DevRikoschLive);
    RegisterDriver<CUCILiveDevice>(DevUCILive);
    RegisterDriver<CSilverRikoschLiveDevice>(DevSilverRikoschLive);
    RegisterDriver<CPaperRikoschLiveDevice>(DevPaperRikoschLive);
    RegisterDriver<CRockRikoschLiveDevice>(DevRockRikoschLive);
    RegisterDriver<CKardoCorrosionDevice>(DevKardoCorrosion);
}

void RegisterClassicDrivers()
{
    // For the classes shown here, each is registered under the same code it passes to its base
    // constructor, for example CPaperRikoschDevice, built with DevPaperRikosch.
    RegisterDriver<CHarvolt3SeDevice>(DevHarvolt3Se);
    RegisterDriver<CSpinettDevice>(DevSpinett);
    RegisterDriver<CRikoschDevice>(DevRikosch);
    RegisterDriver<CPaperRikoschDevice>(DevPaperRikosch);
    RegisterDriver<CRockRikoschDevice>(DevRockRikosch);
    RegisterDriver<CGalvastor2Device>(DevGalvastor2);
    RegisterDriver<CUltrakLabDevice>(DevUltrakLab);
    RegisterDriver<COhmivexDevice>(DevOhmivex);
    RegisterDriver<CPhenolixDevice>(DevPhenolix);
    RegisterDriver<CPullmaxDevice>(DevPullmax);
    RegisterDriver<CVevaVarDevice>(DevVevaVar);
    RegisterDriver<CHumitrackDevice>(DevHumitrack);
}

// Both cover-meter classes are registered here, beside the classic groups, while
// RegisterLiveDrivers is defined in its own source file.
void RegisterCoverMeterDrivers()
{
    RegisterDriver<CKardoSmartDevice>(DevKardoSmart);
    RegisterDriver<CKardoLiveDevice>(DevKardoLive);
}

} // namespace Device

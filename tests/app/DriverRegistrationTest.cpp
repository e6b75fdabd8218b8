/*
 * Checks that starting the application registers the right driver class for each instrument type
 * in the device type table. The test first shows that its own written-out list of type-to-class
 * pairs covers exactly the table's types. It then starts a `CDeviceLayerApp` and asks
 * `CreateDevice` for each type with transport 7. For each result it compares the object's dynamic
 * class, its `GetTypeId`, and, for live drivers, the transport it kept.
 */
#include "tests/app/AppFixture.h"

#include "device/DeviceTypeTable.h"
#include "device/PlatformDevice.h"
#include "drivers/FDLiveDevice.h"
#include "drivers/GPRSLiveDevice.h"
#include "drivers/GPSLiveDevice.h"
#include "drivers/Galvastor2Device.h"
#include "drivers/GlossLiveDevice.h"
#include "drivers/Harvolt3SeDevice.h"
#include "drivers/HarvoltDIDDevice.h"
#include "drivers/HumitrackDevice.h"
#include "drivers/KardoLiveDevice.h"
#include "drivers/KardoSmartDevice.h"
#include "drivers/OhmivexDevice.h"
#include "drivers/OrbivueDevice.h"
#include "drivers/PaperRikoschDevice.h"
#include "drivers/PhenolixDevice.h"
#include "drivers/PileIntegLiveDevice.h"
#include "drivers/PullmaxDevice.h"
#include "drivers/RikoschLiveVariants.h"
#include "drivers/RockRikoschDevice.h"
#include "drivers/SpinettDevice.h"
#include "drivers/UCILiveDevice.h"
#include "drivers/UltrakLabDevice.h"
#include "drivers/UsMcDevice.h"
#include "drivers/VevaVarDevice.h"

#include <memory>
#include <set>
#include <typeindex>
#include <typeinfo>

using namespace AppTest;
using namespace Device;

namespace {

// The application as it starts for the user: stream layer, driver
// registration and device worker included; only the real dialogs stay out.
class CDeviceLayerApp : public CTestApp
{
protected:
    // Calls CRezuApp's own `StartDeviceLayer`, skipping any override between it and this class, so
    // the stream layer, driver registration and device worker all run.
    void StartDeviceLayer() override { CRezuApp::StartDeviceLayer(); }
};

using DriverRegistration = AppTestBase;

} // namespace

TEST_F(DriverRegistration, TheStartRegistersEveryTypesOwnDriverClass)
{
    // Written out from the instrument type list, not from the registrations.
    const std::pair<NTypes, std::type_index> classes[] = {
        {DevHarvolt3Se, typeid(CHarvolt3SeDevice)},
        {DevSpinett, typeid(CSpinettDevice)},
        {DevRikosch, typeid(CRikoschDevice)},
        {DevKardoSmart, typeid(CKardoSmartDevice)},
        {DevPaperRikosch, typeid(CPaperRikoschDevice)},
        {DevGalvastor2, typeid(CGalvastor2Device)},
        {DevUltrakLab, typeid(CUltrakLabDevice)},
        {DevOhmivex, typeid(COhmivexDevice)},
        {DevPhenolix, typeid(CPhenolixDevice)},
        {DevPullmax, typeid(CPullmaxDevice)},
        {DevPlatform, typeid(CPlatformDevice)},
        {DevVevaVar, typeid(CVevaVarDevice)},
        {DevRockRikosch, typeid(CRockRikoschDevice)},
        {DevHarvoltDID, typeid(CHarvoltDIDDevice)},
        {DevUsMc, typeid(CUsMcDevice)},
        {DevGPRLive, typeid(CGPRLiveDevice)},
        {DevRikoschLive, typeid(CRikoschLiveDevice)},
        {DevUCILive, typeid(CUCILiveDevice)},
        {DevSilverRikoschLive, typeid(CSilverRikoschLiveDevice)},
        {DevGPRPalmLive, typeid(CGPRPalmLiveDevice)},
        {DevFDLive, typeid(CFDLiveDevice)},
        {DevGlossLive, typeid(CGlossLiveDevice)},
        {DevGPSLive, typeid(CGPSLiveDevice)},
        {DevGPRSLive, typeid(CGPRSLiveDevice)},
        {DevOrbivue, typeid(COrbivueDevice)},
        {DevPileIntegLive, typeid(CPileIntegLiveDevice)},
        {DevUsMcEnh, typeid(CUsMcDeviceEnh)},
        {DevRV3100Live, typeid(CRV3100LiveDevice)},
        {DevKardoLive, typeid(CKardoLiveDevice)},
        {DevGPRArrayLive, typeid(CGPRArrayLiveDevice)},
        {DevPaperRikoschLive, typeid(CPaperRikoschLiveDevice)},
        {DevRockRikoschLive, typeid(CRockRikoschLiveDevice)},
        {DevKardoCorrosion, typeid(CKardoCorrosionDevice)},
        {DevGPRArrayVMLive, typeid(CGPRArrayVMLiveDevice)},
        {DevHumitrack, typeid(CHumitrackDevice)},
    };
    // The same types here as in the table: a new row needs its class above.
    std::set<int> listed, inTable;
    // Both sides are sets of ints, so order and duplicates do not count. A table type with no pair
    // in `classes`, or a listed type gone from the table, fails here, before the application
    // starts.
    for (const auto &entry : classes)
        listed.insert(entry.first);
    for (const SDeviceTypeRow &row : DeviceTypeRows)
        inTable.insert(row.type);
    ASSERT_EQ(listed, inTable);

    // The application needs its executable path and the version info read from the running module
    // before `InitInstance`. If startup fails, the assertion ends the test.
    CDeviceLayerApp app;
    CFileVersionInfo exe;
    exe.ReadModule();
    app.SetExecutable(ExePath(), exe);
    ASSERT_TRUE(app.InitInstance());
    for (const auto &[type, expected] : classes) {
        SCOPED_TRACE(type);
        // The second argument is the transport handed to the driver. Seven is checked against at
        // 114, so a live driver that ignores it shows up. The unique_ptr owns the created device.
        std::unique_ptr<CZvDevice> device(CreateDevice(type, 7));
        ASSERT_NE(device, nullptr);
        // `typeid` on the dereferenced polymorphic object gives its dynamic class, not
        // `CZvDevice`. On a mismatch, the implementation-specific class name is printed.
        EXPECT_EQ(std::type_index(typeid(*device)), expected) << typeid(*device).name();
        EXPECT_EQ(device->GetTypeId(), type);
        // The live drivers keep the caller's transport, but for the two
        // that always take 3.
        if (const auto *live = dynamic_cast<const CLiveDevice *>(device.get())) {
            // Worked case: `DevFDLive` expects 3, while `DevRikoschLive` expects the 7 passed at
            // 107. Devices that are not `CLiveDevice` skip this check.
            EXPECT_EQ(live->GetTransport(), type == DevFDLive || type == DevGPSLive ? 3 : 7);
        }
    }
    app.ExitInstance();
}

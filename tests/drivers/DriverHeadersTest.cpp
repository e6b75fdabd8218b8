// Every driver header in one translation unit, the live driver base first:
// the families share one identity record and none may hide another's names.
#include "device/LiveDevice.h"

#include "drivers/BleDeviceIdent.h"
#include "drivers/BleModuleDevice.h"
#include "drivers/BleProbeDevice.h"
#include "drivers/BootLoaderDevice.h"
#include "drivers/ClassicIdent.h"
#include "drivers/ClassicTextDevice.h"
#include "drivers/FieldText.h"
#include "drivers/FDLiveDevice.h"
#include "drivers/GPRLiveDevice.h"
#include "drivers/GPRSLiveDevice.h"
#include "drivers/GPSLiveDevice.h"
#include "drivers/Galvastor2Device.h"
#include "drivers/GlossLiveDevice.h"
#include "drivers/Harvolt3Params.h"
#include "drivers/Harvolt3SeDevice.h"
#include "drivers/HarvoltDIDDevice.h"
#include "drivers/HumitrackDevice.h"
#include "drivers/IdentityForms.h"
#include "drivers/KardoDataFileText.h"
#include "drivers/KardoLiveDevice.h"
#include "drivers/KardoObject.h"
#include "drivers/KardoSmartDevice.h"
#include "drivers/LoaderModuleDevice.h"
#include "drivers/LongFrameDevice.h"
#include "drivers/OhmivexDevice.h"
#include "drivers/OrbivueDevice.h"
#include "drivers/PaperRikoschDevice.h"
#include "drivers/PhenolixDevice.h"
#include "drivers/PileIntegLiveDevice.h"
#include "drivers/PullmaxDevice.h"
#include "drivers/RawModuleLink.h"
#include "drivers/RegisterDrivers.h"
#include "drivers/RikoschDevice.h"
#include "drivers/RikoschLiveDevice.h"
#include "drivers/RikoschLiveVariants.h"
#include "drivers/RockRikoschDevice.h"
#include "drivers/SpinettDevice.h"
#include "drivers/UCILiveDevice.h"
#include "drivers/UltrakLabDevice.h"
#include "drivers/UsMcDevice.h"
#include "drivers/VevaVarDevice.h"

#include <gtest/gtest.h>

#include <type_traits>

using namespace Device;

TEST(DriverHeaders, ClassicAndLiveDriversShareOneIdentityRecord)
{
    static_assert(std::is_same_v<std::remove_cvref_t<decltype(std::declval<CLiveDevice &>().GetStoredIdentity())>,
                                 TDeviceIdentEx>);
    static_assert(std::is_base_of_v<TDeviceIdentEx, TBootDeviceIdent>);
    static_assert(std::is_base_of_v<TDeviceIdentEx, TKardoLiveIdent>);
    TDeviceIdentEx classic;
    CPullmaxDevice pullmax;
    EXPECT_TRUE(pullmax.GetIdentityRecord(classic));
    EXPECT_EQ(classic, TDeviceIdentEx{});
}

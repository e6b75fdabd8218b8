// Every driver header in one translation unit, the live driver base first:
// the families share one identity record and none may hide another's names.
// The build lists the headers, so a new driver's joins by itself.
#include "device/LiveDevice.h"

#include "AllDriverHeaders.h" // every header of drivers/, generated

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

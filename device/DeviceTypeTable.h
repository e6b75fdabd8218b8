#pragma once

#include "device/DeviceTypes.h"
#include "platform/HookSlot.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>
#include <span>

namespace Device {

// How a driver of a type gets the live base's transport value.
enum class ETransport : std::uint8_t {
    None,    // not a live driver
    Caller,  // the factory passes the caller's value
    Always3, // the class builds itself with 3
};

// What CreateDevice builds for a type while no driver class is registered
// for it: the device library cannot see the driver libraries.
enum class EStandIn : std::uint8_t {
    Own,     // the program's own instrument: its driver lives here
    Classic, // COfflineClassicDevice
    Module,  // COfflineModuleDevice
    Live,    // COfflineLiveDevice, with the row's transport
};

// Everything fixed per instrument type: what the factory builds, how the
// driver's base is set up, and the texts the search and WLAN join use.
struct SDeviceTypeRow
{
    NTypes type;
    const char16_t *typeName;    // GetDeviceTypeName
    const char16_t *displayName; // kept by the driver object
    std::uint32_t portMask;
    std::uint8_t familyCode; // top byte of the reported signature
    std::uint32_t baudRate;
    std::uint8_t flowControl;
    std::int32_t readTimeoutMs;
    std::int32_t writeTimeoutMs;
    ETransport transport;
    EStandIn standIn;
    const char16_t *serialMask; // empty: none
    std::int8_t digitLow;       // range of the mask prefix's wildcard, -1 none
    std::int8_t digitHigh;
    std::array<const char16_t *, 3> wlanPrefixes; // unused slots null
    bool classFlag;                               // behind a Bluetooth module, or the own instrument
};

namespace TypeTable {
constexpr std::uint8_t RtsCts = 0x04;
constexpr ETransport No = ETransport::None;
constexpr ETransport Caller = ETransport::Caller;
constexpr ETransport Three = ETransport::Always3;
constexpr EStandIn Own = EStandIn::Own;
constexpr EStandIn Classic = EStandIn::Classic;
constexpr EStandIn Module = EStandIn::Module;
constexpr EStandIn Live = EStandIn::Live;
} // namespace TypeTable

// clang-format off
inline constexpr auto DeviceTypeRows = [] {
    using namespace TypeTable;
    return std::to_array<SDeviceTypeRow>({
        {DevHarvolt3Se, u"Harvolt 3", u"Harvolt 3", 7, 3, 9600, 0, 500, 10, No, Classic, u"", -1, -1, {}, false},
        {DevSpinett, u"Harvolt Spinett / Harvolt Cadetto", u"Harvolt Spinett / Harvolt Cadetto", 1, 4, 38400, RtsCts, 1000, 50, No, Classic, u"", -1, -1, {}, false},
        {DevRikosch, u"SilverRikosch", u"SilverRikosch", 1, 5, 38400, RtsCts, 1000, 50, No, Classic, u"", -1, -1, {}, false},
        {DevKardoSmart, u"Derorarovu", u"Derorarovu", 1, 6, 19200, 0, 1500, 50, No, Classic, u"", -1, -1, {}, false},
        {DevPaperRikosch, u"PaperRikosch", u"PaperRikosch", 1, 7, 38400, RtsCts, 1000, 50, No, Classic, u"", -1, -1, {}, false},
        {DevGalvastor2, u"Galvastor 3", u"Galvastor 3", 2, 8, 9600, 0, 500, 10, No, Classic, u"", -1, -1, {}, false},
        {DevUltrakLab, u"Ultrak Lab", u"Ultrak Lab", 1, 9, 115200, 0, 1500, 50, No, Classic, u"", -1, -1, {}, false},
        {DevOhmivex, u"Ohmivex", u"Ohmivex", 1, 10, 19200, 0, 1500, 50, No, Classic, u"", -1, -1, {}, false},
        {DevPhenolix, u"Phenolix", u"Phenolix", 1, 11, 19200, 0, 1500, 1000, No, Classic, u"", -1, -1, {}, false},
        {DevPullmax, u"PW-2", u"PW-2", 1, 12, 19200, 0, 1500, 50, No, Classic, u"", -1, -1, {}, false},
        {DevPlatform, u"Raveruda", u"Raveruda", 6, 13, 19200, 0, 500, 10, No, Own, u"", -1, -1, {}, true},
        {DevVevaVar, u"Vevavar", u"VevaVar", 1, 16, 115200, 0, 1500, 50, No, Classic, u"", -1, -1, {}, false},
        {DevRockRikosch, u"RockRikosch", u"RockRikosch", 1, 17, 38400, RtsCts, 1000, 50, No, Classic, u"", -1, -1, {}, false},
        {DevHarvoltDID, u"Harvolt Live Leeb D", u"Harvolt Live Leeb D", 1, 22, 19200, 0, 1500, 1000, No, Module, u"", -1, -1, {}, true},
        {DevUsMc, u"Ultrak Array", u"Ultrak Array", 8, 23, 9600, 0, 500, 10, Caller, Live, u"UE05-XXX-XXXX", -1, -1, {u"UltrakLiveArray"}, false},
        {DevGPRLive, u"Zevrak RV3000", u"Zevrak RV3000", 8, 25, 9600, 0, 500, 10, Caller, Live, u"KR03-XXX-XXXX", -1, -1, {u"ZevrakGPR", u"_QAV-KR03"}, false},
        {DevRikoschLive, u"Rikosch RK3000", u"Rikosch RK3000", 1, 26, 115200, 0, 1500, 1000, No, Module, u"RL0X-XXX-XXXX", 1, 2, {}, true},
        {DevUCILive, u"Harvolt Live UCI Probe", u"Harvolt Live UCI Probe", 1, 27, 115200, 0, 1500, 1000, No, Module, u"HT50-XXX-XXXX", -1, -1, {}, true},
        {DevSilverRikoschLive, u"Rikosch RK3200", u"Rikosch RK3200", 1, 29, 115200, 0, 1500, 1000, No, Module, u"RK3X-XXX-XXXX", 2, 5, {}, true},
        {DevGPRPalmLive, u"Zevrak RV3300", u"Zevrak RV3300", 8, 30, 9600, 0, 500, 10, Caller, Live, u"RV33-XXX-XXXX", -1, -1, {u"ZevrakRV3300", u"_QAV-RV33"}, false},
        {DevFDLive, u"Zevrak UX3000", u"UX3000", 8, 31, 9600, 0, 500, 10, Three, Live, u"UX30-XXX-XXXX", -1, -1, {u"ZevrakUX3000", u"_QAV"}, false},
        {DevGlossLive, u"Lustrano LG3000", u"Lustrano LG3000", 1, 33, 115200, 0, 1500, 1000, No, Module, u"LG30-XXX-XXXX", -1, -1, {}, false},
        {DevGPSLive, u"Zevrak MQ3000", u"Zevrak MQ3000", 1, 34, 115200, 0, 6000, 3000, Three, Live, u"MQ30-XXX-XXXX", -1, -1, {}, true},
        {DevGPRSLive, u"Zevrak RW3000", u"Zevrak RW3000", 8, 35, 9600, 0, 500, 10, Caller, Live, u"RW30-XXX-XXXX", -1, -1, {u"ZevrakRW3000", u"_QAV-RW30"}, false},
        {DevOrbivue, u"Map MQ3300", u"Map MQ3300", 12, 36, 9600, 0, 500, 10, Caller, Live, u"MQ33-XXX-XXXX", -1, -1, {u"MQ3300", u"_QAV"}, false},
        {DevPileIntegLive, u"Ultrak UZ3000", u"Ultrak UZ3000", 1, 37, 115200, 0, 1500, 1000, No, Module, u"UZ30-XXX-XXXX", -1, -1, {}, false},
        {DevUsMcEnh, u"Ultrak UD3050", u"Ultrak UD3050", 8, 39, 9600, 0, 500, 10, Caller, Live, u"UD30-XXX-XXXX", -1, -1, {u"QELM", u"ZevrakUD3050", u"_QAV-UD30"}, false},
        {DevRV3100Live, u"Zevrak RV3100", u"Zevrak RV3100", 8, 40, 9600, 0, 500, 10, Caller, Live, u"RV31-XXX-XXXX", -1, -1, {u"ZevrakRV3100", u"_QAV-RV31"}, false},
        {DevKardoLive, u"Kardometer KR3000", u"Kardometer KR3000", 1, 42, 115200, 0, 1500, 50, No, Classic, u"KR30-XXX-XXXX", -1, -1, {}, false},
        {DevGPRArrayLive, u"Zevrak RW4000", u"Zevrak RW4000", 8, 43, 9600, 0, 500, 10, Caller, Live, u"RW40-XXX-XXXX", -1, -1, {u"ZevrakRW4000", u"_QAV-RW40"}, false},
        {DevPaperRikoschLive, u"Rikosch RP3000", u"Rikosch RP3000", 1, 44, 115200, 0, 1500, 1000, No, Module, u"RP3X-XXX-XXXX", 0, 0, {}, true},
        {DevRockRikoschLive, u"Rikosch RQ3000", u"Rikosch RQ3000", 1, 45, 115200, 0, 1500, 1000, No, Module, u"RQ3X-XXX-XXXX", 0, 1, {}, true},
        {DevKardoCorrosion, u"Kardometer KR3500", u"Kardometer KR3500", 1, 46, 115200, 0, 1500, 1000, No, Module, u"KR35-XXX-XXXX", -1, -1, {}, true},
        {DevGPRArrayVMLive, u"Zevrak RY3000", u"Zevrak RY3000", 8, 47, 9600, 0, 500, 10, Caller, Live, u"RY30-XXX-XXXX", -1, -1, {u"ZevrakRY3000", u"_QAV-RY30"}, false},
        {DevHumitrack, u"Humitrack", u"Humitrack", 1, 0, 9600, 0, 1500, 50, No, Classic, u"", -1, -1, {}, false},
    });
}();
// clang-format on

// Every id below DevNone has its row, in order, unless it has no driver.
constexpr bool RowsFollowTheTypeIds()
{
    std::int32_t id = 0;
    for (const SDeviceTypeRow &row : DeviceTypeRows) {
        while (std::find(std::begin(TypeIdsWithoutDriver), std::end(TypeIdsWithoutDriver), id) !=
               std::end(TypeIdsWithoutDriver)) {
            ++id;
        }
        if (row.type != id++) {
            return false;
        }
    }
    return true;
}
static_assert(DeviceTypeRows.size() + std::size(TypeIdsWithoutDriver) == std::size_t(DevNone),
              "one type row per driver id below DevNone");
static_assert(RowsFollowTheTypeIds(), "type rows in id order, none for an id without a driver");

// The row of a type, or null for an id without a driver.
const SDeviceTypeRow *FindDeviceType(NTypes type);

// The rows FindDeviceType reads: DeviceTypeRows, unless a test put a table
// of its own in place.
std::span<const SDeviceTypeRow> ActiveDeviceTypeRows();

// Puts a test's own type table in place of DeviceTypeRows while it lives, so
// that a test can add an instrument type: a row and a registration. Tests
// only; the rows must outlive it.
class CScopedTypeRows
{
public:
    explicit CScopedTypeRows(std::span<const SDeviceTypeRow> rows);
    CScopedTypeRows(const CScopedTypeRows &) = delete;
    CScopedTypeRows &operator=(const CScopedTypeRows &) = delete;

private:
    std::span<const SDeviceTypeRow> m_rows;
    HookSlot<const std::span<const SDeviceTypeRow> *>::Scoped m_installed;
};

} // namespace Device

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
    std::uint8_t flowControl = 0;
    std::int32_t readTimeoutMs;
    std::int32_t writeTimeoutMs;
    ETransport transport = ETransport::None;
    EStandIn standIn;
    const char16_t *serialMask = u""; // empty: none
    std::int8_t digitLow = -1;        // range of the mask prefix's wildcard, -1 none
    std::int8_t digitHigh = -1;
    std::array<const char16_t *, 3> wlanPrefixes{}; // unused slots null
    bool classFlag = false;                         // behind a Bluetooth module, or the own instrument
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
        {.type = DevHarvolt3Se, .typeName = u"Harvolt 3", .displayName = u"Harvolt 3", .portMask = 7, .familyCode = 3, .baudRate = 9600, .readTimeoutMs = 500, .writeTimeoutMs = 10, .standIn = Classic},
        {.type = DevSpinett, .typeName = u"Harvolt Spinett / Harvolt Cadetto", .displayName = u"Harvolt Spinett / Harvolt Cadetto", .portMask = 1, .familyCode = 4, .baudRate = 38400, .flowControl = RtsCts, .readTimeoutMs = 1000, .writeTimeoutMs = 50, .standIn = Classic},
        {.type = DevRikosch, .typeName = u"SilverRikosch", .displayName = u"SilverRikosch", .portMask = 1, .familyCode = 5, .baudRate = 38400, .flowControl = RtsCts, .readTimeoutMs = 1000, .writeTimeoutMs = 50, .standIn = Classic},
        {.type = DevKardoSmart, .typeName = u"Derorarovu", .displayName = u"Derorarovu", .portMask = 1, .familyCode = 6, .baudRate = 19200, .readTimeoutMs = 1500, .writeTimeoutMs = 50, .standIn = Classic},
        {.type = DevPaperRikosch, .typeName = u"PaperRikosch", .displayName = u"PaperRikosch", .portMask = 1, .familyCode = 7, .baudRate = 38400, .flowControl = RtsCts, .readTimeoutMs = 1000, .writeTimeoutMs = 50, .standIn = Classic},
        {.type = DevGalvastor2, .typeName = u"Galvastor 3", .displayName = u"Galvastor 3", .portMask = 2, .familyCode = 8, .baudRate = 9600, .readTimeoutMs = 500, .writeTimeoutMs = 10, .standIn = Classic},
        {.type = DevUltrakLab, .typeName = u"Ultrak Lab", .displayName = u"Ultrak Lab", .portMask = 1, .familyCode = 9, .baudRate = 115200, .readTimeoutMs = 1500, .writeTimeoutMs = 50, .standIn = Classic},
        {.type = DevOhmivex, .typeName = u"Ohmivex", .displayName = u"Ohmivex", .portMask = 1, .familyCode = 10, .baudRate = 19200, .readTimeoutMs = 1500, .writeTimeoutMs = 50, .standIn = Classic},
        {.type = DevPhenolix, .typeName = u"Phenolix", .displayName = u"Phenolix", .portMask = 1, .familyCode = 11, .baudRate = 19200, .readTimeoutMs = 1500, .writeTimeoutMs = 1000, .standIn = Classic},
        {.type = DevPullmax, .typeName = u"PW-2", .displayName = u"PW-2", .portMask = 1, .familyCode = 12, .baudRate = 19200, .readTimeoutMs = 1500, .writeTimeoutMs = 50, .standIn = Classic},
        {.type = DevPlatform, .typeName = u"Raveruda", .displayName = u"Raveruda", .portMask = 6, .familyCode = 13, .baudRate = 19200, .readTimeoutMs = 500, .writeTimeoutMs = 10, .standIn = Own, .classFlag = true},
        {.type = DevVevaVar, .typeName = u"Vevavar", .displayName = u"VevaVar", .portMask = 1, .familyCode = 16, .baudRate = 115200, .readTimeoutMs = 1500, .writeTimeoutMs = 50, .standIn = Classic},
        {.type = DevRockRikosch, .typeName = u"RockRikosch", .displayName = u"RockRikosch", .portMask = 1, .familyCode = 17, .baudRate = 38400, .flowControl = RtsCts, .readTimeoutMs = 1000, .writeTimeoutMs = 50, .standIn = Classic},
        {.type = DevHarvoltDID, .typeName = u"Harvolt Live Leeb D", .displayName = u"Harvolt Live Leeb D", .portMask = 1, .familyCode = 22, .baudRate = 19200, .readTimeoutMs = 1500, .writeTimeoutMs = 1000, .standIn = Module, .classFlag = true},
        {.type = DevUsMc, .typeName = u"Ultrak Array", .displayName = u"Ultrak Array", .portMask = 8, .familyCode = 23, .baudRate = 9600, .readTimeoutMs = 500, .writeTimeoutMs = 10, .transport = Caller, .standIn = Live, .serialMask = u"UE05-XXX-XXXX", .wlanPrefixes = {u"UltrakLiveArray"}},
        {.type = DevGPRLive, .typeName = u"Zevrak RV3000", .displayName = u"Zevrak RV3000", .portMask = 8, .familyCode = 25, .baudRate = 9600, .readTimeoutMs = 500, .writeTimeoutMs = 10, .transport = Caller, .standIn = Live, .serialMask = u"KR03-XXX-XXXX", .wlanPrefixes = {u"ZevrakGPR", u"_QAV-KR03"}},
        {.type = DevRikoschLive, .typeName = u"Rikosch RK3000", .displayName = u"Rikosch RK3000", .portMask = 1, .familyCode = 26, .baudRate = 115200, .readTimeoutMs = 1500, .writeTimeoutMs = 1000, .standIn = Module, .serialMask = u"RL0X-XXX-XXXX", .digitLow = 1, .digitHigh = 2, .classFlag = true},
        {.type = DevUCILive, .typeName = u"Harvolt Live UCI Probe", .displayName = u"Harvolt Live UCI Probe", .portMask = 1, .familyCode = 27, .baudRate = 115200, .readTimeoutMs = 1500, .writeTimeoutMs = 1000, .standIn = Module, .serialMask = u"HT50-XXX-XXXX", .classFlag = true},
        {.type = DevSilverRikoschLive, .typeName = u"Rikosch RK3200", .displayName = u"Rikosch RK3200", .portMask = 1, .familyCode = 29, .baudRate = 115200, .readTimeoutMs = 1500, .writeTimeoutMs = 1000, .standIn = Module, .serialMask = u"RK3X-XXX-XXXX", .digitLow = 2, .digitHigh = 5, .classFlag = true},
        {.type = DevGPRPalmLive, .typeName = u"Zevrak RV3300", .displayName = u"Zevrak RV3300", .portMask = 8, .familyCode = 30, .baudRate = 9600, .readTimeoutMs = 500, .writeTimeoutMs = 10, .transport = Caller, .standIn = Live, .serialMask = u"RV33-XXX-XXXX", .wlanPrefixes = {u"ZevrakRV3300", u"_QAV-RV33"}},
        {.type = DevFDLive, .typeName = u"Zevrak UX3000", .displayName = u"UX3000", .portMask = 8, .familyCode = 31, .baudRate = 9600, .readTimeoutMs = 500, .writeTimeoutMs = 10, .transport = Three, .standIn = Live, .serialMask = u"UX30-XXX-XXXX", .wlanPrefixes = {u"ZevrakUX3000", u"_QAV"}},
        {.type = DevGlossLive, .typeName = u"Lustrano LG3000", .displayName = u"Lustrano LG3000", .portMask = 1, .familyCode = 33, .baudRate = 115200, .readTimeoutMs = 1500, .writeTimeoutMs = 1000, .standIn = Module, .serialMask = u"LG30-XXX-XXXX"},
        {.type = DevGPSLive, .typeName = u"Zevrak MQ3000", .displayName = u"Zevrak MQ3000", .portMask = 1, .familyCode = 34, .baudRate = 115200, .readTimeoutMs = 6000, .writeTimeoutMs = 3000, .transport = Three, .standIn = Live, .serialMask = u"MQ30-XXX-XXXX", .classFlag = true},
        {.type = DevGPRSLive, .typeName = u"Zevrak RW3000", .displayName = u"Zevrak RW3000", .portMask = 8, .familyCode = 35, .baudRate = 9600, .readTimeoutMs = 500, .writeTimeoutMs = 10, .transport = Caller, .standIn = Live, .serialMask = u"RW30-XXX-XXXX", .wlanPrefixes = {u"ZevrakRW3000", u"_QAV-RW30"}},
        {.type = DevOrbivue, .typeName = u"Map MQ3300", .displayName = u"Map MQ3300", .portMask = 12, .familyCode = 36, .baudRate = 9600, .readTimeoutMs = 500, .writeTimeoutMs = 10, .transport = Caller, .standIn = Live, .serialMask = u"MQ33-XXX-XXXX", .wlanPrefixes = {u"MQ3300", u"_QAV"}},
        {.type = DevPileIntegLive, .typeName = u"Ultrak UZ3000", .displayName = u"Ultrak UZ3000", .portMask = 1, .familyCode = 37, .baudRate = 115200, .readTimeoutMs = 1500, .writeTimeoutMs = 1000, .standIn = Module, .serialMask = u"UZ30-XXX-XXXX"},
        {.type = DevUsMcEnh, .typeName = u"Ultrak UD3050", .displayName = u"Ultrak UD3050", .portMask = 8, .familyCode = 39, .baudRate = 9600, .readTimeoutMs = 500, .writeTimeoutMs = 10, .transport = Caller, .standIn = Live, .serialMask = u"UD30-XXX-XXXX", .wlanPrefixes = {u"QELM", u"ZevrakUD3050", u"_QAV-UD30"}},
        {.type = DevRV3100Live, .typeName = u"Zevrak RV3100", .displayName = u"Zevrak RV3100", .portMask = 8, .familyCode = 40, .baudRate = 9600, .readTimeoutMs = 500, .writeTimeoutMs = 10, .transport = Caller, .standIn = Live, .serialMask = u"RV31-XXX-XXXX", .wlanPrefixes = {u"ZevrakRV3100", u"_QAV-RV31"}},
        {.type = DevKardoLive, .typeName = u"Kardometer KR3000", .displayName = u"Kardometer KR3000", .portMask = 1, .familyCode = 42, .baudRate = 115200, .readTimeoutMs = 1500, .writeTimeoutMs = 50, .standIn = Classic, .serialMask = u"KR30-XXX-XXXX"},
        {.type = DevGPRArrayLive, .typeName = u"Zevrak RW4000", .displayName = u"Zevrak RW4000", .portMask = 8, .familyCode = 43, .baudRate = 9600, .readTimeoutMs = 500, .writeTimeoutMs = 10, .transport = Caller, .standIn = Live, .serialMask = u"RW40-XXX-XXXX", .wlanPrefixes = {u"ZevrakRW4000", u"_QAV-RW40"}},
        {.type = DevPaperRikoschLive, .typeName = u"Rikosch RP3000", .displayName = u"Rikosch RP3000", .portMask = 1, .familyCode = 44, .baudRate = 115200, .readTimeoutMs = 1500, .writeTimeoutMs = 1000, .standIn = Module, .serialMask = u"RP3X-XXX-XXXX", .digitLow = 0, .digitHigh = 0, .classFlag = true},
        {.type = DevRockRikoschLive, .typeName = u"Rikosch RQ3000", .displayName = u"Rikosch RQ3000", .portMask = 1, .familyCode = 45, .baudRate = 115200, .readTimeoutMs = 1500, .writeTimeoutMs = 1000, .standIn = Module, .serialMask = u"RQ3X-XXX-XXXX", .digitLow = 0, .digitHigh = 1, .classFlag = true},
        {.type = DevKardoCorrosion, .typeName = u"Kardometer KR3500", .displayName = u"Kardometer KR3500", .portMask = 1, .familyCode = 46, .baudRate = 115200, .readTimeoutMs = 1500, .writeTimeoutMs = 1000, .standIn = Module, .serialMask = u"KR35-XXX-XXXX", .classFlag = true},
        {.type = DevGPRArrayVMLive, .typeName = u"Zevrak RY3000", .displayName = u"Zevrak RY3000", .portMask = 8, .familyCode = 47, .baudRate = 9600, .readTimeoutMs = 500, .writeTimeoutMs = 10, .transport = Caller, .standIn = Live, .serialMask = u"RY30-XXX-XXXX", .wlanPrefixes = {u"ZevrakRY3000", u"_QAV-RY30"}},
        {.type = DevHumitrack, .typeName = u"Humitrack", .displayName = u"Humitrack", .portMask = 1, .familyCode = 0, .baudRate = 9600, .readTimeoutMs = 1500, .writeTimeoutMs = 50, .standIn = Classic},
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
// Every row names its type and sets its port: a field left out of a row is
// zero or null, which no instrument has for these.
constexpr bool RowsAreComplete()
{
    for (const SDeviceTypeRow &row : DeviceTypeRows) {
        if (!row.typeName || !row.displayName || !row.serialMask || row.portMask == 0 || row.baudRate == 0 ||
            row.readTimeoutMs <= 0 || row.writeTimeoutMs <= 0) {
            return false;
        }
    }
    return true;
}
static_assert(DevNone < DevTestOnly, "the test-only id lies above every instrument's");
static_assert(RowsAreComplete(), "a type row without names, port, baud rate or time-outs");
static_assert(DeviceTypeRows.size() + std::size(TypeIdsWithoutDriver) == std::size_t(DevNone),
              "one type row per driver id below DevNone");
static_assert(RowsFollowTheTypeIds(), "type rows in id order, none for an id without a driver");

// The row of a type, or null for an id without a driver.
const SDeviceTypeRow *FindDeviceType(NTypes type);

// The row of a type a driver is built for; throws std::logic_error naming the
// id when it has none (a driver class whose row was not added).
const SDeviceTypeRow &DriverTypeRow(NTypes type);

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

#pragma once

#include <cstdint>

namespace Device {

// Instrument type ids; DevNone means none. Each id below DevNone has a row in
// the type table (device/DeviceTypeTable.h) unless TypeIdsWithoutDriver lists
// it. A new instrument takes an id out of TypeIdsWithoutDriver, or DevNone's
// value with DevNone raised by one (docs/architecture.md, "Adding a driver").
enum NTypes : std::int32_t {
    DevHarvolt3Se = 0,
    DevSpinett = 1,
    DevRikosch = 2,
    DevKardoSmart = 3,
    DevPaperRikosch = 4,
    DevGalvastor2 = 5,
    DevUltrakLab = 6,
    DevOhmivex = 7,
    DevPhenolix = 8,
    DevPullmax = 9,
    DevPlatform = 10,
    DevVevaVar = 13,
    DevRockRikosch = 14,
    DevHarvoltDID = 17,
    DevUsMc = 18,
    DevGPRLive = 19,
    DevRikoschLive = 20,
    DevUCILive = 21,
    DevSilverRikoschLive = 22,
    DevGPRPalmLive = 23,
    DevFDLive = 24,
    DevGlossLive = 25,
    DevGPSLive = 26,
    DevGPRSLive = 27,
    DevOrbivue = 28,
    DevPileIntegLive = 29,
    DevUsMcEnh = 30,
    DevRV3100Live = 31,
    DevKardoLive = 32,
    DevGPRArrayLive = 33,
    DevPaperRikoschLive = 34,
    DevRockRikoschLive = 35,
    DevKardoCorrosion = 36,
    DevGPRArrayVMLive = 37,
    DevHumitrack = 39,
    DevNone = 40,
    // Kept for a test's own instrument type (CScopedTypeRows): no instrument
    // has it and the product's table has no row for it.
    DevTestOnly = 99,
};

inline constexpr std::int32_t TypeIdsWithoutDriver[] = {11, 12, 15, 16, 38};

// Interface kinds, combinable into a port mask; 0: not attached.
enum NPorts : std::int32_t {
    PortNone = 0,
    PortSerial = 1,
    PortUsb = 2,
    PortEthernet = 4,
    PortWlan = 8,
};

// Results of the firmware-update steps and of the update job.
enum NError_code : std::int32_t {
    ErrOk = 0,
    ErrNotReady = 1,   // no command object, refused stream or callback
    ErrKeyBlock = 2,   // the instrument rejected the key block
    ErrTransfer = 3,   // block transfer failed
    ErrProgram = 4,    // programming the block failed
    ErrModeChange = 5, // operating-mode change failed
    ErrCommunication = 6,
    ErrFileRead = 7,   // reading the package failed
    ErrDeviceType = 8, // package for another device type
    ErrAborted = 9,
    ErrHardwareRevision = 10,
    ErrOsVersion = 11,
    ErrLowBattery = 16,
};

} // namespace Device

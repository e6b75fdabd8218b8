#pragma once

namespace Device {

// Make Device::CreateDevice build this library's driver classes instead of
// the device library's stand-ins. Called once at start, before any search.

// The drivers behind a Bluetooth radio module (types 17, 20-22, 34-36).
void RegisterModuleDrivers();

// The classic serial, USB and Ethernet instruments: the hardness tester of
// type 0, the long-frame drivers (1, 2, 4, 14) and the text-command drivers
// (5-9, 13, 39).
void RegisterClassicDrivers();

} // namespace Device

namespace Device {

// The same for the live instruments' drivers.
void RegisterLiveDrivers();

// The family's serial cover meters (types 3 and 32).
void RegisterCoverMeterDrivers();

} // namespace Device

#pragma once

namespace Device {

// Makes Device::CreateDevice build this library's driver classes instead of
// the device library's stand-ins. Called once at start, before any search.
void RegisterModuleDrivers();

} // namespace Device

namespace Device {

// The same for the live instruments' drivers.
void RegisterLiveDrivers();

} // namespace Device

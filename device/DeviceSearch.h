#pragma once

#include "device/DeviceJob.h"

namespace Device {

// TCP port of the instrument's command protocol; an Ethernet search always
// uses it.
constexpr int InstrumentTcpPort = 3728;

// Runs one search job on the worker thread: for every candidate port of the
// job's interface it creates a driver of the wanted type, opens the port,
// attaches the driver and identifies the instrument. Each instrument found
// goes to OnDeviceFound (the receiver owns it, attached to its open stream);
// status texts go to OnMessage; the end is OnDeviceFound(nullptr). Nothing
// is reported once the worker's abort flag is raised.
void RunSearchJob(const SJobEntry &job);

} // namespace Device

#pragma once

#include "device/DeviceJob.h"

namespace Device {

// Runs one reconnect job on the worker thread: waits for the instrument with
// the parameters' serial number to come back. Each pass reports that it
// waits, sleeps the delay (less when aborted) and searches once like the
// device search; only an instrument reporting exactly that serial number is
// handed to OnDeviceFound. Passes repeat while the delay, taken also as the
// time budget, lasts. Without an accepted instrument the job ends with
// OnDeviceFound(nullptr), even when aborted; an accepted one over WLAN is
// followed by that end as well.
void RunReconnectJob(const SJobEntry &job);

} // namespace Device

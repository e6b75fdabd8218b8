#pragma once

#include "streams/UsbBackend.h"

namespace StreamIO {

// IUsbBackend over libusb-1.0. Device paths are "usb:<bus>-<port>[.<port>...]",
// the physical place of the device, so that a stream reopens the same
// instrument after it was unplugged and plugged in again.
IUsbBackend &LibUsbBackend();

// The Win32 code that stands for a libusb error or transfer status.
std::uint32_t Win32FromLibusb(int libusbError);

} // namespace StreamIO

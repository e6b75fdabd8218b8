#pragma once

#include "platform/HookSlot.h"

#include <QSettings>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace StreamIO {

// Settings of the transports, kept in the settings file under the group
// "Transports"; read when a stream opens or a device list is made.

// The program's settings file (the registry stand-in).
QSettings OpenTransportSettings();

// How long a socket client waits for its connection, in ms (default 5000).
int ConnectTimeoutMs();
void SetConnectTimeoutMs(int ms);

// Polled while a socket client connects (every 50 ms); when it returns true
// the open ends with 10004. The device worker installs its abort check here;
// an empty hook never aborts.
void SetConnectAbortHook(std::function<bool()> hook);
HookSlot<std::function<bool()>> &ConnectAbortSlot();
bool IsConnectAborted();

// The address a socket server ("IP::port") binds to: a numeric IPv4
// address, or empty (the default) for every IPv4 address of the computer.
QString ServerBindAddress();
void SetServerBindAddress(const QString &address);

struct TUsbId
{
    std::uint16_t vendor = 0;
    std::uint16_t product = 0;
    bool operator==(const TUsbId &) const = default;
};

// USB devices driven as WinUSB instruments and as bulk-transfer devices:
// lists of "vvvv:pppp" (hexadecimal) in the settings; empty by default.
std::vector<TUsbId> WinUsbDeviceIds();
void SetWinUsbDeviceIds(const std::vector<TUsbId> &ids);
std::vector<TUsbId> BulkUsbDeviceIds();
void SetBulkUsbDeviceIds(const std::vector<TUsbId> &ids);

// The maker's USB vendor id that marks HID probes; 0 (the default) lists none.
std::uint16_t HidProbeVendorId();
void SetHidProbeVendorId(std::uint16_t vendor);

// "vvvv:pppp,vvvv:pppp" to ids and back; malformed items are skipped.
std::vector<TUsbId> ParseUsbIds(const QString &text);
QString FormatUsbIds(const std::vector<TUsbId> &ids);

} // namespace StreamIO

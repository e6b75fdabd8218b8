#pragma once

#include "platform/HookSlot.h"

#include <QStringList>

#include <cstdint>
#include <memory>

namespace StreamIO {

// The seam between the HID probe channels and the HID stack: hidapi in the
// program, a scripted probe in tests. Reports are laid out as Windows hands
// them over: byte 0 is the report id (0 on a device without ids), and the
// lengths count that byte.
class IHidDevice
{
public:
    virtual ~IHidDevice() = default;
    // Longest feature and input report, report-id byte included; 0 = none.
    virtual int FeatureReportLength() const = 0;
    virtual int InputReportLength() const = 0;
    // Feature report data[0] (the id asked for) into data; the count or -1
    // with a Win32 error.
    virtual int GetFeatureReport(std::uint8_t *data, int length, std::uint32_t &error) = 0;
    virtual int SendFeatureReport(const std::uint8_t *data, int length, std::uint32_t &error) = 0;
    // The next input report, waiting up to timeoutMs (-1 no limit); its
    // length, 0 after the time-out, -1 with a Win32 error.
    virtual int ReadInputReport(std::uint8_t *data, int length, int timeoutMs, std::uint32_t &error) = 0;
};

class IHidBackend
{
public:
    virtual ~IHidBackend() = default;
    // Appends the paths of the present HID devices of vendor; 0 or a Win32 error.
    virtual std::uint32_t List(std::uint16_t vendor, QStringList &paths) = 0;
    // Opens a device; each call gives a handle of its own with its own input
    // queue. Null and a Win32 error on failure.
    virtual std::unique_ptr<IHidDevice> Open(const QString &path, std::uint32_t &error) = 0;
};

// The backend the probe channels use: hidapi unless a test installed another.
IHidBackend &GetHidBackend();
// Installs backend (not owned); null restores hidapi.
void SetHidBackend(IHidBackend *backend);
HookSlot<IHidBackend *> &HidBackendSlot();

} // namespace StreamIO

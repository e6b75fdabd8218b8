#pragma once

#include "device/LiveDevice.h"

namespace Device {

// The map instrument (type 28): reached only through the factory, never
// attached and never copied.
class COrbivueDevice : public CLiveDevice
{
public:
    explicit COrbivueDevice(std::int32_t transport) : CLiveDevice(DevOrbivue, transport) {}
    CZvDevice *CreateInstance() const override { return nullptr; }

    bool Attach(StreamIO::CIoStream *, NPorts) override { return false; }
    bool IsLegacyFirmware() const override { return false; }
    virtual bool WriteSerialNumber(const QString &text, bool argumentOnly)
    {
        return ComposeTextCommand("SETSN", text, argumentOnly);
    }
    virtual bool WriteHardwareRevision(const QString &text, bool argumentOnly)
    {
        return ComposeTextCommand("SETHWREV", text, argumentOnly);
    }
};

} // namespace Device

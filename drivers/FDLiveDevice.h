#pragma once

#include "device/LiveDevice.h"

namespace Device {

// The FD instrument (type 24), always reached with the WLAN transport.
class CFDLiveDevice : public CLiveDevice
{
public:
    CFDLiveDevice() : CLiveDevice(DevFDLive, WlanTransport) {}
    CZvDevice *CreateInstance() const override { return new CFDLiveDevice; }

    bool IsLegacyFirmware() const override;
    // "SETSN" / "SETHWREV" with the text, or only the text as argument.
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

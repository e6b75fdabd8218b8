#pragma once

#include "device/LiveDevice.h"

namespace Device {

// The GPR instruments (type 19, and the variants built on it).
class CGPRLiveDevice : public CLiveDevice
{
public:
    explicit CGPRLiveDevice(std::int32_t transport) : CGPRLiveDevice(DevGPRLive, transport) {}
    CZvDevice *CreateInstance() const override { return new CGPRLiveDevice(WlanTransport); }

    bool IsLegacyFirmware() const override;
    bool EndServiceMode() override { return SendServiceEnd(false); }
    // "TEND", with the argument "1" and 6000 ms, or bare with 2000 ms.
    virtual bool SendServiceEnd(bool withArgument);

protected:
    CGPRLiveDevice(NTypes type, std::int32_t transport) : CLiveDevice(type, transport) {}
};

// Type 23: the GPR driver unchanged.
class CGPRPalmLiveDevice : public CGPRLiveDevice
{
public:
    explicit CGPRPalmLiveDevice(std::int32_t transport) : CGPRLiveDevice(DevGPRPalmLive, transport) {}
    CZvDevice *CreateInstance() const override { return new CGPRPalmLiveDevice(WlanTransport); }
};

// Type 31: no firmware of it counts as old.
class CRV3100LiveDevice : public CGPRLiveDevice
{
public:
    explicit CRV3100LiveDevice(std::int32_t transport) : CGPRLiveDevice(DevRV3100Live, transport) {}
    CZvDevice *CreateInstance() const override { return new CRV3100LiveDevice(WlanTransport); }
    bool IsLegacyFirmware() const override { return false; }
};

} // namespace Device

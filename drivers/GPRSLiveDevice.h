#pragma once

#include "drivers/GPRLiveDevice.h"

namespace Device {

// Type 27 and the array GPRs built on it: settings travel as JSON.
class CGPRSLiveDevice : public CGPRLiveDevice
{
public:
    explicit CGPRSLiveDevice(std::int32_t transport) : CGPRSLiveDevice(DevGPRSLive, transport) {}
    CZvDevice *CreateInstance() const override { return new CGPRSLiveDevice(WlanTransport); }

    bool IsLegacyFirmware() const override { return false; }
    // The getters answer only once a reply arrives; none is carried yet, so
    // they are false and leave the output alone.
    virtual bool GetDegradedMode(bool &out);
    virtual bool SetDegradedMode(bool on);
    virtual bool GetWheelDiameter(double &out);
    virtual bool SetWheelDiameter(double value);

protected:
    CGPRSLiveDevice(NTypes type, std::int32_t transport) : CGPRLiveDevice(type, transport) {}
};

// Types 33 and 37: no settings of their own.
class CGPRArrayLiveDevice : public CGPRSLiveDevice
{
public:
    explicit CGPRArrayLiveDevice(std::int32_t transport) : CGPRArrayLiveDevice(DevGPRArrayLive, transport) {}
    CZvDevice *CreateInstance() const override { return new CGPRArrayLiveDevice(WlanTransport); }

    bool GetDegradedMode(bool &) override { return false; }
    bool SetDegradedMode(bool) override { return false; }
    bool GetWheelDiameter(double &) override { return false; }
    bool SetWheelDiameter(double) override { return false; }

protected:
    CGPRArrayLiveDevice(NTypes type, std::int32_t transport) : CGPRSLiveDevice(type, transport) {}
};

class CGPRArrayVMLiveDevice : public CGPRArrayLiveDevice
{
public:
    explicit CGPRArrayVMLiveDevice(std::int32_t transport) : CGPRArrayLiveDevice(DevGPRArrayVMLive, transport) {}
    CZvDevice *CreateInstance() const override { return new CGPRArrayVMLiveDevice(WlanTransport); }
};

} // namespace Device

#pragma once

#include "device/LiveDevice.h"
#include "device/OfflineDriver.h"

namespace Device {

// Drivers of the live instruments, reached over WLAN except the positioning
// instrument on its serial link.

class CUsMcDevice : public TOfflineDriver<CLiveDevice>
{
public:
    explicit CUsMcDevice(std::int32_t transport) : TOfflineDriver(DevUsMc, transport) {}
    CZvDevice *CreateInstance() const override { return new CUsMcDevice(WlanTransport); }

protected:
    CUsMcDevice(NTypes type, std::int32_t transport) : TOfflineDriver(type, transport) {}
};

class CUsMcDeviceEnh : public CUsMcDevice
{
public:
    explicit CUsMcDeviceEnh(std::int32_t transport) : CUsMcDevice(DevUsMcEnh, transport) {}
    CZvDevice *CreateInstance() const override { return new CUsMcDeviceEnh(WlanTransport); }
};

class CGPRLiveDevice : public TOfflineDriver<CLiveDevice>
{
public:
    explicit CGPRLiveDevice(std::int32_t transport) : TOfflineDriver(DevGPRLive, transport) {}
    CZvDevice *CreateInstance() const override { return new CGPRLiveDevice(WlanTransport); }

protected:
    CGPRLiveDevice(NTypes type, std::int32_t transport) : TOfflineDriver(type, transport) {}
};

class CGPRPalmLiveDevice : public CGPRLiveDevice
{
public:
    explicit CGPRPalmLiveDevice(std::int32_t transport) : CGPRLiveDevice(DevGPRPalmLive, transport) {}
    CZvDevice *CreateInstance() const override { return new CGPRPalmLiveDevice(WlanTransport); }
};

class CRV3100LiveDevice : public CGPRLiveDevice
{
public:
    explicit CRV3100LiveDevice(std::int32_t transport) : CGPRLiveDevice(DevRV3100Live, transport) {}
    CZvDevice *CreateInstance() const override { return new CRV3100LiveDevice(WlanTransport); }
};

class CGPRSLiveDevice : public CGPRLiveDevice
{
public:
    explicit CGPRSLiveDevice(std::int32_t transport) : CGPRLiveDevice(DevGPRSLive, transport) {}
    CZvDevice *CreateInstance() const override { return new CGPRSLiveDevice(WlanTransport); }

protected:
    CGPRSLiveDevice(NTypes type, std::int32_t transport) : CGPRLiveDevice(type, transport) {}
};

class CGPRArrayLiveDevice : public CGPRSLiveDevice
{
public:
    explicit CGPRArrayLiveDevice(std::int32_t transport) : CGPRSLiveDevice(DevGPRArrayLive, transport) {}
    CZvDevice *CreateInstance() const override { return new CGPRArrayLiveDevice(WlanTransport); }

protected:
    CGPRArrayLiveDevice(NTypes type, std::int32_t transport) : CGPRSLiveDevice(type, transport) {}
};

class CGPRArrayVMLiveDevice : public CGPRArrayLiveDevice
{
public:
    explicit CGPRArrayVMLiveDevice(std::int32_t transport) : CGPRArrayLiveDevice(DevGPRArrayVMLive, transport) {}
    CZvDevice *CreateInstance() const override { return new CGPRArrayVMLiveDevice(WlanTransport); }
};

class CFDLiveDevice : public TOfflineDriver<CLiveDevice>
{
public:
    CFDLiveDevice() : TOfflineDriver(DevFDLive, WlanTransport) {}
    CZvDevice *CreateInstance() const override { return new CFDLiveDevice; }
};

class CGPSLiveDevice : public TOfflineDriver<CLiveDevice>
{
public:
    CGPSLiveDevice() : TOfflineDriver(DevGPSLive, WlanTransport) {}
    CZvDevice *CreateInstance() const override { return new CGPSLiveDevice; }
};

class COrbivueDevice : public TOfflineDriver<CLiveDevice>
{
public:
    explicit COrbivueDevice(std::int32_t transport) : TOfflineDriver(DevOrbivue, transport) {}
    // This instrument is never created as a copy of another.
    CZvDevice *CreateInstance() const override { return nullptr; }
};

} // namespace Device

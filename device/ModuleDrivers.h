#pragma once

#include "device/OfflineDriver.h"

namespace Device {

// Drivers of the probes on a serial link, most of them behind a Bluetooth
// radio module.

class CHarvoltDIDDevice : public TOfflineDriver<CZvDevice>
{
public:
    CHarvoltDIDDevice() : TOfflineDriver(DevHarvoltDID) {}
    CZvDevice *CreateInstance() const override { return new CHarvoltDIDDevice; }
};

class CRikoschLiveDevice : public TOfflineDriver<CZvDevice>
{
public:
    CRikoschLiveDevice() : TOfflineDriver(DevRikoschLive) {}
    CZvDevice *CreateInstance() const override { return new CRikoschLiveDevice; }

protected:
    explicit CRikoschLiveDevice(NTypes type) : TOfflineDriver(type) {}
};

class CSilverRikoschLiveDevice : public CRikoschLiveDevice
{
public:
    CSilverRikoschLiveDevice() : CRikoschLiveDevice(DevSilverRikoschLive) {}
    CZvDevice *CreateInstance() const override { return new CSilverRikoschLiveDevice; }
};

class CPaperRikoschLiveDevice : public CRikoschLiveDevice
{
public:
    CPaperRikoschLiveDevice() : CRikoschLiveDevice(DevPaperRikoschLive) {}
    CZvDevice *CreateInstance() const override { return new CPaperRikoschLiveDevice; }
};

class CRockRikoschLiveDevice : public CRikoschLiveDevice
{
public:
    CRockRikoschLiveDevice() : CRikoschLiveDevice(DevRockRikoschLive) {}
    CZvDevice *CreateInstance() const override { return new CRockRikoschLiveDevice; }
};

class CKardoCorrosionDevice : public CRikoschLiveDevice
{
public:
    CKardoCorrosionDevice() : CRikoschLiveDevice(DevKardoCorrosion) {}
    CZvDevice *CreateInstance() const override { return new CKardoCorrosionDevice; }
};

class CUCILiveDevice : public TOfflineDriver<CZvDevice>
{
public:
    CUCILiveDevice() : TOfflineDriver(DevUCILive) {}
    CZvDevice *CreateInstance() const override { return new CUCILiveDevice; }
};

class CGlossLiveDevice : public TOfflineDriver<CZvDevice>
{
public:
    CGlossLiveDevice() : TOfflineDriver(DevGlossLive) {}
    CZvDevice *CreateInstance() const override { return new CGlossLiveDevice; }
};

class CPileIntegLiveDevice : public TOfflineDriver<CZvDevice>
{
public:
    CPileIntegLiveDevice() : TOfflineDriver(DevPileIntegLive) {}
    CZvDevice *CreateInstance() const override { return new CPileIntegLiveDevice; }
};

} // namespace Device

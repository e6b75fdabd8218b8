#pragma once

#include "device/OfflineDriver.h"

namespace Device {

// Drivers of the classic text-command instruments, the long-frame serial
// instruments and the family's older cover meters.

class CHarvolt3SeDevice : public TOfflineDriver<CZvDevice>
{
public:
    CHarvolt3SeDevice() : TOfflineDriver(DevHarvolt3Se) {}
    CZvDevice *CreateInstance() const override { return new CHarvolt3SeDevice; }
};

class CSpinettDevice : public TOfflineDriver<CZvDevice>
{
public:
    CSpinettDevice() : TOfflineDriver(DevSpinett) {}
    CZvDevice *CreateInstance() const override { return new CSpinettDevice; }
};

class CRikoschDevice : public TOfflineDriver<CZvDevice>
{
public:
    CRikoschDevice() : TOfflineDriver(DevRikosch) {}
    CZvDevice *CreateInstance() const override { return new CRikoschDevice; }

protected:
    explicit CRikoschDevice(NTypes type) : TOfflineDriver(type) {}
};

class CPaperRikoschDevice : public CRikoschDevice
{
public:
    CPaperRikoschDevice() : CRikoschDevice(DevPaperRikosch) {}
    CZvDevice *CreateInstance() const override { return new CPaperRikoschDevice; }
};

class CKardoSmartDevice : public TOfflineDriver<CZvDevice>
{
public:
    CKardoSmartDevice() : TOfflineDriver(DevKardoSmart) {}
    CZvDevice *CreateInstance() const override { return new CKardoSmartDevice; }

protected:
    explicit CKardoSmartDevice(NTypes type) : TOfflineDriver(type) {}
};

class CKardoLiveDevice : public CKardoSmartDevice
{
public:
    CKardoLiveDevice() : CKardoSmartDevice(DevKardoLive) {}
    CZvDevice *CreateInstance() const override { return new CKardoLiveDevice; }
};

class CGalvastor2Device : public TOfflineDriver<CZvDevice>
{
public:
    CGalvastor2Device() : TOfflineDriver(DevGalvastor2) {}
    CZvDevice *CreateInstance() const override { return new CGalvastor2Device; }
};

class CUltrakLabDevice : public TOfflineDriver<CZvDevice>
{
public:
    CUltrakLabDevice() : TOfflineDriver(DevUltrakLab) {}
    CZvDevice *CreateInstance() const override { return new CUltrakLabDevice; }
};

class COhmivexDevice : public TOfflineDriver<CZvDevice>
{
public:
    COhmivexDevice() : TOfflineDriver(DevOhmivex) {}
    CZvDevice *CreateInstance() const override { return new COhmivexDevice; }
};

class CPhenolixDevice : public TOfflineDriver<CZvDevice>
{
public:
    CPhenolixDevice() : TOfflineDriver(DevPhenolix) {}
    CZvDevice *CreateInstance() const override { return new CPhenolixDevice; }
};

class CPullmaxDevice : public TOfflineDriver<CZvDevice>
{
public:
    CPullmaxDevice() : TOfflineDriver(DevPullmax) {}
    CZvDevice *CreateInstance() const override { return new CPullmaxDevice; }
};

class CVevaVarDevice : public TOfflineDriver<CZvDevice>
{
public:
    CVevaVarDevice() : TOfflineDriver(DevVevaVar) {}
    CZvDevice *CreateInstance() const override { return new CVevaVarDevice; }
};

class CRockRikoschDevice : public TOfflineDriver<CZvDevice>
{
public:
    CRockRikoschDevice() : TOfflineDriver(DevRockRikosch) {}
    CZvDevice *CreateInstance() const override { return new CRockRikoschDevice; }
};

class CHumitrackDevice : public TOfflineDriver<CZvDevice>
{
public:
    CHumitrackDevice() : TOfflineDriver(DevHumitrack) {}
    CZvDevice *CreateInstance() const override { return new CHumitrackDevice; }
};

} // namespace Device

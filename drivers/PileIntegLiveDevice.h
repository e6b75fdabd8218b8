/*
 * Describes the type-29 pile-integrity tester to the loader-module base: its serial template, the
 * order of the identity fields the module reports (six named fields, then two slots marked -1), an
 * empty string and two flags. CreateInstance returns a fresh object of this class.
 */
#pragma once

#include "drivers/LoaderModuleDevice.h"

namespace Device {

// The pile-integrity tester (type 29).
class CPileIntegLiveDevice : public CLoaderModuleDevice
{
public:
    CPileIntegLiveDevice()
        : CLoaderModuleDevice(DevPileIntegLive,
                              {u"UZ30-XXX-YYYY",
                               {TLoaderModuleIdent::ModuleName, TLoaderModuleIdent::ModuleSerial,
                                TLoaderModuleIdent::ModuleFirmware, TLoaderModuleIdent::ModuleHardware,
                                TLoaderModuleIdent::ModuleExtraA, TLoaderModuleIdent::ModuleExtraB, -1, -1},
                               u"",
                               true,
                               false})
    {
    }
    CZvDevice *CreateInstance() const override { return new CPileIntegLiveDevice; }
    static QString GetTypeName() { return GetDeviceTypeName(DevPileIntegLive); }
};

} // namespace Device

/*
 * Declares the gloss meter as a loader-module device whose behaviour comes from the descriptor
 * handed to CLoaderModuleDevice.
 */
#pragma once

#include "drivers/LoaderModuleDevice.h"

namespace Device {

// The gloss meter (type 25).
class CGlossLiveDevice : public CLoaderModuleDevice
{
public:
    // The descriptor holds the serial template "LG30-000-0000", the module identity fields in the
    // order given with -1 after them, "1.0.3", and two flags, all read by the base class.
    CGlossLiveDevice()
        : CLoaderModuleDevice(DevGlossLive, {u"LG30-000-0000",
                                             {TLoaderModuleIdent::ModuleExtraA, TLoaderModuleIdent::ModuleName,
                                              TLoaderModuleIdent::ModuleSerial, TLoaderModuleIdent::ModuleFirmware,
                                              TLoaderModuleIdent::ModuleHardware, TLoaderModuleIdent::ModuleExtraB,
                                              TLoaderModuleIdent::ModuleExtraC, -1},
                                             u"1.0.3",
                                             false,
                                             true})
    {
    }
    // Each instance starts with the same descriptor.
    CZvDevice *CreateInstance() const override { return new CGlossLiveDevice; }
    static QString GetTypeName() { return GetDeviceTypeName(DevGlossLive); }
};

} // namespace Device

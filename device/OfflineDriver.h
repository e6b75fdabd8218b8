#pragma once

#include "device/DeviceTypeTable.h"
#include "device/ZvDevice.h"

namespace Device {

// The operations that each of the other instruments' drivers defines for
// itself. Until those drivers are carried in full, they answer as a driver
// with no instrument behind it: nothing identifies, every text is empty and
// the contents list stays empty.
template <class Base>
class TOfflineDriver : public Base
{
public:
    using Base::Base;

    bool Identify(TDeviceIdent &) override { return false; }
    QString GetInfoText() override { return {}; }
    QString GetSerialNumber() const override { return {}; }
    bool GetContents(CContents &out) override
    {
        out.entries.clear();
        return false;
    }
    // True for the drivers behind a Bluetooth module.
    bool GetClassFlag() const override { return FindDeviceType(this->GetTypeId())->classFlag; }
};

} // namespace Device

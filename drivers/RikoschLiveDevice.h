#pragma once

#include "drivers/BleModuleDevice.h"

namespace Device {

// The Rikosch instruments behind a radio module (type 20, and the base of
// types 22, 34, 35 and 36): identity and module texts, identity writes and
// the unique ids.
class CRikoschLiveDevice : public CBleModuleDevice
{
public:
    CRikoschLiveDevice();
    CZvDevice *CreateInstance() const override { return new CRikoschLiveDevice; }

    static QString GetTypeName();

    bool IsProbeStatusFlagSet() const { return false; }
    bool ReadSerialData(QString &out) override;
    bool WriteSerialData(const QString &text) override;
    bool ReadDeviceUniqueId(QString &out);
    bool WriteDeviceUniqueId(const QString &text);
    // The serial number names a model of this class.
    virtual bool IsModelSerial();
    virtual QString GetSerialPlaceholder() const { return QStringLiteral("RL0X-XXX-XXXX"); }

protected:
    explicit CRikoschLiveDevice(NTypes type);

    QString SerialPlaceholder() const override { return GetSerialPlaceholder(); }
    bool SerialStartsWith(std::initializer_list<const char *> prefixes);
};

} // namespace Device

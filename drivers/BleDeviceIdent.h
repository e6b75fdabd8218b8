#pragma once

#include "device/DeviceRecords.h"

#include <QString>

// Who an instrument behind a Bluetooth radio module is, and who the module
// is: five texts of the instrument's "@ID@" answer and four module texts.
struct TBleDeviceIdent
{
    QString name;
    QString appVersion;
    QString serialNumber;
    QString hwRevision;
    QString signature; // hexadecimal; the top byte is the family code
    QString moduleName;
    QString moduleFirmware;
    QString moduleHardware;
    QString moduleSerial;

    TDeviceIdent Ident() const { return {name, appVersion, serialNumber}; }
    bool operator==(const TBleDeviceIdent &) const = default;
};

#pragma once

#include "device/DeviceRecords.h"

#include <QString>

// Who a classic instrument is: the three texts of a TDeviceIdent, its
// hardware revision and its signature (the hexadecimal text of a 32-bit
// value whose top byte is the family code).
struct TDeviceIdentEx {
    QString name;
    QString appVersion;
    QString serialNumber;
    QString hwRevision;
    QString signature;

    TDeviceIdent Ident() const { return {name, appVersion, serialNumber}; }
    bool operator==(const TDeviceIdentEx &) const = default;
};

// The same with the version of the instrument's bootloader.
struct TBootDeviceIdent : TDeviceIdentEx {
    QString bootloaderVersion;

    bool operator==(const TBootDeviceIdent &) const = default;
};

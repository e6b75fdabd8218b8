#pragma once

#include "device/DeviceRecords.h"

#include <QString>

// A classic instrument's identity with the version of its bootloader.
struct TBootDeviceIdent : TDeviceIdentEx
{
    QString bootloaderVersion;

    bool operator==(const TBootDeviceIdent &) const = default;
};

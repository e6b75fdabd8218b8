#pragma once

#include "device/DeviceRecords.h"
#include "device/IdFields.h"

#include <QString>

#include <cstdint>

namespace Device {

class CZvDevice;

// The identity getters of the drivers that keep a six-field "@ID@" answer
// (name, hardware revision, serial, signature, version, one more).

// How an "@ID@" answer of `fieldCount` fields is read: the first five
// required, the fourth the signature, the third the serial whose "-" stands
// for `serialPlaceholder`.
SIdFieldSpec IdSpecWithSerial(int fieldCount, const QString &serialPlaceholder);

// GetIdentity: the stored identity when it is complete; else the "ID"
// answer, else a fresh identification. False without a command object.
bool StoredOrQueriedIdentity(CZvDevice &device, const TDeviceIdent &stored, TDeviceIdent &out);

// GetHardwareId: the signature text read as hexadecimal, after identifying
// when it is empty; -1 without a command object or when it does not read.
// `signature` is the driver's own field, read again after identifying.
std::int32_t SignatureHardwareId(CZvDevice &device, const QString &signature);

} // namespace Device

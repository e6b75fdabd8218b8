#pragma once

#include "device/DeviceRecords.h"

#include <QString>

#include <cstdint>

namespace Device {

// How an "@ID@" answer of the program's own instrument read.
enum class IdAnswerResult {
    Accepted,
    MissingFields, // fewer than ten ';' fields; those taken stay stored
    BadSignature,  // the signature text is not hexadecimal
    Rejected,      // a required field is empty or the family code differs
};

// Reads the ten fields of an "@ID@" answer into `info` as they are taken:
// name, hardware revision, serial number, signature, application, OS,
// bootloader and multimedia versions, localization, timezone id. An empty
// field reads "-" (the instrument writes ";;" for it); a leading echo of the
// command is dropped. Accepted when every field but the timezone is given
// and the signature's top byte is `familyCode`.
IdAnswerResult ParseIdAnswer(QString answer, TDeviceInfo &info, std::uint8_t familyCode);

// Replaces every ";;" by ";-;" until none is left, so that empty fields of
// the instrument's ';' lists read "-".
QString FillEmptyFields(QString text);

// A hexadecimal 32-bit number as the instrument writes its signature:
// optional blanks and "0x", then digits up to the first other character.
// False when no digit comes or the value needs more than 32 bits.
bool ReadHex32(const QString &text, std::uint32_t &value);

} // namespace Device

#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <vector>

namespace Device {

// One record of a ":"-record text as the radio module takes it: five bytes
// b0..b4 in ten hexadecimal characters (b3, b4 the data count, big-endian),
// the data in two characters a byte, and two characters that are not read.
struct SColonRecord
{
    std::uint8_t head[5] = {};
    std::vector<std::uint8_t> data;

    std::uint32_t Count() const { return std::uint32_t(head[3]) << 8 | head[4]; }
};

// Reads one record (the text between two "\r\n:" separators); false when a
// character is not hexadecimal or the record is shorter than its count says.
bool ReadColonRecord(QByteArrayView record, SColonRecord &out);

// Where the records of a ":"-record text begin: after a 12-character first
// line ending in "00" and "\r\n:"; -1 when the text does not begin so.
qsizetype ColonRecordsStart(QByteArrayView text);

} // namespace Device

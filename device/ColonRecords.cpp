/*
 * Parses the hexadecimal text of ":"-records byte by byte through ParseHexBytes, two characters
 * per byte, and finds where the records begin after the text's first line.
 */
#include "device/ColonRecords.h"

#include "platform/TextHelpers.h"

#include <span>
#include <string_view>

namespace Device {

namespace {

// False when pos + 1 is past the end (pos 9 in a 10-character text) or the two characters do not
// give exactly one byte.
bool HexByte(QByteArrayView text, qsizetype pos, std::uint8_t &out)
{
    if (pos + 1 >= text.size()) {
        return false;
    }
    return ParseHexBytes(std::string_view(text.data() + pos, 2), 2, std::span<std::uint8_t>(&out, 1)) == 1;
}

} // namespace

bool ReadColonRecord(QByteArrayView record, SColonRecord &out)
{
    for (int i = 0; i < 5; ++i) {
        if (!HexByte(record, 2 * i, out.head[i])) {
            return false;
        }
    }
    const std::uint32_t count = out.Count();
    // Ten head characters, two per data byte and two unread ones: a count of 3 needs at least 18
    // characters. Longer records are accepted.
    if (record.size() < 10 + 2 * qsizetype(count) + 2) {
        return false;
    }
    // Sized before parsing, so a failure leaves out.data partly filled.
    out.data.assign(count, 0);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!HexByte(record, 10 + 2 * qsizetype(i), out.data[i])) {
            return false;
        }
    }
    return true;
}

qsizetype ColonRecordsStart(QByteArrayView text)
{
    // Only characters 10 to 14 are examined; the first ten may be anything.
    if (text.size() < 15 || text[10] != '0' || text[11] != '0' || text.sliced(12, 3) != "\r\n:") {
        return -1;
    }
    return 15;
}

} // namespace Device

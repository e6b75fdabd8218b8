#pragma once

#include <cstddef>
#include <cstdint>

namespace StreamIO {

// Report lengths of a HID device as Windows reports them (longest report of
// each kind plus its report-id byte; 0 when the kind has no report), read
// from the device's report descriptor.
struct THidReportLengths
{
    int input = 0;
    int output = 0;
    int feature = 0;
    bool numbered = false;      // the device uses report ids
    std::uint8_t featureId = 0; // id of its first feature report
};

// Walks the descriptor's items; a truncated item ends the walk, what was
// read before counts.
THidReportLengths ParseHidReportDescriptor(const std::uint8_t *data, std::size_t size);

} // namespace StreamIO

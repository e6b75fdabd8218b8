// Arbitrary bytes as a HID report descriptor (a device hands it over): the
// walk must stay inside the bytes and give lengths a report buffer can take.
#include "streams/HidReportDescriptor.h"

#include <cstdint>
#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const StreamIO::THidReportLengths lengths = StreamIO::ParseHidReportDescriptor(data, size);
    for (int length : {lengths.input, lengths.output, lengths.feature}) {
        if (length < 0 || length > (1 << 20) / 8 + 1) {
            std::abort();
        }
    }
    return 0;
}

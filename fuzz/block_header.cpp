// Arbitrary block data behind a record-text block of an update package, with
// a block length from the first four bytes: an accepted sub-header names a
// length in 16..512 that leaves exactly the text behind it, and reading it
// takes no more than the header from the stream.
#include "device/UpdateFrames.h"

#include "FuzzBytes.h"
#include "FuzzLink.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzBytes bytes(data, size);
    const auto blockLength = bytes.Take<std::uint32_t>();
    const std::size_t skip = size < 4 ? size : 4;
    FuzzLink link(data + skip, size - skip);
    Device::SBlockSubHeader header;
    if (!Device::ReadBlockSubHeader(link, blockLength, header)) {
        return 0;
    }
    if (header.headerLength < 16 || header.headerLength > 512 ||
        header.textLength + header.headerLength != blockLength || size - skip < header.headerLength) {
        std::abort();
    }
    return 0;
}

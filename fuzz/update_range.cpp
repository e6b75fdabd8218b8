// The version-range file is read from the update server. Whatever it holds,
// reading must not crash, and a valid range has two versions in order.
#include "update/UpdateNames.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const SVersionRange range =
        ParseVersionRange(QByteArrayView(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    if (range.valid && (range.minimum.IsEmpty() || range.maximum.IsEmpty() || range.minimum > range.maximum)) {
        std::abort();
    }
    return 0;
}

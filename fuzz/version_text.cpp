// Version texts come from the instrument and from update-server file names.
// Whatever the text, parsing must not crash, and every value must print as
// four parts that parse back to the same value.
#include "streams/Version.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto *chars = reinterpret_cast<const char *>(data);
    const auto length = static_cast<qsizetype>(size);
    for (const QString &text : {QString::fromUtf8(chars, length), QString::fromLatin1(chars, length)}) {
        const CVersion version(text);
        if (CVersion(version.ToString(4)) != version) {
            std::abort();
        }
        for (int kind = 0; kind <= 4; ++kind) {
            (void)version.ToString(kind);
        }
    }
    return 0;
}

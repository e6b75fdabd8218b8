// Folder listings come from the update server as it answers. Whatever the
// bytes, the parsers must not crash, and every name they give must be one
// line's worth of text: never empty, never a line end, from NLST never a path.
#include "update/FtpListing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    for (const SFtpEntry &entry : ParseMlsdListing(bytes)) {
        if (entry.name.isEmpty() || entry.name.contains(QLatin1Char('\n'))) {
            std::abort();
        }
    }
    for (const QString &name : ParseNlstListing(bytes)) {
        if (name.isEmpty() || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('/'))) {
            std::abort();
        }
    }
    return 0;
}

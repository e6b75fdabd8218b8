// Arbitrary /proc/net/route texts: the reader must not fail on any, and a
// default route it names is one whole field, without blanks.
#include "device/NetworkAdapters.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray table(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString name = Utility::ParseDefaultRoute(table);
    if (name.contains(u' ') || name.contains(u'\t') || name.contains(u'\n')) {
        std::abort();
    }
    return 0;
}

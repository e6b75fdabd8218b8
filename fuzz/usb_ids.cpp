// Arbitrary text as the USB id list setting ("vvvv:pppp,vvvv:pppp", edited
// by hand in the settings file): malformed items are skipped, and whatever
// is parsed formats back to a list that parses to the same ids.
#include "streams/TransportSettings.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::vector<StreamIO::TUsbId> ids = StreamIO::ParseUsbIds(text);
    if (ids.size() > size / 9 + 1) {
        std::abort(); // every id takes at least "v:p" and a separator
    }
    if (StreamIO::ParseUsbIds(StreamIO::FormatUsbIds(ids)) != ids) {
        std::abort();
    }
    return 0;
}

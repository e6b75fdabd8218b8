// Arbitrary "DIRS" listings, decoded as UTF-8: the parser must stay inside
// the text, and what it keeps must lie below the measurement folder, named
// as listed.
#include "device/DeviceFileList.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString listing = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    TDevFileList entries;
    QString root;
    ParseDeviceFileList(listing, QStringLiteral("0D020100"), QStringLiteral("measurements"),
                        {QStringLiteral(".krd"), QStringLiteral(".kcd")}, {0, 1}, 1, entries, root);
    for (const auto &entry : entries) {
        const QString tail = entry->folder ? entry->name + u'\\' : entry->name;
        if (root.isEmpty() || !entry->fullPath.startsWith(root + u'\\') || entry->level < 1 ||
            !entry->fullPath.endsWith(tail)) {
            std::abort();
        }
    }
    return 0;
}

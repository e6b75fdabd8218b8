/*
 * Finds components of a CContents by kind with a linear scan; a negative start counts as 0.
 */
#include "device/DeviceRecords.h"

namespace Device {

int CContents::FindEntry(int kind, int start) const
{
    if (start < 0)
        start = 0;
    for (std::size_t i = static_cast<std::size_t>(start); i < entries.size(); ++i) {
        if (entries[i].kind == kind)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace Device

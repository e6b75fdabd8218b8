/*
 * Implements the wizard's decisions that need no widget: clamping the mode, the page list a mode
 * shows, the sorted device type list and its lookup, and whether the result page leads on.
 * ModePages and ResultPageGoesOn both go through NormalizedMode, so an out-of-range mode gives
 * matching pages and page counts.
 */
#include "device/ui/DevSelectLogic.h"

#include "device/ZvDevice.h"

#include <algorithm>

namespace ConnWizard {

namespace {

// Type ids a stored setting may name.
constexpr int LastTypeId = 39;

} // namespace

int NormalizedMode(int mode)
{
    return std::clamp(mode, 0, 2);
}

std::vector<EPage> ModePages(int mode)
{
    static constexpr EPage all[] = {PageWelcome, PageDevType, PagePort, PageFound};
    // Drops the first mode pages: mode 2 yields {PagePort, PageFound}, mode 0 all four.
    return {std::begin(all) + NormalizedMode(mode), std::end(all)};
}

std::vector<SDeviceTypeEntry> DeviceTypeEntries(const std::vector<Device::NTypes> &allowed)
{
    std::vector<Device::NTypes> types = allowed;
    if (types.empty()) {
        // Ids 0 through LastTypeId inclusive; types without a name drop out below.
        for (int id = 0; id <= LastTypeId; ++id) {
            types.push_back(Device::NTypes(id));
        }
    }
    std::vector<SDeviceTypeEntry> entries;
    for (const Device::NTypes type : types) {
        // A type named twice in allowed is added only at its first occurrence.
        const bool listed = std::any_of(entries.begin(), entries.end(),
                                        [type](const SDeviceTypeEntry &entry) { return entry.type == type; });
        QString name = Device::GetDeviceTypeName(type);
        if (!listed && !name.isEmpty()) {
            entries.push_back({type, std::move(name)});
        }
    }
    // Stable, so names equal apart from case keep the order their types came in.
    std::stable_sort(entries.begin(), entries.end(), [](const SDeviceTypeEntry &a, const SDeviceTypeEntry &b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    return entries;
}

int DeviceTypeIndex(const std::vector<SDeviceTypeEntry> &entries, int type)
{
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [type](const SDeviceTypeEntry &entry) { return entry.type == type; });
    return found == entries.end() ? -1 : int(found - entries.begin());
}

bool ResultPageGoesOn(bool express, int pageCount, int mode, bool finishFromResult)
{
    // Mode 2 shows 2 pages: an express sheet holding 3 pages goes on, one holding 2 finishes.
    const int modePages = 4 - NormalizedMode(mode);
    return (express && pageCount > modePages) || finishFromResult;
}

} // namespace ConnWizard

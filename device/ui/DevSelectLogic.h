#pragma once

#include "device/DeviceTypes.h"

#include <QString>

#include <vector>

// What the connection wizard's opening and device-type pages decide without
// a widget: which pages a mode shows, the device types offered and how the
// result page ends.
namespace ConnWizard {

// The wizard's pages; the ids give their order.
enum EPage : int { PageWelcome = 0, PageDevType = 1, PagePort = 2, PageFound = 3 };

// The mode as the sheet keeps it: above 1 is 2, below 0 is 0.
int NormalizedMode(int mode);

// The pages of a mode, in display order: 4 - mode of them, the last ones.
std::vector<EPage> ModePages(int mode);

// One entry of the device type list: its type id and the name shown.
struct SDeviceTypeEntry
{
    Device::NTypes type = Device::DevNone;
    QString name;

    bool operator==(const SDeviceTypeEntry &) const = default;
};

// The device types offered: every type with a name when `allowed` is empty,
// else the allowed types that have one (each once); sorted by name like a
// sorted drop-down list, case ignored.
std::vector<SDeviceTypeEntry> DeviceTypeEntries(const std::vector<Device::NTypes> &allowed);

// The entry of a type; -1 when the type is not offered.
int DeviceTypeIndex(const std::vector<SDeviceTypeEntry> &entries, int type);

// True when the result page leads on to further pages (Next) instead of
// finishing: an express run of a sheet that carries pages beyond those of
// its mode, or a sheet told to go on from the result page.
bool ResultPageGoesOn(bool express, int pageCount, int mode, bool finishFromResult);

} // namespace ConnWizard

#pragma once

#include <QString>

#include "resources/StringIds.h"

#include <cstdint>
#include <vector>

// What the connection wizard's interface page decides without a widget: the
// interfaces offered for a driver and which controls are usable.
namespace ConnWizard {

// One entry of the interface list: its Device::NPorts value and the id of
// its text.
struct SInterfaceEntry
{
    int value = 0;
    StringId textId{};

    bool operator==(const SInterfaceEntry &) const = default;
};

// The interfaces of a port mask, in the order the page lists them: USB,
// Ethernet, Serial, WLAN.
std::vector<SInterfaceEntry> InterfaceEntries(std::uint32_t portMask);

// The entry to select for a stored interface: the one with that value, else
// the first; -1 for an empty list.
int InterfaceIndex(const std::vector<SInterfaceEntry> &entries, int interfaceValue);

// Enable states of the interface page's settings controls.
struct SPortControls
{
    bool scan = false;
    bool comPort = false;
    bool ipAddress = false;
    bool stop = false;

    bool operator==(const SPortControls &) const = default;
};
SPortControls PortControlStates(int interfaceValue, bool scanOn);

// The IP address control's text as it shows it: four dotted numbers 0..255,
// a blank or unreadable field counting as 0.
QString DottedAddress(const QString &text);

} // namespace ConnWizard

#pragma once

#include "platform/ScopedRestore.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace Utility {

// Interface types of the adapter list.
enum : int {
    IfTypeEthernet = 6,
    IfTypeWifi = 71,
};

// One network interface as the system lists it.
struct SAdapter
{
    int index = 0; // interface index
    int type = 0;  // IfTypeEthernet, IfTypeWifi or the system's own number
    bool operational = false;
    QString description; // the interface name
    int unicastAddresses = 0;
};

// The interfaces under <root>/sys/class/net: index from "ifindex", type from
// "wireless" (WiFi) or "type" (1 is Ethernet), operational from "operstate"
// "up"; the unicast addresses are counted from the running system.
std::vector<SAdapter> ReadAdapters(const QString &root);

// The adapter of the wanted type (Ethernet or, if not, WiFi) and, with
// `operational`, state up, matched by index (its description written out)
// or by description (its index written out). Adapters without a unicast
// address are never matched.
bool FindAdapterIn(const std::vector<SAdapter> &adapters, int &index, bool ethernet, bool operational,
                   QString &description, bool byIndex);
bool FindAdapter(int &index, bool ethernet, bool operational, QString &description, bool byIndex);
bool FindAdapterByIndex(int index, bool ethernet, bool operational, QString &description);

// The interface name of the default route in a /proc/net/route text: among
// the rows with destination and mask 0, the one with the smallest metric
// (the first on a tie). Empty when there is none.
QString ParseDefaultRoute(const QByteArray &routeTable);

// The interface index of the default route; -1 when there is none or the
// table cannot be read.
int GetDefaultRouteInterface();

// Reads the system's /proc and /sys below `root` until the returned object
// goes, then from where they were read before (for tests).
CScopedRestore UseNetworkRootForTesting(const QString &root);

} // namespace Utility

/*
 * Builds a list of network adapters from the sysfs tree below a root directory, which tests can
 * swap under a mutex, and answers adapter and default-route lookups from that list. ReadAdapters
 * reads each interface directory's files and joins them with address counts from getifaddrs, which
 * reads the running system whatever the root is. FindAdapterIn filters the list by type, state and
 * address count; FindAdapter and FindAdapterByIndex give it a fresh list on each call.
 * GetDefaultRouteInterface picks the default row of the route table and turns its interface name
 * into an index through the same tree.
 */
#include "device/NetworkAdapters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>

#include <ifaddrs.h>
#include <sys/socket.h>

#include <map>
#include <mutex>
#include <utility>

namespace Utility {

namespace {

// The "type" value that ReadAdapters maps to IfTypeEthernet; every other value is kept as the
// system gives it.
constexpr int kArpEther = 1;

std::mutex g_rootMutex;
QString g_root;

QString Root()
{
    std::lock_guard lock(g_rootMutex);
    return g_root;
}

// A missing or unreadable file gives an empty array, which the callers then parse as 0 or as no
// match. At most 64 KiB is read.
QByteArray ReadSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.read(64 * 1024);
}

// Unicast IPv4 and IPv6 addresses per interface name.
std::map<QString, int> CountAddresses()
{
    std::map<QString, int> counts;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0) {
        return counts;
    }
    for (const ifaddrs *a = list; a; a = a->ifa_next) {
        if (a->ifa_addr && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6)) {
            // Each address adds one to its interface, so an interface with one IPv4 and one IPv6
            // address counts 2. Entries without an address, or of other families, add nothing.
            ++counts[QString::fromUtf8(a->ifa_name)];
        }
    }
    freeifaddrs(list);
    return counts;
}

bool ParseHex32(const QByteArray &text, std::uint32_t &out)
{
    bool ok = false;
    out = text.toUInt(&ok, 16);
    return ok;
}

} // namespace

CScopedRestore UseNetworkRootForTesting(const QString &root)
{
    std::lock_guard lock(g_rootMutex);
    // The old root is swapped out under the lock and kept inside the restore action, which takes
    // the lock again when it runs to put the old root back.
    return CScopedRestore([previous = std::exchange(g_root, root)] {
        std::lock_guard restoring(g_rootMutex);
        g_root = previous;
    });
}

std::vector<SAdapter> ReadAdapters(const QString &root)
{
    const QDir net(root + QLatin1String("/sys/class/net"));
    const std::map<QString, int> addresses = CountAddresses();
    std::vector<SAdapter> out;
    for (const QString &name : net.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString dir = net.filePath(name) + u'/';
        SAdapter adapter;
        adapter.description = name;
        adapter.index = ReadSmallFile(dir + QLatin1String("ifindex")).trimmed().toInt();
        // A "wireless" entry is checked first, so such an interface is typed WiFi whatever its
        // "type" file holds.
        if (QFileInfo::exists(dir + QLatin1String("wireless"))) {
            adapter.type = IfTypeWifi;
        } else {
            const int arp = ReadSmallFile(dir + QLatin1String("type")).trimmed().toInt();
            adapter.type = arp == kArpEther ? IfTypeEthernet : arp;
        }
        adapter.operational = ReadSmallFile(dir + QLatin1String("operstate")).trimmed() == "up";
        const auto found = addresses.find(name);
        adapter.unicastAddresses = found == addresses.end() ? 0 : found->second;
        out.push_back(adapter);
    }
    return out;
}

bool FindAdapterIn(const std::vector<SAdapter> &adapters, int &index, bool ethernet, bool operational,
                   QString &description, bool byIndex)
{
    const int wanted = ethernet ? IfTypeEthernet : IfTypeWifi;
    for (const SAdapter &adapter : adapters) {
        // An adapter is skipped if it has no address, is of the other type, or is not up when
        // `operational` is asked. The first adapter left that matches wins: byIndex with index 3
        // writes out the name of the adapter whose ifindex is 3.
        if (adapter.unicastAddresses == 0 || adapter.type != wanted || (operational && !adapter.operational)) {
            continue;
        }
        if (byIndex && adapter.index == index) {
            description = adapter.description;
            return true;
        }
        if (!byIndex && adapter.description == description) {
            index = adapter.index;
            return true;
        }
    }
    return false;
}

bool FindAdapter(int &index, bool ethernet, bool operational, QString &description, bool byIndex)
{
    return FindAdapterIn(ReadAdapters(Root()), index, ethernet, operational, description, byIndex);
}

bool FindAdapterByIndex(int index, bool ethernet, bool operational, QString &description)
{
    return FindAdapter(index, ethernet, operational, description, true);
}

QString ParseDefaultRoute(const QByteArray &routeTable)
{
    const QList<QByteArray> lines = routeTable.split('\n');
    QString best;
    std::uint32_t bestMetric = 0;
    // The first line names the columns.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 8) {
            continue;
        }
        std::uint32_t destination = 0, mask = 0;
        bool metricOk = false;
        const std::uint32_t metric = fields[6].toUInt(&metricOk);
        if (!ParseHex32(fields[1], destination) || !ParseHex32(fields[7], mask) || !metricOk || destination != 0 ||
            mask != 0) {
            continue;
        }
        // The strict less-than keeps the first row on a tie. Default rows for eth0 with metric 100
        // and wlan0 with metric 600 give "eth0"; two rows with metric 0 give the earlier one.
        if (best.isEmpty() || metric < bestMetric) {
            best = QString::fromUtf8(fields[0]);
            bestMetric = metric;
        }
    }
    return best;
}

int GetDefaultRouteInterface()
{
    const QString root = Root();
    const QString name = ParseDefaultRoute(ReadSmallFile(root + QLatin1String("/proc/net/route")));
    // A name that holds '/' or starts with '.' is refused, because the name is joined into a path
    // below /sys/class/net.
    if (name.isEmpty() || name.contains(u'/') || name.startsWith(u'.')) {
        return -1;
    }
    bool ok = false;
    const int index =
        ReadSmallFile(root + QLatin1String("/sys/class/net/") + name + QLatin1String("/ifindex")).trimmed().toInt(&ok);
    return ok ? index : -1;
}

} // namespace Utility

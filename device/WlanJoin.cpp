/*
 * Finds and joins the WiFi network of an instrument type. JoinDeviceWlan scans every adapter and
 * checks that there are enough adapters. MarkDeviceNetworks then flags the networks whose names
 * match the type, and a type network that the first adapter sees through several access points is
 * refused. The caller's hook picks a name, and the join uses a temporary connection with a pass
 * phrase built from stored pieces and the name. WlanChoices turns a marked array into one entry
 * per name.
 */
#include "device/WlanJoin.h"

#include "device/NetworkAdapters.h"
#include "device/Wlan.h"
#include "device/ZvDevice.h"
#include "platform/Registry.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"

#include <QStringList>

#include <algorithm>

namespace Device {

namespace {

constexpr int kMinPassPhrase = 8;
// Appended to a name in WlanChoices: a network "NET1" at -60 dBm is shown as "NET1\t(RSSI dBm:
// -60)".
const QString kLevelPattern = QStringLiteral("\t(RSSI dBm: %1)");

// How many WiFi adapters the join needs: two when the internet runs over an
// operational WiFi adapter, which joining the instrument would take away.
int NeededAdapters()
{
    // A route interface below 1 means there is no default route, so one adapter is enough. Two are
    // needed only when the first lookup fails and the second one finds the adapter.
    const int route = Utility::GetDefaultRouteInterface();
    QString description;
    if (route < 1 || Utility::FindAdapterByIndex(route, true, true, description)) {
        return 1;
    }
    return Utility::FindAdapterByIndex(route, false, true, description) ? 2 : 1;
}

} // namespace

const QString CWlanJoin::SettingsKey = QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Wlan");

bool NetworkMatchesDeviceType(NTypes type, const Utility::TWlanIntfArray &adapters, int adapter, int network)
{
    // Out-of-range adapter or network indexes match nothing instead of reading outside the arrays.
    if (adapter < 0 || adapter >= int(adapters.size())) {
        return false;
    }
    const auto &networks = adapters[std::size_t(adapter)].networks;
    if (network < 0 || network >= int(networks.size())) {
        return false;
    }
    QStringList prefixes;
    GetNetworkNamePrefixes(type, prefixes);
    const QString &name = networks[std::size_t(network)].ssid;
    // This is a substring test, not a start-of-name test, so the prefix may sit anywhere in the
    // name.
    for (const QString &prefix : prefixes) {
        if (name.contains(prefix)) {
            return true;
        }
    }
    return false;
}

std::vector<SWlanChoice> WlanChoices(const Utility::TWlanIntfArray &adapters)
{
    std::vector<SWlanChoice> out;
    for (std::size_t a = 0; a < adapters.size(); ++a) {
        if (!adapters[a].usable) {
            continue;
        }
        for (std::size_t n = 0; n < adapters[a].networks.size(); ++n) {
            const Utility::TWlanNetInfo &net = adapters[a].networks[n];
            if (!net.belongsToType) {
                continue;
            }
            // Entries are deduplicated by name across adapters, so each entry keeps the adapter
            // and index of the first usable adapter that lists that name.
            const bool listed =
                std::any_of(out.begin(), out.end(), [&](const SWlanChoice &c) { return c.ssid == net.ssid; });
            if (!listed) {
                out.push_back({net.ssid + kLevelPattern.arg(net.signal), net.ssid, int(a), int(n)});
            }
        }
    }
    return out;
}

int CWlanJoin::MarkDeviceNetworks(Utility::TWlanIntfArray &adapters, NTypes type)
{
    int count = 0;
    for (std::size_t a = 0; a < adapters.size(); ++a) {
        Utility::TWlanIntfInfo &adapter = adapters[a];
        // Every adapter is made usable here, so after this call WlanChoices and the lookup in
        // JoinDeviceWlan skip none of them.
        adapter.usable = true;
        for (std::size_t n = 0; n < adapter.networks.size(); ++n) {
            Utility::TWlanNetInfo &net = adapter.networks[n];
            if (NetworkMatchesDeviceType(type, adapters, int(a), int(n))) {
                net.belongsToType = true;
                ++count;
            } else {
                // Any network outside the type also clears its adapter's connected flag, whatever
                // the adapter's other networks are.
                net.belongsToType = false;
                net.connected = false;
                adapter.connected = false;
            }
        }
    }
    return count;
}

bool CWlanJoin::CheckDuplicateSsid(const Utility::TWlanIntfArray &adapters, QString &name)
{
    // With no adapter, or with fewer than two networks on the first one, the check passes without
    // looking. Other adapters are never examined.
    if (adapters.empty() || adapters.front().networks.size() < 2) {
        return true;
    }
    for (const Utility::TWlanNetInfo &net : adapters.front().networks) {
        if (net.belongsToType && net.accessPoints > 1) {
            name = net.ssid;
            return false;
        }
    }
    return true;
}

QString CWlanJoin::MakeWlanPassPhrase(const QString &name)
{
    const CRegistry settings(SettingsKey);
    QString prefix;
    QString suffix;
    settings.ReadString(QStringLiteral("PassPhrasePrefix"), prefix);
    settings.ReadString(QStringLiteral("PassPhraseSuffix"), suffix);
    // An empty prefix and suffix with the name "NET1" give "NET10000". A result over 63 characters
    // is not cut here, and WlanConnectTemp then refuses it.
    QString phrase = prefix + name + suffix;
    if (phrase.size() < kMinPassPhrase) {
        phrase += QString(kMinPassPhrase - phrase.size(), u'0');
    }
    return phrase;
}

bool CWlanJoin::JoinDeviceWlan(NTypes type, const SHooks &hooks, Utility::TWlanNetInfo &joined)
{
    const auto busy = [&](bool on) {
        if (hooks.setBusy) {
            hooks.setBusy(on);
        }
    };
    // The busy indicator is switched off before every message box and before the select hook, and
    // it is on only while scanning, checking or connecting.
    busy(true);
    Utility::TWlanIntfArray adapters;
    Utility::WlanScanNetworks(adapters, -1); // a failed scan leaves no adapter
    // An empty array always gets here, since NeededAdapters is at least 1. Yes lets the join go
    // on, and an empty array then ends at the no-network message.
    if (int(adapters.size()) < NeededAdapters()) {
        busy(false);
        if (ShowMessageBox(LoadResString(IdsFewAdapters), {}, MB_YESNO | MB_ICONERROR) != IDYES) {
            return false;
        }
        busy(true);
    }
    if (MarkDeviceNetworks(adapters, type) == 0) {
        busy(false);
        ShowMessageBox(LoadResString(IdsNoNetwork), {}, MB_OK | MB_ICONERROR);
        return false;
    }
    QString duplicate;
    const bool unique = CheckDuplicateSsid(adapters, duplicate);
    busy(false);
    if (!unique) {
        ShowMessageBox(FormatTableText(LoadResString(IdsDuplicate), {duplicate}), {}, MB_OK | MB_ICONERROR);
        return false;
    }
    // Without a select hook, the join ends as if the user had cancelled.
    const std::optional<QString> chosen = hooks.selectNetwork ? hooks.selectNetwork(adapters) : std::nullopt;
    if (!chosen) {
        return false;
    }
    const Utility::TWlanNetInfo *network = nullptr;
    // The lookup is by name only, so the adapter used may differ from the one WlanChoices listed
    // for that name.
    for (const Utility::TWlanIntfInfo &adapter : adapters) {
        if (!adapter.usable) {
            continue;
        }
        for (const Utility::TWlanNetInfo &net : adapter.networks) {
            if (net.ssid == *chosen) {
                network = &net; // the last one seen wins
            }
        }
    }
    if (!network) {
        return false;
    }
    busy(true);
    const bool connected = Utility::WlanConnectTemp(*network, MakeWlanPassPhrase(network->ssid), 20000);
    busy(false);
    if (!connected) {
        ShowMessageBox(FormatTableText(LoadResString(IdsJoinFailed), {network->ssid}), {}, MB_OK | MB_ICONERROR);
        return false;
    }
    // The record is copied out because network points into the local adapters array, which goes
    // away on return.
    joined = *network;
    return true;
}

} // namespace Device

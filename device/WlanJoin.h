#pragma once

#include "device/DeviceTypes.h"
#include "device/WlanTypes.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace Device {

// True when the network's name contains one of the type's network-name
// prefixes (case-sensitive); a type without prefixes matches nothing.
bool NetworkMatchesDeviceType(NTypes type, const Utility::TWlanIntfArray &adapters, int adapter, int network);

// One entry of the network choice: a network of the type, listed once
// whatever the number of adapters that see it.
struct SWlanChoice
{
    QString text; // the name, a tab and the signal level
    QString ssid;
    int adapter = 0;
    int network = 0;
};
std::vector<SWlanChoice> WlanChoices(const Utility::TWlanIntfArray &adapters);

// Joining the access point of an instrument type, for the connection
// wizard's result page. Message boxes go through ShowMessageBox.
class CWlanJoin
{
public:
    struct SHooks
    {
        std::function<void(bool on)> setBusy;
        // Lets the user pick one of the marked networks; nothing for Cancel.
        std::function<std::optional<QString>(const Utility::TWlanIntfArray &adapters)> selectNetwork;
    };

    // Marks every adapter usable and the networks of the type; clears the
    // connected flags of the others. The number of networks of the type.
    static int MarkDeviceNetworks(Utility::TWlanIntfArray &adapters, NTypes type);
    // False, with the network's name, when the first adapter (listing two
    // networks or more) sees a network of the type through more than one
    // access point.
    static bool CheckDuplicateSsid(const Utility::TWlanIntfArray &adapters, QString &name);
    // The pass phrase of an instrument's access point: the stored prefix,
    // the name and the stored suffix, padded to 8 characters.
    static QString MakeWlanPassPhrase(const QString &name);
    // The settings key of the pass-phrase pieces ("PassPhrasePrefix",
    // "PassPhraseSuffix").
    static const QString SettingsKey;

    // Scans, checks, asks and joins. True with the joined network (its
    // adapter's id included) in `joined`.
    static bool JoinDeviceWlan(NTypes type, const SHooks &hooks, Utility::TWlanNetInfo &joined);
};

} // namespace Device

/*
 * Stands in for the WiFi backend: constructing it installs it through the backend slot, and code
 * under test then reads its scripted adapters and networks and writes into its call log. Adapter
 * ids come from GuidFromInterfaceName and are turned back with InterfaceNameFromGuid, so names
 * given to AddNetwork must match those given to AddAdapter.
 */
#pragma once

#include "device/WlanBackend.h"

#include <QStringList>

#include <map>

// A scripted WiFi service: adapters with the networks they see, joins that
// succeed unless told otherwise, and a record of every call that changes
// something. Installed for the object's lifetime.
class FakeWlan : public Utility::WlanBackend
{
public:
    FakeWlan() = default;
    // Copying is deleted because the slot holds this object's address.
    FakeWlan(const FakeWlan &) = delete;
    FakeWlan &operator=(const FakeWlan &) = delete;

    // An adapter named `name` (its id) and description; returns its id.
    Utility::TGuid AddAdapter(const QString &name, bool connected = false)
    {
        SInterface intf;
        intf.id = Utility::GuidFromInterfaceName(name);
        intf.description = name;
        intf.connected = connected;
        interfaces.push_back(intf);
        return intf.id;
    }
    void AddNetwork(const QString &adapter, const QByteArray &ssid, int quality = 80, std::uint32_t accessPoints = 1)
    {
        SNetwork net;
        net.ssid = ssid;
        net.quality = quality;
        net.accessPoints = accessPoints;
        net.connectable = true;
        // Keyed by adapter name; an adapter never named here lists no networks.
        networks[adapter].push_back(net);
    }

    bool OpenClient() override
    {
        calls << QStringLiteral("open");
        return canOpen;
    }
    void CloseClient() override { calls << QStringLiteral("close"); }
    bool EnumInterfaces(std::vector<SInterface> &out) override
    {
        out = interfaces;
        return true;
    }
    bool Scan(const Utility::TGuid &id, int waitMs) override
    {
        // Only calls that act on the service are logged; EnumInterfaces and ListNetworks leave no
        // entry.
        calls << QStringLiteral("scan %1 %2").arg(Utility::InterfaceNameFromGuid(id)).arg(waitMs);
        return scanWorks;
    }
    bool ListNetworks(const Utility::TGuid &id, std::vector<SNetwork> &out) override
    {
        // operator[] inserts an empty list for an unknown adapter, so listing never fails.
        out = networks[Utility::InterfaceNameFromGuid(id)];
        return true;
    }
    bool Connect(const Utility::TGuid &id, const QByteArray &ssid, const QString &passPhrase, const QString &profileXml,
                 int waitMs) override
    {
        // The SSID is logged as hex so bytes that are not printable, such as a NUL, stay visible.
        calls << QStringLiteral("connect %1 %2 %3")
                     .arg(Utility::InterfaceNameFromGuid(id), QString::fromLatin1(ssid.toHex()))
                     .arg(waitMs);
        lastPassPhrase = passPhrase;
        lastProfile = profileXml;
        return joinWorks;
    }
    bool Disconnect(const Utility::TGuid &id) override
    {
        calls << QStringLiteral("disconnect ") + Utility::InterfaceNameFromGuid(id);
        return true;
    }

    std::vector<SInterface> interfaces;
    std::map<QString, std::vector<SNetwork>> networks;
    bool canOpen = true;
    bool scanWorks = true;
    bool joinWorks = true;
    QStringList calls;
    QString lastPassPhrase;
    QString lastProfile;

private:
    // Set up with the object itself, so the override is in place from construction on and ends
    // with this Scoped member.
    HookSlot<WlanBackend *>::Scoped m_installed = Utility::WlanBackendSlot().Override(this);
};

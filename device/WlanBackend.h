#pragma once

#include "device/WlanTypes.h"
#include "platform/HookSlot.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace Utility {

// The system's WiFi service as the WLAN functions need it. The application
// installs one (NetworkManager); without one no client can be opened.
class WlanBackend
{
public:
    struct SInterface
    {
        TGuid id{};
        QString description;
        bool connected = false;
    };
    struct SNetwork
    {
        QByteArray ssid; // the raw 802.11 SSID
        std::uint32_t accessPoints = 0;
        bool connectable = false;
        int quality = 0; // 0..100
        bool connected = false;
        bool hasProfile = false;
    };

    virtual ~WlanBackend() = default;

    virtual bool OpenClient() = 0;
    virtual void CloseClient() = 0;
    virtual bool EnumInterfaces(std::vector<SInterface> &out) = 0;
    // Starts a scan of the interface and waits up to waitMs for it to end;
    // false when it could not be started or did not end in time.
    virtual bool Scan(const TGuid &id, int waitMs) = 0;
    virtual bool ListNetworks(const TGuid &id, std::vector<SNetwork> &out) = 0;
    // Joins the network with a connection that is not kept on disk, waiting
    // up to waitMs for it to come up. The profile document describes the
    // same connection for services that take one.
    virtual bool Connect(const TGuid &id, const QByteArray &ssid, const QString &passPhrase, const QString &profileXml,
                         int waitMs) = 0;
    virtual bool Disconnect(const TGuid &id) = 0;
};

// Installs the backend (null: none). The caller keeps ownership. A client
// the previous backend held open counts as closed.
void SetWlanBackend(WlanBackend *backend);
WlanBackend *GetWlanBackend();
HookSlot<WlanBackend *> &WlanBackendSlot();

} // namespace Utility

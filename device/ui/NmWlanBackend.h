#pragma once

#include "device/WlanBackend.h"

// The WiFi service of a Linux desktop: NetworkManager on the system bus.
// Joins are volatile connections, never written to disk. Waits run in a
// local event loop, so the windows keep repainting.
class CNmWlanBackend final : public Utility::WlanBackend
{
public:
    bool OpenClient() override;
    void CloseClient() override {}
    bool EnumInterfaces(std::vector<SInterface> &out) override;
    bool Scan(const Utility::TGuid &id, int waitMs) override;
    bool ListNetworks(const Utility::TGuid &id, std::vector<SNetwork> &out) override;
    bool Connect(const Utility::TGuid &id, const QByteArray &ssid, const QString &passPhrase, const QString &profileXml,
                 int waitMs) override;
    bool Disconnect(const Utility::TGuid &id) override;
};

// Installs the NetworkManager backend unless a backend is installed.
void EnsureWlanBackend();

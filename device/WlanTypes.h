#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace Utility {

// An adapter's 16-byte interface id. Here it holds the interface name (at
// most 15 bytes), padded with zero bytes.
using TGuid = std::array<std::uint8_t, 16>;

void CopyGuid(TGuid &to, const TGuid &from);
void ClearGuid(TGuid &guid);
bool IsGuidNull(const TGuid &guid);
// The id of an interface name; longer names are cut to 15 bytes.
TGuid GuidFromInterfaceName(const QString &name);
QString InterfaceNameFromGuid(const TGuid &guid);

// One visible network as one adapter sees it.
struct TWlanNetInfo
{
    QString adapterDescription;
    // One character per byte of the 802.11 SSID (0..255).
    QString ssid;
    TGuid interfaceId{};
    std::int8_t signal = -100; // dBm
    std::uint32_t accessPoints = 0;
    bool connectable = false;
    bool connected = false;
    std::uint8_t reserved = 0;
    bool belongsToType = false;
    bool hasProfile = false;
};

// One WiFi adapter and the networks it sees, in the order listed.
struct TWlanIntfInfo
{
    QString description;
    TGuid interfaceId{};
    bool usable = false;
    bool connected = false;
    std::vector<TWlanNetInfo> networks;
};

using TWlanIntfArray = std::vector<TWlanIntfInfo>;

} // namespace Utility

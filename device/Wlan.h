#pragma once

#include "device/WlanTypes.h"

#include <QByteArray>
#include <QString>

namespace Utility {

// Appends one record per WiFi adapter with the networks it sees after a
// scan; a negative wait means 10000 ms per adapter. False, with the array
// untouched, when no client can be opened or the adapters cannot be listed;
// false with the array emptied when a scan fails.
bool WlanScanNetworks(TWlanIntfArray &adapters, int waitMs = -1);

// Joins the record's adapter to the record's network with the pass phrase,
// on a connection kept only while it lasts; waits up to 20000 ms whatever
// `waitMs` says. A pass phrase WPA2 cannot take (8 to 63 printable ASCII
// characters) fails at once.
bool WlanConnectTemp(const TWlanNetInfo &network, const QString &passPhrase, int waitMs = -1);

// Disconnects the record's adapter.
bool WlanDisconnectIntf(const TWlanNetInfo &network);

// The WLAN profile document of a WPA2-PSK connection to the network.
QString BuildWlanProfileXml(const QString &ssid, const QString &passPhrase);

// The SSID bytes of a network name: the low byte of each character, at most
// 32.
QByteArray SsidBytes(const QString &ssid);

// dBm from a signal quality of 0 to 100.
std::int8_t SignalFromQuality(int quality);

bool IsValidPassPhrase(const QString &passPhrase);

} // namespace Utility

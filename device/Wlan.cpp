/*
 * Wraps a replaceable WlanBackend, held in WlanBackendSlot, for scanning networks, a WPA2
 * connection and disconnecting. OpenClient opens the backend's client once and reuses it while
 * g_clientOpen is set. A failed scan or connect, or a successful disconnect, closes the client and
 * clears the flag. Helpers convert SSIDs between text and bytes, map link quality to a signal
 * level, check passphrases, build the profile XML and pack interface names into a TGuid.
 */
#include "device/Wlan.h"

#include "device/WlanBackend.h"

#include <QStringList>

#include <atomic>

namespace Utility {

namespace {

constexpr int kDefaultScanWaitMs = 10000;
constexpr int kConnectWaitMs = 20000;
constexpr qsizetype kMaxSsidBytes = 32;

// Whether the process holds an open client: it stays open after a scan and
// a connection, and is closed after a failure or a disconnection.
std::atomic<bool> g_clientOpen{false};

WlanBackend *OpenClient()
{
    WlanBackend *backend = WlanBackendSlot().Get();
    if (!backend) {
        return nullptr;
    }
    // The client is opened only when none is open; the flag ends up true both when it was just
    // opened and when it already was.
    if (!g_clientOpen && !backend->OpenClient()) {
        return nullptr;
    }
    g_clientOpen = true;
    return backend;
}

void CloseClient(WlanBackend &backend)
{
    backend.CloseClient();
    g_clientOpen = false;
}

QString XmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        default: out += c; break;
        }
    }
    return out;
}

QString SsidText(const QByteArray &ssid)
{
    // One character per byte, cut at a zero byte.
    const qsizetype end = ssid.indexOf('\0');
    // fromLatin1 maps each byte to one character, so byte values survive as code points 0..255.
    return QString::fromLatin1(end < 0 ? ssid : ssid.left(end));
}

} // namespace

HookSlot<WlanBackend *> &WlanBackendSlot()
{
    static HookSlot<WlanBackend *> slot(nullptr, [] { g_clientOpen = false; });
    return slot;
}

void SetWlanBackend(WlanBackend *backend)
{
    WlanBackendSlot().Set(backend);
}

WlanBackend *GetWlanBackend()
{
    return WlanBackendSlot().Get();
}

std::int8_t SignalFromQuality(int quality)
{
    // Quality is clamped to 0..100 and mapped linearly; for example, 60 gives 60/2 - 100 = -70, at
    // most 0 gives -100 and at least 100 gives -50.
    if (quality <= 0) {
        return -100;
    }
    if (quality >= 100) {
        return -50;
    }
    return std::int8_t(quality / 2 - 100);
}

QByteArray SsidBytes(const QString &ssid)
{
    QByteArray out;
    for (const QChar c : ssid) {
        // At most 32 bytes are kept; each character contributes only its low 8 bits.
        if (out.size() == kMaxSsidBytes) {
            break;
        }
        out.append(char(c.unicode() & 0xFF));
    }
    return out;
}

bool IsValidPassPhrase(const QString &passPhrase)
{
    // Accepted: 8 to 63 characters, each printable ASCII from space to tilde.
    if (passPhrase.size() < 8 || passPhrase.size() > 63) {
        return false;
    }
    for (const QChar c : passPhrase) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) {
            return false;
        }
    }
    return true;
}

QString BuildWlanProfileXml(const QString &ssid, const QString &passPhrase)
{
    QString hex;
    for (const QChar c : ssid) {
        // Each character becomes two upper-case hex digits of its low byte; for example, 'A' gives
        // "41".
        hex += QStringLiteral("%1").arg(c.unicode() & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    }
    // The escaped name element is used twice, at the top of the profile and inside SSID.
    const QString name = QLatin1String("<name>") + XmlEscaped(ssid) + QLatin1String("</name>");
    const QStringList lines{
        QStringLiteral("<?xml version=\"1.0\"?>"),
        QStringLiteral("<WLANProfile xmlns=\"http://www.microsoft.com/networking/WLAN/profile/v1\">"),
        name,
        QStringLiteral("<SSIDConfig>"),
        QStringLiteral("<SSID>"),
        QLatin1String("<hex>") + hex + QLatin1String("</hex>"),
        name,
        QStringLiteral("</SSID>"),
        QStringLiteral("</SSIDConfig>"),
        QStringLiteral("<connectionType>ESS</connectionType>"),
        QStringLiteral("<connectionMode>auto</connectionMode>"),
        QStringLiteral("<autoSwitch>false</autoSwitch>"),
        QStringLiteral("<MSM>"),
        QStringLiteral("<security>"),
        QStringLiteral("<authEncryption>"),
        QStringLiteral("<authentication>WPA2PSK</authentication>"),
        QStringLiteral("<encryption>AES</encryption>"),
        QStringLiteral("<useOneX>false</useOneX>"),
        QStringLiteral("</authEncryption>"),
        QStringLiteral("<sharedKey>"),
        QStringLiteral("<keyType>passPhrase</keyType>"),
        QStringLiteral("<protected>false</protected>"),
        QLatin1String("<keyMaterial>") + XmlEscaped(passPhrase) + QLatin1String("</keyMaterial>"),
        QStringLiteral("</sharedKey>"),
        QStringLiteral("</security>"),
        QStringLiteral("</MSM>"),
        QStringLiteral("</WLANProfile>"),
    };
    // Lines are joined with LF, and one LF ends the text.
    return lines.join(u'\n') + u'\n';
}

bool WlanScanNetworks(TWlanIntfArray &adapters, int waitMs)
{
    WlanBackend *backend = OpenClient();
    if (!backend) {
        return false;
    }
    std::vector<WlanBackend::SInterface> interfaces;
    if (!backend->EnumInterfaces(interfaces)) {
        return false;
    }
    // A negative wait selects the 10 s default; zero is passed through as is.
    const int wait = waitMs < 0 ? kDefaultScanWaitMs : waitMs;
    for (const WlanBackend::SInterface &intf : interfaces) {
        std::vector<WlanBackend::SNetwork> networks;
        // A failure on any interface discards what earlier interfaces produced and closes the
        // client.
        if (!backend->Scan(intf.id, wait) || !backend->ListNetworks(intf.id, networks)) {
            CloseClient(*backend);
            adapters.clear();
            return false;
        }
        TWlanIntfInfo adapter;
        adapter.description = intf.description;
        adapter.interfaceId = intf.id;
        for (const WlanBackend::SNetwork &seen : networks) {
            TWlanNetInfo net;
            net.adapterDescription = intf.description;
            net.ssid = SsidText(seen.ssid);
            net.interfaceId = intf.id;
            net.signal = SignalFromQuality(seen.quality);
            net.accessPoints = seen.accessPoints;
            net.connectable = seen.connectable;
            net.connected = seen.connected;
            net.hasProfile = seen.hasProfile;
            adapter.networks.push_back(net);
            // Set only inside the network loop, so an adapter with no networks keeps the default
            // value of connected.
            adapter.connected = intf.connected;
        }
        adapters.push_back(std::move(adapter));
    }
    return true;
}

// The unnamed timeout is ignored; the connect always waits kConnectWaitMs.
bool WlanConnectTemp(const TWlanNetInfo &network, const QString &passPhrase, int)
{
    if (!IsValidPassPhrase(passPhrase)) {
        return false;
    }
    WlanBackend *backend = OpenClient();
    if (!backend) {
        return false;
    }
    const QString profile = BuildWlanProfileXml(network.ssid, passPhrase);
    // Only a failed connect closes the client; a successful one leaves it open for later calls.
    if (!backend->Connect(network.interfaceId, SsidBytes(network.ssid), passPhrase, profile, kConnectWaitMs)) {
        CloseClient(*backend);
        return false;
    }
    return true;
}

bool WlanDisconnectIntf(const TWlanNetInfo &network)
{
    WlanBackend *backend = OpenClient();
    // A failed disconnect leaves the client open.
    if (!backend || !backend->Disconnect(network.interfaceId)) {
        return false;
    }
    CloseClient(*backend);
    return true;
}

void CopyGuid(TGuid &to, const TGuid &from)
{
    to = from;
}

void ClearGuid(TGuid &guid)
{
    guid.fill(0);
}

bool IsGuidNull(const TGuid &guid)
{
    for (const std::uint8_t byte : guid) {
        if (byte != 0) {
            return false;
        }
    }
    return true;
}

TGuid GuidFromInterfaceName(const QString &name)
{
    TGuid guid{};
    // At most the first 15 UTF-8 bytes are copied into a zeroed guid.
    const QByteArray bytes = name.toUtf8().left(15);
    std::copy(bytes.begin(), bytes.end(), guid.begin());
    return guid;
}

QString InterfaceNameFromGuid(const TGuid &guid)
{
    const auto *chars = reinterpret_cast<const char *>(guid.data());
    // qstrnlen stops at the first zero byte or at the guid's size, whichever comes first.
    return QString::fromUtf8(chars, qsizetype(qstrnlen(chars, guid.size())));
}

} // namespace Utility

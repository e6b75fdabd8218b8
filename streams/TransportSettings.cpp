/*
 * Reads and writes the transports' entries, each a key "Transports/<name>" in the program's INI
 * settings file. Every accessor opens a fresh QSettings through OpenTransportSettings, and a
 * missing or malformed entry falls back to a default. USB id lists are stored as text through
 * ParseUsbIds and FormatUsbIds, each of which reads the other's output.
 */
#include "streams/TransportSettings.h"

#include "platform/Registry.h"

#include <QSettings>

namespace StreamIO {

namespace {

QString Key(const char *name)
{
    return QStringLiteral("Transports/") + QLatin1String(name);
}

} // namespace

QSettings OpenTransportSettings()
{
    // The same file as the program's other settings, found afresh each time
    // so that a changed XDG_CONFIG_HOME is honoured. These values are plain
    // INI entries of their own groups; no CRegistry value shares them.
    const auto location = CRegistry::LocationOf(QStringLiteral("Software\\Zevrak\\Kardometer Vada"));
    // QSettings cannot be copied, so returning the temporary relies on C++17's guaranteed copy
    // elision. Each setter's temporary writes its change back when it is destroyed at the end of
    // its statement.
    return QSettings(location ? location->file : QString(), QSettings::IniFormat);
}

int ConnectTimeoutMs()
{
    bool ok = false;
    const int ms = OpenTransportSettings().value(Key("ConnectTimeout"), 5000).toInt(&ok);
    // Non-numeric or negative values fall back to 5000: "abc" and "-1" both give 5000, while "0"
    // is kept.
    return ok && ms >= 0 ? ms : 5000;
}

void SetConnectTimeoutMs(int ms)
{
    OpenTransportSettings().setValue(Key("ConnectTimeout"), ms);
}

QString ServerBindAddress()
{
    return OpenTransportSettings().value(Key("ServerBindAddress")).toString();
}

void SetServerBindAddress(const QString &address)
{
    OpenTransportSettings().setValue(Key("ServerBindAddress"), address);
}

HookSlot<std::function<bool()>> &ConnectAbortSlot()
{
    // The slot starts with a hook that always returns false, so IsConnectAborted gives false until
    // a hook is set.
    static HookSlot<std::function<bool()>> slot([] { return false; });
    return slot;
}

void SetConnectAbortHook(std::function<bool()> hook)
{
    ConnectAbortSlot().Set(std::move(hook));
}

bool IsConnectAborted()
{
    return ConnectAbortSlot().Call();
}

std::vector<TUsbId> ParseUsbIds(const QString &text)
{
    std::vector<TUsbId> ids;
    for (const QString &item : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList parts = item.trimmed().split(QLatin1Char(':'));
        // Each item needs exactly four characters on both sides of a single ':'. So " 1a2b:00ff"
        // passes after trimming, while "1a2b:ff" and "1a2b:00ff:01" are skipped. Four hex digits
        // always fit the 16-bit casts below.
        if (parts.size() != 2 || parts[0].size() != 4 || parts[1].size() != 4) {
            continue;
        }
        bool okVendor = false;
        bool okProduct = false;
        const unsigned vendor = parts[0].toUInt(&okVendor, 16);
        const unsigned product = parts[1].toUInt(&okProduct, 16);
        if (okVendor && okProduct) {
            // Duplicates are kept, and the order is kept as written.
            ids.push_back({static_cast<std::uint16_t>(vendor), static_cast<std::uint16_t>(product)});
        }
    }
    return ids;
}

QString FormatUsbIds(const std::vector<TUsbId> &ids)
{
    QStringList items;
    for (const TUsbId &id : ids) {
        items
            << QStringLiteral("%1:%2").arg(id.vendor, 4, 16, QLatin1Char('0')).arg(id.product, 4, 16, QLatin1Char('0'));
    }
    return items.join(QLatin1Char(','));
}

std::vector<TUsbId> WinUsbDeviceIds()
{
    // A missing key reads as an empty string and so gives an empty list.
    return ParseUsbIds(OpenTransportSettings().value(Key("WinUsbDevices")).toString());
}

void SetWinUsbDeviceIds(const std::vector<TUsbId> &ids)
{
    OpenTransportSettings().setValue(Key("WinUsbDevices"), FormatUsbIds(ids));
}

std::vector<TUsbId> BulkUsbDeviceIds()
{
    return ParseUsbIds(OpenTransportSettings().value(Key("BulkUsbDevices")).toString());
}

void SetBulkUsbDeviceIds(const std::vector<TUsbId> &ids)
{
    OpenTransportSettings().setValue(Key("BulkUsbDevices"), FormatUsbIds(ids));
}

std::uint16_t HidProbeVendorId()
{
    bool ok = false;
    const unsigned vendor = OpenTransportSettings().value(Key("HidProbeVendor")).toString().toUInt(&ok, 16);
    // A missing, non-hex or too large entry gives 0, the same as no vendor. The setter writes four
    // padded digits, so 0 is stored as "0000" and reads back as 0.
    return ok && vendor <= 0xFFFF ? static_cast<std::uint16_t>(vendor) : 0;
}

void SetHidProbeVendorId(std::uint16_t vendor)
{
    OpenTransportSettings().setValue(Key("HidProbeVendor"), QStringLiteral("%1").arg(vendor, 4, 16, QLatin1Char('0')));
}

} // namespace StreamIO

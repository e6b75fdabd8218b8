/*
 * Implements the WiFi backend over NetworkManager's D-Bus API on the system bus. Each operation
 * starts from DevicePath, which finds the WiFi device whose interface name matches the id. It then
 * reads properties or calls methods through short-lived QDBusInterface objects, and no state is
 * kept between calls. Scan and Connect start an operation and then poll a property with
 * WaitWithEvents until it changes or the time runs out. ListNetworks merges access points into one
 * entry per SSID, and EnsureWlanBackend installs one static instance unless a backend is already
 * set.
 */
#include "device/ui/NmWlanBackend.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMap>
#include <QTimer>

#include <functional>
#include <map>

using NmSettings = QMap<QString, QVariantMap>;
// Lets the nested settings map travel inside a QVariant; Connect also registers it with Qt D-Bus
// before its first call.
Q_DECLARE_METATYPE(NmSettings)

namespace {

const QString kService = QStringLiteral("org.freedesktop.NetworkManager");
const QString kPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString kDevice = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString kWireless = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString kAccessPoint = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString kActive = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");
// These are NetworkManager's enum values: WiFi device type, activated device state, and the active
// connection's activated and deactivated states.
constexpr uint kTypeWifi = 2;
constexpr uint kDeviceActivated = 100;
constexpr uint kActiveActivated = 2;
constexpr uint kActiveDeactivated = 4;

QVariant Property(const QString &path, const QString &interface, const QString &name)
{
    // A new proxy is made for each read; an invalid object yields a null QVariant, which callers
    // convert to 0 or empty.
    QDBusInterface object(kService, path, interface, QDBusConnection::systemBus());
    return object.isValid() ? object.property(name.toLatin1().constData()) : QVariant();
}

// Runs the event loop until the condition holds or the time is up.
bool WaitWithEvents(const std::function<bool()> &done, int ms)
{
    // For example, 5000 ms allows about fifty 100 ms slices; done is checked before each slice, so
    // a condition that already holds returns at once.
    const QDeadlineTimer deadline(ms);
    QEventLoop loop;
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Each pass runs the local loop for 100 ms so pending events such as repaints are handled,
        // then checks the condition again.
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QList<QDBusObjectPath> Devices()
{
    QDBusInterface manager(kService, kPath, kService, QDBusConnection::systemBus());
    const QDBusReply<QList<QDBusObjectPath>> reply = manager.call(QStringLiteral("GetDevices"));
    // A failed call gives an empty list, so callers see no devices.
    return reply.isValid() ? reply.value() : QList<QDBusObjectPath>();
}

// The WiFi device path of an interface id, empty when there is none.
QString DevicePath(const Utility::TGuid &id)
{
    // The first device that is both WiFi and has the matching interface name wins.
    const QString name = Utility::InterfaceNameFromGuid(id);
    for (const QDBusObjectPath &device : Devices()) {
        if (Property(device.path(), kDevice, QStringLiteral("DeviceType")).toUInt() == kTypeWifi &&
            Property(device.path(), kDevice, QStringLiteral("Interface")).toString() == name) {
            return device.path();
        }
    }
    return {};
}

} // namespace

bool CNmWlanBackend::OpenClient()
{
    QDBusInterface manager(kService, kPath, kService, QDBusConnection::systemBus());
    // This only checks that NetworkManager answers; nothing is kept open, which is why CloseClient
    // has nothing to do.
    return manager.isValid();
}

bool CNmWlanBackend::EnumInterfaces(std::vector<SInterface> &out)
{
    out.clear();
    for (const QDBusObjectPath &device : Devices()) {
        if (Property(device.path(), kDevice, QStringLiteral("DeviceType")).toUInt() != kTypeWifi) {
            continue;
        }
        SInterface intf;
        const QString name = Property(device.path(), kDevice, QStringLiteral("Interface")).toString();
        intf.id = Utility::GuidFromInterfaceName(name);
        intf.description = name;
        // Only the activated state counts as connected; the states on the way there count as not
        // connected.
        intf.connected = Property(device.path(), kDevice, QStringLiteral("State")).toUInt() == kDeviceActivated;
        out.push_back(intf);
    }
    // Returns true even when the device list could not be read; out is then empty.
    return true;
}

bool CNmWlanBackend::Scan(const Utility::TGuid &id, int waitMs)
{
    const QString path = DevicePath(id);
    if (path.isEmpty()) {
        return false;
    }
    // LastScan is read before the request; the wait below ends when NetworkManager updates it
    // after the new scan.
    const qlonglong before = Property(path, kWireless, QStringLiteral("LastScan")).toLongLong();
    QDBusInterface wireless(kService, path, kWireless, QDBusConnection::systemBus());
    const QDBusMessage reply = wireless.call(QStringLiteral("RequestScan"), QVariantMap());
    // A refused scan request fails at once, without waiting.
    if (reply.type() == QDBusMessage::ErrorMessage) {
        return false;
    }
    return WaitWithEvents([&] { return Property(path, kWireless, QStringLiteral("LastScan")).toLongLong() != before; },
                          waitMs);
}

bool CNmWlanBackend::ListNetworks(const Utility::TGuid &id, std::vector<SNetwork> &out)
{
    out.clear();
    const QString path = DevicePath(id);
    if (path.isEmpty()) {
        return false;
    }
    QDBusInterface wireless(kService, path, kWireless, QDBusConnection::systemBus());
    const QDBusReply<QList<QDBusObjectPath>> points = wireless.call(QStringLiteral("GetAllAccessPoints"));
    if (!points.isValid()) {
        return false;
    }
    // NetworkManager gives "/" when no access point is in use, which matches no access point's
    // path below.
    const QString active =
        Property(path, kWireless, QStringLiteral("ActiveAccessPoint")).value<QDBusObjectPath>().path();
    // Maps each SSID to its index in out, so access points of one network merge into a single
    // entry, kept in first-seen order.
    std::map<QByteArray, std::size_t> bySsid;
    for (const QDBusObjectPath &point : points.value()) {
        const QByteArray ssid = Property(point.path(), kAccessPoint, QStringLiteral("Ssid")).toByteArray();
        const int strength = Property(point.path(), kAccessPoint, QStringLiteral("Strength")).toInt();
        auto found = bySsid.find(ssid);
        if (found == bySsid.end()) {
            found = bySsid.emplace(ssid, out.size()).first;
            SNetwork net;
            net.ssid = ssid;
            // Every listed network is marked connectable; its security is not examined here.
            net.connectable = true;
            out.push_back(net);
        }
        // For example, two points with SSID X at strengths 40 and 70, the second active, give one
        // entry counted twice in accessPoints, with quality raised to 70 and connected true.
        SNetwork &net = out[found->second];
        ++net.accessPoints;
        net.quality = std::max(net.quality, strength);
        net.connected = net.connected || point.path() == active;
    }
    return true;
}

bool CNmWlanBackend::Connect(const Utility::TGuid &id, const QByteArray &ssid, const QString &passPhrase,
                             const QString &, int waitMs)
{
    // As a function-local static, the D-Bus type registration runs once, on the first Connect.
    static const QMetaType registered = qDBusRegisterMetaType<NmSettings>();
    Q_UNUSED(registered);
    const QString path = DevicePath(id);
    if (path.isEmpty()) {
        return false;
    }
    NmSettings settings;
    // The connection is named after the SSID and does not auto-connect, so NetworkManager does not
    // rejoin it on its own.
    settings[QStringLiteral("connection")] = {{QStringLiteral("type"), QStringLiteral("802-11-wireless")},
                                              {QStringLiteral("id"), QString::fromLatin1(ssid)},
                                              {QStringLiteral("autoconnect"), false}};
    settings[QStringLiteral("802-11-wireless")] = {{QStringLiteral("ssid"), ssid},
                                                   {QStringLiteral("mode"), QStringLiteral("infrastructure")}};
    settings[QStringLiteral("802-11-wireless-security")] = {{QStringLiteral("key-mgmt"), QStringLiteral("wpa-psk")},
                                                            {QStringLiteral("psk"), passPhrase}};
    settings[QStringLiteral("ipv4")] = {{QStringLiteral("method"), QStringLiteral("auto")}};
    settings[QStringLiteral("ipv6")] = {{QStringLiteral("method"), QStringLiteral("auto")}};
    // volatile keeps the connection in memory only; NetworkManager removes it once it is
    // deactivated.
    const QVariantMap options{{QStringLiteral("persist"), QStringLiteral("volatile")}};
    QDBusInterface manager(kService, kPath, kService, QDBusConnection::systemBus());
    // The arguments are the settings, the device, "/" so NetworkManager picks the access point
    // itself, and the options.
    const QDBusMessage reply = manager.call(QStringLiteral("AddAndActivateConnection2"), QVariant::fromValue(settings),
                                            QVariant::fromValue(QDBusObjectPath(path)),
                                            QVariant::fromValue(QDBusObjectPath(QStringLiteral("/"))), options);
    // The reply carries the new connection's path and then the active connection's path; the
    // second one is polled below.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2) {
        return false;
    }
    const QString activePath = reply.arguments().at(1).value<QDBusObjectPath>().path();
    uint state = 0;
    const bool ended = WaitWithEvents(
        [&] {
            state = Property(activePath, kActive, QStringLiteral("State")).toUInt();
            // The wait stops on activated or deactivated; intermediate states keep it going.
            return state == kActiveActivated || state == kActiveDeactivated;
        },
        waitMs);
    // A timeout counts as failure, whatever state the connection reaches later.
    return ended && state == kActiveActivated;
}

bool CNmWlanBackend::Disconnect(const Utility::TGuid &id)
{
    const QString path = DevicePath(id);
    if (path.isEmpty()) {
        return false;
    }
    QDBusInterface device(kService, path, kDevice, QDBusConnection::systemBus());
    // Any non-error reply counts as success.
    return device.call(QStringLiteral("Disconnect")).type() == QDBusMessage::ReplyMessage;
}

void EnsureWlanBackend()
{
    // The instance lasts for the whole program, so the pointer handed to SetWlanBackend stays
    // valid.
    static CNmWlanBackend backend;
    // A backend set earlier is left in place, so repeated calls change nothing.
    if (!Utility::GetWlanBackend()) {
        Utility::SetWlanBackend(&backend);
    }
}

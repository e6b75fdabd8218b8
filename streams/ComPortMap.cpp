/*
 * Translates between the program's serial port numbers and device paths, using the settings group
 * as the stored map. It builds the list of ports present by scanning the device and sysfs trees.
 * Numbers run from 1 to 256. An adapter gets a number from 33 up the first time it is seen, and
 * that number is written back so that later runs agree.
 */
#include "streams/ComPortMap.h"

#include "streams/TransportSettings.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <map>

namespace StreamIO {

namespace {

constexpr unsigned kMaxPort = 256;
constexpr unsigned kFirstAdapterPort = 33;

QString KeyOf(unsigned port)
{
    return QStringLiteral("SerialPorts/COM%1").arg(port);
}

std::map<unsigned, QString> MappedPorts()
{
    std::map<unsigned, QString> mapped;
    QSettings settings = OpenTransportSettings();
    settings.beginGroup(QStringLiteral("SerialPorts"));
    for (const QString &key : settings.childKeys()) {
        if (!key.startsWith(QStringLiteral("COM"))) {
            continue;
        }
        bool ok = false;
        // "COM12" gives 12; keys with trailing text, numbers outside 1 to 256 and empty paths are
        // skipped.
        const unsigned port = key.mid(3).toUInt(&ok);
        const QString path = settings.value(key).toString();
        if (ok && port >= 1 && port <= kMaxPort && !path.isEmpty()) {
            mapped[port] = path;
        }
    }
    return mapped;
}

// A legacy node whose sysfs "type" is 0 (PORT_UNKNOWN) has no UART behind it.
bool HasUart(const QString &sysRoot, const QString &node)
{
    QFile type(sysRoot + QStringLiteral("/class/tty/") + node + QStringLiteral("/type"));
    if (!type.open(QIODevice::ReadOnly)) {
        // Without a readable type file, the node is taken to have a UART.
        return true;
    }
    return type.readAll().trimmed() != "0";
}

} // namespace

QString ComPortDevicePath(unsigned port)
{
    const QString mapped = OpenTransportSettings().value(KeyOf(port)).toString();
    if (!mapped.isEmpty()) {
        return mapped;
    }
    // Port 3 gives /dev/ttyS2; port 0 has no n - 1 and falls to ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(port == 0 ? 0 : port - 1);
}

void SetComPortDevicePath(unsigned port, const QString &path)
{
    QSettings settings = OpenTransportSettings();
    if (path.isEmpty()) {
        settings.remove(KeyOf(port));
    } else {
        settings.setValue(KeyOf(port), path);
    }
}

std::vector<TComPortEntry> ListComPorts(const QString &devRoot, const QString &sysRoot)
{
    std::map<unsigned, QString> mapped = MappedPorts();
    // A reverse lookup in which 0 means unmapped, as no mapped number is below 1. If one path sits
    // under two numbers, the lowest wins.
    auto numberOf = [&mapped](const QString &path) -> unsigned {
        for (const auto &[port, p] : mapped) {
            if (p == path) {
                return port;
            }
        }
        return 0;
    };

    std::vector<TComPortEntry> ports;
    const QDir dev(devRoot);
    // QDir::System is needed for device nodes, which QDir::Files alone does not list.
    const QStringList legacy = dev.entryList({QStringLiteral("ttyS*")}, QDir::System | QDir::Files);
    for (const QString &node : legacy) {
        bool ok = false;
        const unsigned index = node.mid(4).toUInt(&ok);
        if (!ok || !HasUart(sysRoot, node)) {
            continue;
        }
        const QString path = dev.filePath(node);
        unsigned port = numberOf(path);
        // ttyS4 takes 5 by default, unless 5 is mapped to another path; in that case the node is
        // left out.
        if (port == 0 && index + 1 <= kMaxPort && !mapped.count(index + 1)) {
            port = index + 1;
        }
        if (port != 0) {
            ports.push_back({port, path});
        }
    }

    // Legacy ports are collected first so that the adapter numbering below sees their numbers as
    // taken. Name order makes first-time numbers repeatable.
    const QStringList adapters =
        dev.entryList({QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")}, QDir::System | QDir::Files, QDir::Name);
    for (const QString &node : adapters) {
        const QString path = dev.filePath(node);
        unsigned port = numberOf(path);
        if (port == 0) {
            for (unsigned n = kFirstAdapterPort; n <= kMaxPort; ++n) {
                const bool taken = mapped.count(n) || std::any_of(ports.begin(), ports.end(),
                                                                  [n](const TComPortEntry &e) { return e.port == n; });
                if (!taken) {
                    port = n;
                    break;
                }
            }
            if (port == 0) {
                continue; // every number is in use
            }
            SetComPortDevicePath(port, path);
            // Recorded at once so that the next new adapter in this loop does not get the same
            // number.
            mapped[port] = path;
        }
        ports.push_back({port, path});
    }
    std::sort(ports.begin(), ports.end(),
              [](const TComPortEntry &a, const TComPortEntry &b) { return a.port < b.port; });
    return ports;
}

} // namespace StreamIO

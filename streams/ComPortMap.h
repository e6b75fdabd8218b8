#pragma once

#include <QString>

#include <vector>

namespace StreamIO {

// Serial ports are known to the program by number ("COM3:", the wizard's
// port setting); on this system a number stands for a device path. The map
// lives in the settings (group "SerialPorts", key "COM<n>"); a number without
// an entry is the legacy port /dev/ttyS<n-1>. The path is internal: a serial
// stream is always named after its number.

QString ComPortDevicePath(unsigned port);
// Maps port to path; an empty path removes the entry.
void SetComPortDevicePath(unsigned port, const QString &path);

struct TComPortEntry
{
    unsigned port = 0;
    QString devicePath;
    bool operator==(const TComPortEntry &) const = default;
};

// The ports present, by number: legacy ports that have a UART behind them
// (their default numbers, or a mapped number), and USB serial adapters and
// modems (ttyUSB*, ttyACM*) under their mapped number; an adapter seen for
// the first time gets the lowest free number from 33 on, kept in the settings
// so that it keeps it. devRoot and sysRoot stand for "/dev" and "/sys".
std::vector<TComPortEntry> ListComPorts(const QString &devRoot = QStringLiteral("/dev"),
                                        const QString &sysRoot = QStringLiteral("/sys"));

} // namespace StreamIO

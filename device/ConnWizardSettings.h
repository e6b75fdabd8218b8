#pragma once

#include <QString>

#include <cstdint>

namespace Device {

// What the connection wizard keeps between runs, under a registry key its
// caller names (the device connection passes CConnWizardSettings::Key). The
// widget sheet holds one and reads and writes it around its modal run.
struct CConnWizardSettings
{
    static const QString Key; // the upgrade tool's key with the sub-key "ConnWizard"

    static constexpr int MinComPort = 1;
    static constexpr int MaxComPort = 9999;

    int express = 1;        // "Express"
    int deviceType = 0;     // "DeviceType"
    int interfaceKind = 0;  // "CommPort": an NPorts value
    int comPort = 1;        // "ComPort"
    int scan = 1;           // "Scan"
    int stopScan = 1;       // "Stop Scan"
    QString ipAddress;      // "IP Address"
    QString serverUsername; // "Server Username"

    // Reads every value; one that is missing, of another type or out of range
    // keeps its default. False (and every default kept) for an empty key name
    // or a key that does not exist.
    bool Load(const QString &key);
    // Writes every value in the order above; "DeviceType" is chosenType when
    // it is 0 or more (the chosen instrument's type), else deviceType. False
    // for an empty key name or at the first failing write.
    bool Save(const QString &key, int chosenType = -1) const;
};

} // namespace Device

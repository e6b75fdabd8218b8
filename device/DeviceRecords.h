#pragma once

#include "streams/Version.h"

#include <QString>

#include <cstdint>
#include <vector>

// What an instrument says about itself, handed between the drivers, the
// search, the connection and the firmware check. Plain values: copying copies
// every field.

// Identity of an instrument or probe.
struct TDeviceIdent
{
    QString name;
    QString appVersion;
    QString serialNumber;

    bool operator==(const TDeviceIdent &) const = default;
};

// Who an instrument of the maker's other types is: the three texts of a
// TDeviceIdent, its hardware revision and its signature (the hexadecimal
// text of a 32-bit value whose top byte is the family code).
struct TDeviceIdentEx
{
    QString name;
    QString appVersion;
    QString serialNumber;
    QString hwRevision;
    QString signature;

    TDeviceIdent Ident() const { return {name, appVersion, serialNumber}; }
    bool operator==(const TDeviceIdentEx &) const = default;
};

// The last remote login. The password stays here until the driver's logout
// or deletion (the login check re-sends it); it is never logged or stored.
struct TDeviceLogin
{
    enum : std::uint16_t {
        FlagHasPassword = 0x01,
        FlagSuperUser = 0x02,
        FlagAccepted = 0x04,
        FlagWorkspace = 0x10,
    };

    QString user;
    QString password;
    std::uint16_t flags = 0;
    std::uint32_t value = 0; // sent as eight hex digits with the login

    bool operator==(const TDeviceLogin &) const = default;
};

// Everything the program's own instrument reports in its "@ID@" answer.
struct TDeviceInfo
{
    TDeviceIdent ident;
    QString hwRevision;
    std::uint32_t signature = 0; // top byte: the family code
    QString signatureText;
    QString osVersion;
    QString bootloaderVersion;
    QString multimediaVersion; // "-" when the instrument has none
    QString localization;
    QString timezoneId;

    bool operator==(const TDeviceInfo &) const = default;
};

namespace Device {

// Component kinds the program's own instrument reports; packages and other
// drivers use further kinds below MaxComponentKind.
enum : std::int32_t {
    KindApplication = 1,
    KindOperatingSystem = 2,
    KindMultimedia = 8,
    KindModule2 = 12,
    MaxComponentKind = 14,
};

// One installed or packaged component.
struct SContentEntry
{
    enum : std::uint8_t {
        FlagHardwareText = 0x02,
        FlagSizeBytes = 0x10,
        FlagSizeKB = 0x20,
        FlagSizeMB = 0x40,
        FlagSkip = 0x80, // in a block selection: skip the component's blocks
    };

    std::uint8_t presentFlags = 0;
    std::uint8_t order = 0;
    std::int32_t kind = 0;
    CVersion version;
    QString hardwareText;
    std::uint16_t firstBlock = 0;
    std::uint16_t blockCount = 0;
    QString sizeText;

    bool operator==(const SContentEntry &) const = default;
};

// The components of an instrument or a package, in the order added.
class CContents
{
public:
    CContents() = default;
    CContents(const CContents &) = default;
    CContents &operator=(const CContents &) = default;
    virtual ~CContents() = default;

    // Index of the first entry at or after `start` of that kind, or -1.
    int FindEntry(int kind, int start = 0) const;
    void Add(const SContentEntry &entry) { entries.push_back(entry); }
    int Count() const { return static_cast<int>(entries.size()); }

    CVersion version;
    std::vector<SContentEntry> entries;
};

} // namespace Device

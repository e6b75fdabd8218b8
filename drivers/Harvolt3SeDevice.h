#pragma once

#include "drivers/Harvolt3Params.h"

#include "device/ZvDevice.h"

#include <QString>

#include <cstdint>

// Who the hardness tester of type 0 is: the eight texts of its "@ID@"
// answer.
struct THarvolt3Ident
{
    QString name;
    QString appVersion;
    QString serialNumber;
    QString hwRevision;
    QString signature; // hexadecimal; the top byte is the family code
    QString osVersion;
    QString localization;
    QString timezoneId;

    TDeviceIdent Ident() const { return {name, appVersion, serialNumber}; }
    bool operator==(const THarvolt3Ident &) const = default;
};

namespace Device {

// The hardness tester of type 0, over serial, USB or Ethernet. It
// identifies and logs in as the program's own instrument does, updates with
// the block update plus its own revision and OS checks, and reads and writes
// a 20-byte parameter block behind three switches.
class CHarvolt3SeDevice : public CZvDevice
{
public:
    CHarvolt3SeDevice();
    CZvDevice *CreateInstance() const override { return new CHarvolt3SeDevice; }
    static QString GetTypeName();

    bool RemoteLogin(TDeviceLogin &login) override;
    bool RemoteLogout() override { return LogoutAndClear(); }
    bool Identify(TDeviceIdent &out) override;
    QString GetInfoText() override;
    QString GetSerialNumber() const override { return m_ident.serialNumber; }
    bool GetContents(CContents &out) override;
    NError_code UpdateCheck(const CPackageHeader &package) override;
    NError_code UpdateWrite(const SBlockDescriptor &block) override { return WriteBlockWithTimeQuery(block); }

    bool GetIdentityRecord(THarvolt3Ident &out) const
    {
        out = m_ident;
        return true;
    }
    bool ReadParams(THarvolt3Params &out);
    // Refuses a record outside the instrument's limits before sending.
    bool WriteParams(const THarvolt3Params &in);

private:
    bool HasLink() const;
    // Command 0xE0 with 0x0B, the switch, the state and 0; the result and
    // the first four answer bytes.
    int Switch(std::uint8_t number, bool on, std::uint8_t (&answer)[4]);
    void Clear(std::uint8_t number);
    // Sets 0xF4, 0xF0 (checking all its answer bytes or only the first),
    // waits for "TA" and sets 0x09; false with the switches cleared again.
    bool Prepare(bool checkWholeF0Answer);
    void ClearAll();

    THarvolt3Ident m_ident;
    QString m_infoText;
};

} // namespace Device

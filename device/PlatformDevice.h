#pragma once

#include "device/ZvDevice.h"

#include <QString>

#include <array>
#include <cstdint>

namespace Device {

// The "GPOW" answer: seven fields in the order received. The first is the
// battery value (a decimal number), the last the power source
// ("AC_LINE_ONLINE" on the power adaptor); the others are kept unread.
struct TPowerInfo
{
    std::array<QString, 7> fields;

    const QString &Battery() const { return fields[0]; }
    const QString &PowerSource() const { return fields[6]; }
};

// The driver of the program's own instrument (type 10), over USB or
// Ethernet. It identifies the instrument by "@ID@" and keeps the whole
// answer, logs in with "RLGI", reads the power state, and carries the
// firmware-update steps of this instrument; listing, reading, deleting and
// the remote lock are the base's.
class CPlatformDevice : public CZvDevice
{
public:
    static constexpr std::uint8_t FamilyCode = 13;
    // Below this battery value an update needs the power adaptor.
    static constexpr int MinBattery = 3700;

    CPlatformDevice();
    ~CPlatformDevice() override;

    CZvDevice *CreateInstance() const override;
    bool RemoteLogin(TDeviceLogin &login) override;
    bool RemoteLogout() override;
    bool Identify(TDeviceIdent &ident) override;
    QString GetInfoText() override;
    QString GetSerialNumber() const override;
    bool GetContents(CContents &out) override;
    void GetHardwareRevision(QString &out) const override;
    bool GetClassFlag() const override;
    NError_code CheckPackage(const CContents &contents, const CPackageHeader &package) override;
    bool CheckState(TDeviceIdent &ident, int purpose, int *waitMs) override;
    NError_code UpdateCheck(const CPackageHeader &package) override;
    NError_code UpdateEnterMode(const CPackageHeader &package, const SBlockDescriptor &block) override;
    NError_code UpdateTransfer(const SBlockDescriptor &block) override;
    NError_code UpdateWrite(const SBlockDescriptor &block) override;
    NError_code UpdateLeaveMode(const CPackageHeader &package, const SBlockDescriptor &block) override;
    NError_code UpdateFinish() override;

    bool GetIdentityRecord(TDeviceInfo &out) const;
    void GetDeviceInfo(TDeviceInfo &out) const;
    bool GetPowerInfo(TPowerInfo &out);

    // The chunk size of this instrument's block transfers.
    static constexpr std::uint32_t TransferChunk = 8192;

private:
    // The OS version as a number: the OS text without blanks.
    CVersion InstrumentOsVersion() const;
    // 11 when the package's OS version does not suit the instrument's, else 0.
    static NError_code CompareOsVersions(const CVersion &required, const CVersion &installed);
    bool HasLink() const;
    // Asks the instrument who it is when its OS version is still unknown;
    // 0 once the hardware revision and the OS version are both known.
    NError_code EnsureIdentified();

    TDeviceInfo m_info;
    QString m_infoText;
    std::uint32_t m_restart = 0;
};

} // namespace Device

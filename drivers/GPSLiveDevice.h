#pragma once

#include "drivers/BootLoaderDevice.h"

#include "device/LiveDevice.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace Device {

// Who the positioning instrument is: its six "@ID@" fields, its radio
// module, and its GNSS receiver ("module 2").
struct TGPSDeviceIdent
{
    enum Field {
        Name,
        Firmware,
        Serial,
        HwRevision,
        Signature,
        SixthField,
        ModuleName,
        ModuleFirmware,
        ModuleHardware,
        ModuleSerial,
        Unused10,
        Unused11,
        ModuleSecondField,
        Module2Version,
        Module2Protocol,
        Count
    };
    std::array<QString, Count> fields;

    const QString &operator[](int i) const { return fields[std::size_t(i)]; }
    QString &operator[](int i) { return fields[std::size_t(i)]; }
};

// The positioning instrument (type 26) on a serial link behind a radio
// module. It identifies itself, its module ("IDBT") and its receiver
// ("IDUB"), composes its login, and updates the instrument through its boot
// loader or the module through the module's.
class CGPSLiveDevice : public TBootLoaderDevice<CLiveDevice>
{
public:
    CGPSLiveDevice();
    CZvDevice *CreateInstance() const override { return new CGPSLiveDevice; }

    // The administrator login's secret, as kept in the settings: scrambled
    // with ScrambleXor's built-in table. Without one the administrator
    // login fails.
    static void SetAdminSecret(const QByteArray &scrambled);

    bool Attach(StreamIO::CIoStream *stream, NPorts port) override;
    bool Identify(TDeviceIdent &out) override;
    QString GetInfoText() override;
    void GetInfoQuery(QString &out) override;
    QString GetSerialNumber() const override { return m_ident[TGPSDeviceIdent::Serial]; }
    bool GetContents(CContents &out) override;
    bool GetIdentity(TDeviceIdent &out) override;
    std::int32_t GetHardwareId() override;
    void GetHardwareRevision(QString &out) const override { out = m_ident[TGPSDeviceIdent::HwRevision]; }
    void GetModuleHardwareRevision(QString &out) const override { out = m_ident[TGPSDeviceIdent::ModuleHardware]; }
    bool GetClassFlag() const override { return true; }
    bool CheckState(TDeviceIdent &ident, int purpose, int *waitMs) override;
    void GetSoftwareVersion(QString &out) const override { out = m_ident[TGPSDeviceIdent::Firmware]; }
    bool IsLegacyFirmware() const override { return false; }

    NError_code UpdateCheck(const CPackageHeader &package) override;
    NError_code UpdateInit(const CPackageHeader &package) override;
    NError_code UpdateEnterMode(const CPackageHeader &, const SBlockDescriptor &) override
    {
        return EnterModeStatusOnly();
    }
    NError_code UpdateTransfer(const SBlockDescriptor &block) override;
    NError_code UpdateWrite(const SBlockDescriptor &) override { return ErrOk; }
    NError_code UpdateLeaveMode(const CPackageHeader &package, const SBlockDescriptor &block) override;

    // Texts 0 to 12 of the record.
    void GetIdentityRecord(std::array<QString, 13> &out) const;
    const TGPSDeviceIdent &Record() const { return m_ident; }
    std::uint8_t GetModule2LoaderFlag() const { return m_module2Loader; }
    // "BBoEx" to the module (after 100 ms), or first the module's reset
    // frame, `waitMs` and a purge, then "BBoEx".
    bool ResetModule(bool leaveLoaderOnly, int waitMs);
    QString RawCommand(const QByteArray &command);
    int RawExchange(const QByteArray &frame, char *reply);

    // 0 "User": composes "SUSR User". 1 "Admin": composes the challenge
    // request "GRSQ", which no answer reaches yet. False either way, as
    // nothing is sent.
    bool AdminLogin(int user);
    // Composes a command of the instrument's table with the argument length.
    bool ComposeCommand(int id, int argumentLength);
    // SHA-256 of the text, the descrambled secret and the challenge, its two
    // halves XORed: 32 upper-case hexadecimal digits and a NUL into `out`.
    // False when `capacity` is below 33 or the input exceeds 299 bytes.
    static bool ComputeAdminDigest(QByteArrayView text, char *out, int capacity, QByteArrayView scrambledSecret,
                                   QByteArrayView challenge);

private:
    void ReadModuleIdentity();
    void ReadModule2Identity();
    NError_code InitModuleUpdate();
    NError_code InitInstrumentUpdate(const CPackageHeader &package);

    TGPSDeviceIdent m_ident;
    std::uint8_t m_module2Loader = 0;
};

} // namespace Device

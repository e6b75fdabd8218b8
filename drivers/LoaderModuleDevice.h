#pragma once

#include "drivers/BootLoaderDevice.h"

#include <QString>

#include <array>
#include <cstdint>

namespace Device {

// The identity of an instrument with a radio module that updates through its
// own boot loader: the six "@ID@" fields, then the module's fields.
struct TLoaderModuleIdent
{
    enum Field {
        Name,
        AppVersion,
        Serial,
        HwRevision,
        Signature,
        SixthField,
        ModuleName,
        ModuleFirmware,
        ModuleHardware,
        ModuleSerial,
        ModuleExtraA,
        ModuleExtraB,
        ModuleExtraC,
        Count
    };
    std::array<QString, Count> fields;

    const QString &operator[](int i) const { return fields[std::size_t(i)]; }
    QString &operator[](int i) { return fields[std::size_t(i)]; }
    TDeviceIdent Ident() const { return {fields[Name], fields[AppVersion], fields[Serial]}; }
};

// The gloss meter (type 25) and the pile-integrity tester (type 29): twins
// that differ in the serial placeholder, the module answer's layout and
// query, the flash checksum and the store command before the restart.
class CLoaderModuleDevice : public TBootLoaderDevice<CZvDevice>
{
public:
    struct SVariant
    {
        const char16_t *serialPlaceholder;
        // The record field of each "IDBT" field in order; -1 ends the list.
        std::array<int, 8> moduleFields;
        // Only firmware from this version on answers "IDBT"; empty: all.
        const char16_t *moduleSince;
        // The flash checksum runs over each line's words.
        bool checkWords;
        // "SWRT 100;0" stores the settings before the firmware starts.
        bool storeBeforeStart;
    };

    bool Identify(TDeviceIdent &out) override;
    QString GetInfoText() override;
    void GetInfoQuery(QString &out) override;
    bool RequiresWorkspaceLogin() const override { return true; }
    QString GetSerialNumber() const override { return m_ident[TLoaderModuleIdent::Serial]; }
    bool GetContents(CContents &out) override;
    bool GetIdentity(TDeviceIdent &out) override;
    std::int32_t GetHardwareId() override;
    void GetHardwareRevision(QString &out) const override { out = m_ident[TLoaderModuleIdent::HwRevision]; }
    void GetModuleHardwareRevision(QString &out) const override { out = m_ident[TLoaderModuleIdent::ModuleHardware]; }

    NError_code UpdateInit(const CPackageHeader &package) override;
    NError_code UpdateEnterMode(const CPackageHeader &, const SBlockDescriptor &) override
    {
        return EnterModeStatusOnly();
    }
    NError_code UpdateTransfer(const SBlockDescriptor &block) override;
    NError_code UpdateWrite(const SBlockDescriptor &) override { return ErrOk; }
    NError_code UpdateLeaveMode(const CPackageHeader &package, const SBlockDescriptor &block) override;

    void GetIdentityRecord(TLoaderModuleIdent &out) const { out = m_ident; }

protected:
    CLoaderModuleDevice(NTypes type, const SVariant &variant) : TBootLoaderDevice(type), m_variant(variant) {}

private:
    // The module's answer, or nothing when its fields are to be emptied.
    bool QueryModule(QByteArray &answer);
    void ReadModuleAnswer(const QByteArray &answer);
    void ClearModule();

    SVariant m_variant;
    TLoaderModuleIdent m_ident;
    QString m_infoText;
};

} // namespace Device

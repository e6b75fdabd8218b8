#pragma once

#include "drivers/BleDeviceIdent.h"

#include "device/ZvDevice.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace Device {

// What the drivers of the instruments behind a Bluetooth radio module share:
// one serial link on which the module answers its own commands ("RM...",
// module frames) and the instrument behind it answers text commands, its
// update loader's mode frames and the update records.
//
// The three families differ in small ways (the module query, the reset
// text, how long to wait for the module, which stream failures they catch);
// the family is a constructor value, the rest is here once.
class CBleModuleDevice : public CZvDevice
{
public:
    enum class Family { Rikosch, Leeb, Uci };

    // Link states: the instrument's application answers, or its loader.
    static constexpr std::uint8_t LinkApplication = 8;
    static constexpr std::uint8_t LinkUpdate = 3;
    // Every text answer is read into a buffer of this size.
    static constexpr int AnswerBuffer = 64;
    // The longest serial data the instrument takes in a write of its own.
    static constexpr int MaxSerialData = 56;

    bool Identify(TDeviceIdent &out) override;
    QString GetInfoText() override;
    void GetInfoQuery(QString &out) override;
    bool RequiresWorkspaceLogin() const override { return true; }
    QString GetSerialNumber() const override { return m_ident.serialNumber; }
    bool GetContents(CContents &out) override;
    bool GetIdentity(TDeviceIdent &out) override;
    std::int32_t GetHardwareId() override;
    void GetHardwareRevision(QString &out) const override { out = m_ident.hwRevision; }
    void GetModuleHardwareRevision(QString &out) const override { out = m_ident.moduleHardware; }
    bool GetClassFlag() const override { return true; }

    NError_code UpdateInit(const CPackageHeader &package) override;
    NError_code UpdateEnterMode(const CPackageHeader &package, const SBlockDescriptor &block) override;
    NError_code UpdateTransfer(const SBlockDescriptor &block) override;
    NError_code UpdateWrite(const SBlockDescriptor &block) override;
    NError_code UpdateLeaveMode(const CPackageHeader &package, const SBlockDescriptor &block) override;

    bool GetIdentityRecord(TBleDeviceIdent &out) const;
    std::uint8_t GetLinkState() const { return m_linkState; }
    bool HasModuleInfo() const { return m_moduleInfo; }

    // 0x10, the text (at most 254 bytes) and CR in one write, then one read
    // of up to 255 bytes; empty when nothing went out or came back.
    QString RawCommand(const QByteArray &text);
    // The bytes as they are, then one read of up to 50 bytes into reply
    // (which holds at least 50): the count read, -1 when nothing went out.
    int RawExchange(const QByteArray &bytes, char *reply);
    // The loader's identity text after "SC030102F9" and "SI030000FC".
    bool QueryUpdateIdentity(QString &out);
    // Asks the module one of its texts, in the family's way.
    bool ModuleQuery(const char *command, QString &out, int tries);
    // Resets the module by its frame or by its text command; `waitMs`
    // after the frame.
    bool ResetModule(bool viaCommand, int waitMs);

    // Writes the instrument's serial number, hardware revision and serial
    // data (16, 4 and 10 characters at most), identifies again and compares.
    // Texts equal to the current ones are not written; a refused text sends
    // nothing. Steps done before a failing one are not undone.
    bool WriteDeviceIdentity(const QString &serial, const QString &hwRevision, const QString &serialData);
    // The same for the module's serial number and hardware version (16, 4).
    bool WriteModuleIdentity(const QString &moduleSerial, const QString &moduleHardware);
    // "RMUnId"; `out` keeps its text when no answer comes.
    bool ReadModuleUniqueId(QString &out);
    virtual bool ReadSerialData(QString &out) = 0;
    virtual bool WriteSerialData(const QString &text) = 0;

protected:
    CBleModuleDevice(NTypes type, Family family);

    // One text query with the family's buffer; the answer as text. The
    // count of the answer's bytes, 0 or less when none came.
    int Query(const char *command, QString &answer, int timeoutMs);
    // A write command: prefix and text, answered by exactly "ok".
    bool SendWrite(const char *prefix, const QString &text);
    // Whether a text may be spliced into a write command: printable ASCII
    // without ';', at most `limit` characters.
    static bool IsWritableText(const QString &text, int limit);
    // Sub-command 0x01 of the probes' frame command; false above 239.
    bool SendProbeStatusCommand();
    // Sub-command `sub` of the frame command 0xC9 into a 64-byte buffer:
    // the answer's length, or a status above 239.
    int ProbeCommand(std::uint8_t sub, std::uint8_t *answer, int timeoutMs = 3000);
    // "ok" to a text command, asked once.
    bool AnswersOk(const char *command);
    // The serial number written for an instrument that reports "-".
    virtual QString SerialPlaceholder() const = 0;
    // The module name that says no module is there; empty: none such.
    QString NoModuleName() const;
    // Purges the stream's input; a stream failure passes to the caller.
    void PurgeInput();
    // The package updates the radio module, not the instrument.
    static bool IsModulePackage(const CPackageHeader &package);

    TBleDeviceIdent m_ident;
    std::uint8_t m_linkState = LinkApplication;

private:
    bool IdentifyOnLink(TDeviceIdent &out);
    bool RikoschModuleQuery(const char *command, QString &out, int tries);
    bool ProbeModuleQuery(const char *command, QString &out, int tries);
    void WaitForModule();
    void ReadModuleTexts();
    NError_code InitModuleUpdate();
    NError_code InitInstrumentUpdate(const CPackageHeader &package);
    bool PrepareInstrumentLoader();
    // A mode frame; with an acknowledgement letter, one byte read and compared.
    bool SendModeFrame(const QByteArray &frame, char acknowledge);
    // A mode frame with its acknowledgement, and once more after a purge.
    bool SendFrameTwice(const QByteArray &frame, char acknowledge);

    Family m_family;
    QString m_infoText;
    bool m_moduleInfo = false;
};

} // namespace Device

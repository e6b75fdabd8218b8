#pragma once

#include "device/ZvDevice.h"

#include <nlohmann/json_fwd.hpp>

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace Device {

// What a live instrument reports of its battery. The two reserved values
// stay 0 for this family.
struct TLiveBatteryInfo
{
    std::int32_t reservedA = 0;
    std::int32_t reservedB = 0;
    std::int32_t capacity = 0;
    QString status;
};

// A live command as composed for the instrument: word, argument and the two
// answer time-outs. Nothing transmits it yet; it stays pending for whoever
// carries it to the instrument.
struct SLiveCommand
{
    static constexpr int MaxText = 254;

    QByteArray word;
    QByteArray argument;
    int argumentLength = 0;
    QByteArray answer;
    int firstTimeoutMs = 3000;
    int secondTimeoutMs = 1000;
};

// The base of the live instruments, most of them reached over WLAN. It
// identifies by the "@ID@" answer, caches the identity, and composes the
// live commands.
class CLiveDevice : public CZvDevice
{
public:
    // What a WLAN search passes, and what copies of a live driver are built with.
    static constexpr std::int32_t WlanTransport = 3;

    std::int32_t GetTransport() const { return m_transport; }

    // A stream is always attached as a serial port and identified once;
    // without a stream there is nothing to do.
    bool Attach(StreamIO::CIoStream *stream, NPorts port) override;
    bool Identify(TDeviceIdent &ident) override;
    QString GetInfoText() override;
    void GetInfoQuery(QString &out) override;
    bool RequiresWorkspaceLogin() const override { return true; }
    QString GetSerialNumber() const override { return m_ident.serialNumber; }
    bool GetContents(CContents &out) override;
    bool GetIdentity(TDeviceIdent &out) override;
    std::int32_t GetHardwareId() override;
    void GetHardwareRevision(QString &out) const override { out.clear(); }
    bool CheckState(TDeviceIdent &, int, int *) override { return true; }
    // Closes the stream unless asked to keep it.
    void CloseConnection(bool keepStream) override;

    virtual void GetSoftwareVersion(QString &out) const { out = m_ident.appVersion; }
    virtual void GetCompactName(QString &out) const;
    virtual bool GetIdentityEx(TDeviceIdentEx &out);
    virtual bool SendJsonArgument(const nlohmann::json &value);
    virtual bool SendTextA(const QString &text) { return FormatStringArg(text); }
    virtual bool SendTextB(const QString &text) { return FormatStringArg(text); }
    virtual bool SendTextC(const QString &text) { return FormatStringArg(text); }
    virtual bool IsLegacyFirmware() const = 0;
    virtual bool GetBatteryInfo(TLiveBatteryInfo &out);
    virtual bool BeginServiceMode() { return false; }
    virtual bool EndServiceMode() { return false; }
    virtual bool SendIntA(int value);
    virtual bool QueryState(int &state, QString &text, int value);
    virtual bool SendByteA(std::uint8_t value);
    virtual bool SendByteB(std::uint8_t value);
    virtual bool SendFlagA(bool flag);
    virtual bool SendFlagB(bool flag);
    virtual bool SendIntB(int value);

    // Reads an identity object of a WLAN instrument into the identity and
    // the battery record; members of other names or kinds are skipped.
    void ParseJsonIdentity(const nlohmann::json &object);
    // Reads a battery answer "<word> <level> <voltage> <current>" (units and
    // separators already removed). The state: 3 full, 2 charging,
    // 1 discharging, 4 not charging, 0 unknown or out of range.
    static bool ParseBatteryAnswer(const QByteArray &answer, int &state, QString &stateText, int &level, int &voltage,
                                   int &current);

    const SLiveCommand &GetPendingCommand() const { return m_command; }
    const TDeviceIdentEx &GetStoredIdentity() const { return m_ident; }
    // The signature text read as hexadecimal; its top byte is the family code.
    std::uint32_t GetSignatureNumber() const { return m_signatureNumber; }
    bool IsIdentified() const { return m_identified; }

protected:
    CLiveDevice(NTypes type, std::int32_t transport);

    bool AcceptsPort(NPorts port) const override;

    // Identifies with a scratch record unless the last identification
    // succeeded; false when that fails.
    bool EnsureIdentified();
    // Asks the instrument for its identity object; none is carried yet, so
    // the JSON path ends here.
    bool QueryJsonIdentity(nlohmann::json &out);
    bool FormatStringArg(const QString &text);
    bool FormatJsonPairArg(const QString &key, const QString &value);
    void FormatSettingArg(const QString &name, QString &answer);
    bool SendCommand(const QByteArray &word, int argumentLength, int timeoutMs);
    // The text as the argument; unless `argumentOnly`, with the command word.
    // Nothing is sent, so the result is false.
    bool ComposeTextCommand(const QByteArray &word, const QString &text, bool argumentOnly);
    // The argument, cut to what the command holds.
    void SetArgument(const QByteArray &argument);
    void SetCommandWord(const QByteArray &word);

    std::int32_t m_transport;
    TDeviceIdentEx m_ident;
    std::uint32_t m_signatureNumber = 0;
    TLiveBatteryInfo m_battery;
    QString m_infoText;
    SLiveCommand m_command;
    // Set only by a successful identification: the stored fields of a failed
    // one may belong to another instrument.
    bool m_identified = false;

private:
    bool IdentifyById(TDeviceIdent &out);
};

} // namespace Device

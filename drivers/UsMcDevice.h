#pragma once

#include "device/LiveDevice.h"

#include <cstdint>

namespace Device {

// The array instruments (type 18; type 30 through CUsMcDeviceEnh). They take
// binary frames inside the instrument's command 0xC8: a command code and its
// data, answered into the same buffer.
class CUsMcDevice : public CLiveDevice
{
public:
    explicit CUsMcDevice(std::int32_t transport) : CUsMcDevice(DevUsMc, transport) {}
    CZvDevice *CreateInstance() const override { return new CUsMcDevice(WlanTransport); }

    // Text frames hold the code and at most this many characters.
    static constexpr int MaxFrameText = 19;

    bool Attach(StreamIO::CIoStream *stream, NPorts port) override;
    QString GetInfoText() override;
    bool RequiresWorkspaceLogin() const override { return false; }
    bool GetContents(CContents &out) override;
    void GetHardwareRevision(QString &out) const override { out = m_ident.hwRevision; }
    void GetCompactName(QString &out) const override;
    bool SendTextB(const QString &text) override;
    bool SendTextC(const QString &text) override;
    bool IsLegacyFirmware() const override;
    bool SendFlagA(bool flag) override;
    bool SendFlagB(bool flag) override;
    bool SendIntB(int value) override;

    // Frames up to 63 bytes go as the command's payload; longer ones as a
    // 4-byte header (code, 24-bit length) and then raw. A frame that was not
    // sent is false; a sent frame with no answer expected is true even when
    // the instrument stays silent. A negative time-out means 1000 ms.
    bool SendLiveFrame(std::uint8_t *frame, int length, int &answerLength, bool answerExpected, int capacity,
                       int timeoutMs);
    // A length byte (0 empty, 1..238 the length, 239 a header with a 24-bit
    // length, 240..255 a device status put into buffer[0] and false), then
    // the answer up to `capacity` bytes.
    bool ReadLiveAnswer(std::uint8_t *buffer, int &answerLength, int capacity, int timeoutMs);
    bool WriteText14(const QString &text) { return WriteTextFrame(14, text); }
    bool WriteText15(const QString &text) { return WriteTextFrame(15, text); }
    bool WriteText16(const QString &text) { return WriteTextFrame(16, text); }
    // "-" when the exchange fails.
    QString ReadText17();
    // The state as ParseBatteryAnswer gives it; an empty answer is state 0,
    // "ERROR" and true; a failed exchange leaves the outputs unchanged.
    bool QueryBattery(int &state, QString &stateText, int &level, int &voltage, int &current);
    // Up to three tries; the status is the one-byte answer, 255 when the
    // frame could not be sent. True when it is 0.
    virtual bool SendControl5(std::uint8_t value, std::uint8_t &status, bool flag = false);

    // The battery answer as the instrument writes it (units after the
    // numbers), at most its first 199 bytes.
    static bool ReadBatteryText(const QByteArray &answer, int &state, QString &stateText, int &level, int &voltage,
                                int &current);

protected:
    CUsMcDevice(NTypes type, std::int32_t transport) : CLiveDevice(type, transport) {}

    // Sends `frame` with its length (at least 1) for SendControl5's tries.
    bool SendControlFrame(std::uint8_t *frame, int length, std::uint8_t &status);

private:
    bool WriteTextFrame(std::uint8_t code, const QString &text);
    bool SendCodeAndByte(std::uint8_t code, std::uint8_t value, int capacity);
    // The signature is the family code alone.
    bool HasBareSignature() const;
};

// The enhanced array instrument (type 30): its control frame carries a flag.
class CUsMcDeviceEnh : public CUsMcDevice
{
public:
    explicit CUsMcDeviceEnh(std::int32_t transport) : CUsMcDevice(DevUsMcEnh, transport) {}
    CZvDevice *CreateInstance() const override { return new CUsMcDeviceEnh(WlanTransport); }

    bool SendControl5(std::uint8_t value, std::uint8_t &status, bool flag = false) override
    {
        std::uint8_t frame[20] = {5, value, std::uint8_t(flag ? 1 : 0)};
        return SendControlFrame(frame, 3, status);
    }
};

} // namespace Device

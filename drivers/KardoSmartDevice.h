#pragma once

#include "drivers/ClassicTextDevice.h"
#include "drivers/KardoObject.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace Device {

// The family's older cover meter (type 3) on a serial port. Besides the
// classic identity and loader it raises the line rate for bulk transfers and
// downloads the stored objects as binary records or as data-file text.
class CKardoSmartDevice : public CClassicTextDevice
{
public:
    using TMeas = TKardoMeas;
    using TObject = TKardoObject;
    using TObjectList = TKardoObjectList;

    // One binary record of the download.
    static constexpr int RecordSize = 262;
    static constexpr int MaxReadings = 99;
    // The line rate outside bulk transfers.
    static constexpr int BaseRate = 19200;

    CKardoSmartDevice();
    CZvDevice *CreateInstance() const override { return new CKardoSmartDevice; }

    // The five identity texts as last read; no exchange.
    void GetIdentityRecord(TDeviceIdentEx &out) const { out = m_ident; }
    // "SC030102F9" answered 'G' (leaving mode 2 first), only in update mode.
    bool SwitchToMode1();

    // --- service commands (command 0xD2 and a sub-command) -------------------
    virtual QString QueryTextCommand();
    virtual bool SendCommand1();
    virtual bool SendCommand2();
    // Printable ASCII without ';' in both, 45 characters together at most;
    // anything else is refused unsent.
    virtual bool SendNamedValue(const QString &name, const QString &value);
    virtual bool SendSwitchCommand(bool on);
    // 0 without a link; 0x13 when the instrument answers without data.
    virtual std::uint8_t QueryStatusByte();
    virtual bool QueryReady();
    virtual bool RunAndWait();
    // Raw register access behind command 0xD2 0x04, past the command layer.
    virtual bool PulseRawRegister();
    // `out` receives RawBlockSize bytes; false unless that many were decoded.
    virtual bool ReadRawBlock(std::uint8_t *out);
    static constexpr int RawBlockSize = 44;
    // What PulseRawRegister writes to start the register's cycle. Our own
    // choice: an instrument's firmware may expect another value.
    static constexpr std::uint16_t RawTriggerValue = 0x0001;

    // --- transfer --------------------------------------------------------
    // Changes the line rate on both sides; false (old rate kept) when the
    // instrument does not confirm.
    bool SetBaudRate(int baud);
    virtual bool DownloadMeasurements(TObjectList &list, int baud, bool binary);
    virtual QString ExportMeasurements(const TObject &object) const;
    virtual bool ImportMeasurements(TObject &object, const QString &text) const;
    // One record of RecordSize bytes into `object`; comment, name and time
    // stay as they were. False for a null record or more than 99 readings.
    virtual bool ParseRecord(TObject &object, const std::uint8_t *record);

    // The answer walks of the download, without the exchange; `refused`
    // counts the objects that did not parse. False when the answer itself is
    // malformed; objects parsed before stay in the list.
    bool ReadBinaryAnswer(const std::uint8_t *answer, int received, TObjectList &list, int &refused);
    bool ReadTextAnswer(const QByteArray &answer, TObjectList &list, int &refused) const;

    NError_code UpdateInit(const CPackageHeader &package) override;
    NError_code UpdateEnterMode(const CPackageHeader &package, const SBlockDescriptor &block) override;
    NError_code UpdateFinish() override;

protected:
    // For the derived type of the family.
    explicit CKardoSmartDevice(NTypes type);

    // Command 0xD2 with `payload`; the status, or the answer length.
    int SendServiceCommand(QByteArray payload, int answerSize, int timeoutMs, QByteArray *answer = nullptr);

private:
    // Command 0xD2 0x04 written straight to the stream, then the pause the
    // register interface needs; false without a link.
    bool OpenRawAccess();
    bool WriteRaw(const QByteArray &bytes);
};

} // namespace Device

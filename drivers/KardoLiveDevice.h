#pragma once

#include "drivers/KardoSmartDevice.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>

namespace Device {

// Who the newer cover meter is: the five classic texts, then those of its
// radio module and two more the instrument sends.
struct TKardoLiveIdent : TDeviceIdentEx
{
    QString moduleName; // the instrument does not send it
    QString moduleFirmware;
    QString moduleHardware;
    QString moduleSerial;
    QString further1;
    QString further2;

    bool operator==(const TKardoLiveIdent &) const = default;
};

// The family's newer cover meter (type 32). It shares the older one's
// loader, service commands and data-file text, but answers "@ID@" with ten
// fields and sends its stored readings as short binary lines.
class CKardoLiveDevice : public CKardoSmartDevice
{
public:
    // Line k of the download answer is the first "#" at or after byte
    // LineStride * k; the fields read lie within LineSize bytes from it.
    static constexpr int LineStride = 18;
    static constexpr int LineSize = 13;
    static constexpr int MaxRawDiameter = 60;
    // What the download asks for and holds: as many lines as the answer's
    // one-byte count can announce (an object alone holds up to 99 readings).
    static constexpr std::uint8_t LinesCommand = 0x23;
    static constexpr int MaxLines = 255;
    static constexpr int DownloadBufferSize = MaxLines * LineStride;
    // RequestLines results.
    enum : int { LinesDone = 0, LinesBadArgs = 1, LinesCommError = 6 };
    static constexpr int MaxLinesPayload = 47;

    CKardoLiveDevice();
    CZvDevice *CreateInstance() const override { return new CKardoLiveDevice; }

    static QString GetTypeName();
    static QString GetSerialNumberMask();

    bool Identify(TDeviceIdent &out) override;
    // Without asking when name, serial number and software version are known.
    bool GetIdentity(TDeviceIdent &out) override;
    QString GetInfoText() override;
    void GetInfoQuery(QString &out) override;
    bool RequiresWorkspaceLogin() const override { return true; }
    QString GetSerialNumber() const override { return m_live.serialNumber; }
    bool GetContents(CContents &out) override;
    // The signature's value, identifying first when it is not known; -1 when
    // that fails or the signature does not read as hexadecimal.
    std::int32_t GetHardwareId() override;
    void GetHardwareRevision(QString &out) const override { out = m_live.hwRevision; }
    void GetModuleHardwareRevision(QString &out) const override { out = m_live.moduleHardware; }
    const TKardoLiveIdent &GetLiveIdentity() const { return m_live; }

    // Starts the instrument's run and gives it four seconds; true when it
    // acknowledged without data.
    bool RunAndWait() override;
    // `baud` and `binary` do not apply: the lines always come at the port's
    // own rate. False when the lines did not all arrive whole; the objects
    // read before stay in the list.
    bool DownloadMeasurements(TObjectList &list, int baud, bool binary) override;
    // One line from its "#" (LineSize bytes) into `object`: one reading more.
    bool ParseRecord(TObject &object, const std::uint8_t *line) override;

    // Sends `command` with the first `payloadLength` bytes of `buffer` and
    // reads the answer's lines into `buffer` from its start; `received`, when
    // given, gets the number of bytes stored. 1 for bad arguments; 6 when the
    // exchange fails, the buffer is full, the instrument falls silent or the
    // whole exchange takes longer than `overallMs`.
    int RequestLines(std::uint8_t command, std::uint8_t *buffer, int payloadLength, int &lineCount, int bufferSize,
                     int timeoutMs, int overallMs, int *received = nullptr);

    // The objects of `lineCount` received lines into `list`: a line joins
    // the object of its number, a new number adds a copy of `fresh`. False
    // when a line's "#" and its fields are not all within `received`; the
    // objects read before stay.
    static bool ReadLines(QByteArrayView received, int lineCount, const TObject &fresh, TObjectList &list);
    static void ParseLine(TObject &object, const std::uint8_t *line);

private:
    // An object of this download before its first line: the instrument's
    // identity, data version 0.0.
    TObject FreshObject() const;

    TKardoLiveIdent m_live;
};

} // namespace Device

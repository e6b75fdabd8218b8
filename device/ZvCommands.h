#pragma once

#include "platform/ScopedRestore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <vector>

namespace StreamIO {
class CIoStream;
}

struct TDeviceIdent;
struct TDeviceLogin;

namespace Device {

class CCallback;

// The cancel test of long transfers; the argument is the hook's own value.
using CancelHook = bool (*)(std::uint32_t);

// The instrument's command protocol on one stream: text commands after a
// DLE wake-up byte, answered by one line, some followed by a length-prefixed
// body; and binary frames (C0+n, code, payload) answered by a count byte.
//
// Nothing here throws: stream failures become failure results. One thread
// uses the object at a time. All time-outs are milliseconds as the
// instrument expects them; a process-wide test factor may shorten them.
class CZvCommands
{
public:
    explicit CZvCommands(StreamIO::CIoStream *stream);
    virtual ~CZvCommands();
    CZvCommands(const CZvCommands &) = delete;
    CZvCommands &operator=(const CZvCommands &) = delete;

    // --- fixed bytes and limits of the wire -------------------------------
    static constexpr std::uint8_t WakeUp = 0x10;
    static constexpr std::uint8_t Cr = 0x0D;
    static constexpr std::uint8_t Lf = 0x0A;
    static constexpr int AnswerBufferSize = 1024;
    static constexpr int LfGraceMs = 50; // for the LF of a CR LF line end
    // Command lines are built in fixed buffers on the instrument's side too;
    // a line that does not fit (with its terminating NUL) is refused unsent.
    static constexpr int FileCommandBuffer = 512;  // LOAD, REQF, SAVE, DELF
    static constexpr int MoveCommandBuffer = 636;  // MOVF
    static constexpr int LoginCommandBuffer = 256; // RLGI
    static constexpr int MaxUtf8LoadPath = 505;
    static constexpr std::uint32_t MaxListing = 1'000'000;
    // The instrument may take this long to gather its listing before and
    // while it begins to send; the rest must then come at the pace of a slow
    // serial link, each UTF-16 unit the header announces in ListingMsPerUnit.
    static constexpr std::int64_t ListingGatherMs = 120000;
    static constexpr std::int64_t ListingMsPerUnit = 10;
    static constexpr std::uint32_t MaxBody = 0x8000000;  // 128 MiB
    static constexpr std::uint32_t MaxUpload = 0x500000; // 5 MiB
    static constexpr std::uint32_t DefaultRate = 16000;  // bytes per second
    static constexpr std::int64_t MaxTransferTimeout = 30 * 60 * 1000;

    // Binary answers: first byte meanings and BinaryCommand results.
    static constexpr std::uint8_t ExtendedAnswer = 239;
    static constexpr int ResultChecksum = 250;
    static constexpr int ResultCommError = 252;
    static constexpr int ResultBadArgs = 254;
    // BinaryRequest results.
    enum RequestResult { ReqOk = 0, ReqBadArgs = 1, ReqCommError = 6, ReqTooLong = 12, ReqChecksum = 13 };

    // --- test support ------------------------------------------------------
    // Scales every protocol time-out and wait (1.0 = as specified) until the
    // returned object goes, then the previous scale holds again. Only for
    // tests whose faults would otherwise wait for minutes.
    static CScopedRestore ScaleTimeoutsForTesting(double factor);
    static double TimeoutScale();
    // A time-out as the stream receives it: -1 stays -1, others are scaled,
    // never below 1 ms.
    static std::int32_t ScaledMs(std::int64_t ms);

    // --- state ---------------------------------------------------------------
    StreamIO::CIoStream *GetStream() const { return m_stream; }
    void SetCancelHook(CancelHook hook, std::uint32_t argument);
    bool IsCrLfMode() const { return m_crlf; }
    void SetUtf8Mode(bool on) { m_utf8 = on; }
    bool IsUtf8Mode() const { return m_utf8; }
    // The last answer line of SendTextCommand (8-bit, without its end).
    const QByteArray &GetAnswer() const { return m_answer; }

    // --- exchange primitives -------------------------------------------------
    bool SendTextCommand(QByteArrayView command, int timeoutMs);
    int QueryText(const char *command, char *dest, int destSize, int timeoutMs, bool raw, bool keepEcho);
    // The same into a byte array, whole (destSize only bounds the line read);
    // the result as above.
    int QueryText(QByteArrayView command, QByteArray &answer, int destSize, int timeoutMs, bool raw, bool keepEcho);
    int ReadLine(char *buf, int size);
    // Up to a line end (CR, LF or CR LF, whatever the line-end mode) or
    // `maxBytes`, the text without its line end; a LF already there behind
    // the CR goes with it. When the link falls silent first, what came is
    // the text. The count of bytes taken, line end included; 0 when none or
    // on a stream failure.
    int ReadUntilLineEnd(QByteArray &text, int maxBytes);
    int ReadRaw(char *buf, int size);
    bool SetLineEndMode(bool crlf, bool ask);
    bool SetTransferTimeouts(std::uint32_t bytes, std::uint32_t factor);
    // bytes x factor x 1000 / rate + 200, at least 4000, at most 30 minutes;
    // a rate of 0 counts as 16000.
    static std::int64_t TransferTimeoutMs(std::uint64_t bytes, std::uint32_t factor, std::uint32_t rate);

    // --- text commands -----------------------------------------------------
    bool QueryId(QString &out, int timeoutMs);
    bool QueryIdentity(TDeviceIdent &out);
    bool QueryPower(QString &out);
    bool GetScreenshot(std::uint8_t *buffer, std::uint32_t &size, std::uint16_t &header);
    bool ListDirectory(unsigned short id, QString &out);
    bool ReadFile(StreamIO::CIoStream *dest, const QString &path);
    bool RequestFile(const QString &path, StreamIO::CIoStream *dest);
    virtual bool UploadFile(const QString &path, StreamIO::CIoStream *src);
    virtual bool CreateEmptyFile(const QString &path);
    virtual bool MoveFile(const QString &from, const QString &to);
    virtual bool DeleteFile(const QString &path);
    bool RemoteLogin(TDeviceLogin &login);
    bool RemoteLogout();

    // --- binary frames -------------------------------------------------------
    int SendBinary(std::uint8_t command, int payloadLength, std::uint8_t *buffer, int expectedLength, int timeoutMs);
    int BinaryCommand(std::uint8_t command, int payloadLength, std::uint8_t *buffer, int bufferSize, int timeoutMs);
    int BinaryRequest(std::uint8_t command, std::uint8_t *buffer, int payloadLength, int *received, int bufferSize,
                      int timeoutMs, int totalMs, CCallback *callback);
    std::int32_t GetHardwareId();
    bool SetRemoteMode(bool on, unsigned timeoutMs);
    bool SendModeControl();
    bool SwitchMode(std::uint8_t mode, bool *switched, CCallback *callback, int waitFactor);
    bool Resync();
    bool SendKeyBlock(const std::uint8_t *keyBlock, std::uint32_t checksumFlags);
    std::uint32_t TransferBlock(StreamIO::CIoStream *source, std::uint32_t size, std::uint32_t checksumFlags,
                                std::uint32_t chunkSize, CCallback *callback);
    bool WriteDataBlock(CCallback *callback, int stage, bool secondStep);
    static std::uint16_t Checksum16(const std::uint8_t *bytes, std::size_t length);
    int SendHexRecords(StreamIO::CIoStream *source, std::uint32_t length, CCallback *callback);
    int SendSRecords(StreamIO::CIoStream *source, std::uint32_t length, CCallback *callback);
    int SendFlashBlocks(StreamIO::CIoStream *source, std::uint32_t length, CCallback *callback, bool checkWords);
    bool SendFrame(const std::uint8_t *bytes, std::uint32_t length, std::uint8_t acknowledge);

    // --- wire texts ----------------------------------------------------------
    // Every backslash doubled, as paths travel inside commands.
    static QString EscapePath(const QString &path);
    // Backslashes doubled and double quotes escaped, as login fields travel.
    static QString EscapeLoginField(const QString &text);
    // The checksum of an extended answer of the given kind over its data
    // (1 CRC-8/MAXIM, 2 CRC-16/ARC, 4 CRC-32, else none), little-endian.
    static QByteArray AnswerChecksum(std::uint8_t kind, const std::uint8_t *data, std::size_t length);
    static int AnswerChecksumSize(std::uint8_t kind);

private:
    // Stream access with a small read-ahead, so that line reads do not cost
    // one system call per byte. Every read of the protocol goes through here.
    void DiscardInput();
    bool SetTimeouts(std::int64_t readMs, std::int64_t writeMs);
    bool SendBytes(const void *data, std::uint32_t length);
    bool SendBytes(const QByteArray &bytes) { return SendBytes(bytes.constData(), std::uint32_t(bytes.size())); }
    bool SendByte(std::uint8_t value);
    // The command text and its CR.
    bool SendLine(QByteArrayView command);
    bool RecvByte(std::uint8_t &value);
    // Puts the byte RecvByte gave last back in front of what it reads next.
    void Unread(std::uint8_t value);
    // After a CR: takes the LF that may follow it, waiting LfGraceMs at most.
    bool TakeLfBehindCr();
    std::uint32_t Recv(void *data, std::uint32_t length);
    bool RecvExact(void *data, std::uint32_t length) { return Recv(data, length) == length; }
    // What one read brings (the read-ahead first); 0 when nothing came.
    std::uint32_t RecvSome(void *data, std::uint32_t length);
    bool RecvU32(std::uint32_t &value);
    // Reads and throws away length bytes; false when they did not all come.
    bool Skip(std::uint64_t length);
    // Reads length bytes and keeps what fits in room: an answer too large
    // for the caller is still read whole, so that the link stays in step.
    bool RecvKeeping(std::uint8_t *buffer, std::uint32_t room, std::uint32_t length);
    // The header of an extended answer: its checksum kind, the data length
    // and the length with the checksum behind the data.
    bool RecvAnswerHeader(std::uint8_t &kind, std::uint32_t &length, std::uint32_t &total);
    void Pause(std::int64_t ms) const;
    bool IsCancelled() const;
    bool IsSerialLink() const;
    bool IsSocketLink() const;

    // The wake-up byte and its reply, after discarding pending input.
    bool WakeInstrument();
    int ReadLineBytes(QByteArray &line, int maxBytes);
    int ReadRawBytes(QByteArray &out, int maxBytes);
    // A listing's line as ReadLineBytes reads it, but held to one limit for
    // the whole answer: ListingGatherMs until its length header is in, then
    // that plus the header's units at ListingMsPerUnit.
    int ReadListingBytes(QByteArray &line, int maxBytes);
    using LineReader = int (CZvCommands::*)(QByteArray &, int);
    int QueryTextWith(QByteArrayView command, QByteArray &answer, int destSize, int timeoutMs, LineReader read,
                      bool keepEcho);
    // The instrument's answer lines carry an echo up to the first blank when
    // they contain LF; false when such a line has nothing after its echo.
    static bool DropEcho(QByteArray &line);
    QByteArray EncodePath(const QString &path, bool utf8) const;
    // Reads a 4-byte announced length in 1..max and the body behind it into
    // one heap buffer, then hands it to dest.
    bool ReceiveBody(StreamIO::CIoStream *dest, std::uint32_t factor);
    void Progress(CCallback *callback, int percent, int stage, int duration) const;
    // Puts the checksums of data[0, length) behind it (room for six bytes
    // needed); returns their size.
    static std::uint32_t PutChecksums(std::uint8_t *data, std::uint32_t length, std::uint32_t flags, bool both);

    StreamIO::CIoStream *m_stream;
    QByteArray m_answer;
    CancelHook m_cancelHook = nullptr;
    std::uint32_t m_cancelArgument = 0;
    bool m_crlf = true;
    std::vector<std::uint8_t> m_transfer;
    bool m_utf8 = false;

    std::vector<std::uint8_t> m_readAhead;
    std::size_t m_readPos = 0;
};

} // namespace Device

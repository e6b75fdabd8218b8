// The cover meter's service commands: short exchanges on command 0xD2, and
// the raw register access that bypasses the command layer.
#include "drivers/KardoSmartDevice.h"

#include "drivers/FieldText.h"

#include "device/Clock.h"
#include "platform/Ansi.h"
#include "platform/FileException.h"
#include "streams/IoStream.h"

#include <algorithm>
#include <cstring>

namespace Device {

namespace {

constexpr int ServiceTimeoutMs = 3000;
// Results of SendServiceCommand from this value up are failures; each sender below passes when its
// result is smaller, so zero and any low count both pass.
constexpr int FirstFailure = 240;
// The command layer's payload limit.
constexpr int MaxPayload = 47;

// Sub-commands go out as the single payload byte that Payload builds: some are ASCII digits,
// others raw byte values.
constexpr char SubText = '3';
constexpr char SubCommand1 = '1';
constexpr char SubCommand2 = '2';
constexpr char SubNamedValue = '0';
constexpr std::uint8_t SubRun = 0x02;
constexpr std::uint8_t SubRunPoll = 0x05;
constexpr std::uint8_t SubReady = 0x06;
constexpr std::uint8_t SubStatus = 0x13;
constexpr std::uint8_t SubRaw = 0x04;

// RunAndWait sleeps 100 ms before each of its 50 polls, so it gives up after about 5 s plus the
// exchange times. PulseRawRegister sleeps 400 ms per poll, so it gives up after about 40 s.
constexpr int RunPolls = 50;
constexpr int RegisterPolls = 100;
constexpr int RawAnswerBuffer = 99;

bool IsUpperHex(std::uint8_t c)
{
    // Upper case only, so the marker letters 'a' to 'd' are never taken for hex digits.
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

int HexValue(std::uint8_t c)
{
    // Meaningful only for a byte that IsUpperHex accepted: '7' gives 7 and 'C' gives 12.
    return c <= '9' ? c - '0' : c - 'A' + 10;
}

// The register answers pairs of upper-case hex digits, some behind a marker
// letter 'a' to 'd'. Decodes the complete pairs in place from the start;
// anything else is passed over. Returns the bytes decoded.
int DecodeHexPairs(std::uint8_t *bytes, int count)
{
    int out = 0;
    // Writing in place is sound because each output byte consumes two input bytes, so out never
    // passes i. Example: "a3Fx0" skips 'a', turns "3F" into 0x3F, skips 'x' and the lone trailing
    // '0', and returns 1.
    for (int i = 0; i < count;) {
        if (bytes[i] >= 'a' && bytes[i] <= 'd') {
            ++i;
            continue;
        }
        if (i + 1 < count && IsUpperHex(bytes[i]) && IsUpperHex(bytes[i + 1])) {
            bytes[out++] = std::uint8_t(HexValue(bytes[i]) << 4 | HexValue(bytes[i + 1]));
            i += 2;
            continue;
        }
        ++i;
    }
    return out;
}

QByteArray Payload(std::uint8_t sub)
{
    return QByteArray(1, char(sub));
}

} // namespace

QString CKardoSmartDevice::QueryTextCommand()
{
    constexpr int answerSize = 100;
    QByteArray answer;
    const int result = SendServiceCommand(Payload(SubText), answerSize, ServiceTimeoutMs, &answer);
    // Results from 1 to 239 are taken as the answer length and capped at answerSize. Zero or a
    // failure code gives an empty string.
    if (result < 1 || result > 239) {
        return {};
    }
    return Ansi::ToUnicode(QByteArrayView(answer).first(std::min(result, answerSize)));
}

bool CKardoSmartDevice::SendCommand1()
{
    return SendServiceCommand(Payload(SubCommand1), 10, ServiceTimeoutMs) < FirstFailure;
}

bool CKardoSmartDevice::SendCommand2()
{
    return SendServiceCommand(Payload(SubCommand2), 10, ServiceTimeoutMs) < FirstFailure;
}

bool CKardoSmartDevice::SendNamedValue(const QString &name, const QString &value)
{
    // A ';' inside either text would move the instrument's field boundary.
    if (!IsFieldText(name, MaxPayload) || !IsFieldText(value, MaxPayload) ||
        2 + name.size() + value.size() > MaxPayload) {
        return false;
    }
    // The payload is the sub-command '0', the name, ';' and the value; the 2 in the size check
    // counts the sub byte and the ';'. Example: a 20-character name and a 26-character value make
    // 48 bytes, which is refused.
    const QByteArray payload = Payload(SubNamedValue) + Ansi::FromUnicode(name) + ';' + Ansi::FromUnicode(value);
    return SendServiceCommand(payload, 1, ServiceTimeoutMs) < FirstFailure;
}

bool CKardoSmartDevice::SendSwitchCommand(bool on)
{
    // Nine characters sent as they are, with no sub-command byte; on turns index 4 into '1',
    // giving "406010000".
    QByteArray payload("406000000");
    if (on) {
        payload[4] = '1';
    }
    return SendServiceCommand(payload, 1, ServiceTimeoutMs) < FirstFailure;
}

std::uint8_t CKardoSmartDevice::QueryStatusByte()
{
    if (!m_commands || !m_stream) {
        return 0;
    }
    QByteArray answer;
    // The command result is not checked; the first answer byte is the status.
    SendServiceCommand(Payload(SubStatus), 100, ServiceTimeoutMs, &answer);
    return std::uint8_t(answer.at(0));
}

bool CKardoSmartDevice::QueryReady()
{
    QByteArray answer;
    // Ready only when exactly one answer byte came and it is zero.
    return SendServiceCommand(Payload(SubReady), 10, ServiceTimeoutMs, &answer) == 1 && answer.at(0) == 0;
}

bool CKardoSmartDevice::RunAndWait()
{
    if (SendServiceCommand(Payload(SubRun), 10, ServiceTimeoutMs) >= FirstFailure) {
        return false;
    }
    Clock::Sleep(50);
    for (int poll = 0; poll < RunPolls; ++poll) {
        Clock::Sleep(100);
        QByteArray answer;
        // A failed poll or a nonzero answer only moves on to the next poll.
        if (SendServiceCommand(Payload(SubRunPoll), 10, ServiceTimeoutMs, &answer) == 1 && answer.at(0) == 0) {
            return true;
        }
    }
    return false;
}

bool CKardoSmartDevice::WriteRaw(const QByteArray &bytes)
{
    // Writes straight to the stream, bypassing the command layer, and is true only when every byte
    // went out. Stream errors surface as FileException, which the raw callers catch.
    return m_stream->Write(bytes.constData(), std::uint32_t(bytes.size())) == std::uint32_t(bytes.size());
}

bool CKardoSmartDevice::OpenRawAccess()
{
    if (!m_commands || !m_stream) {
        return false;
    }
    // A long-frame head for command 0xD2 with the raw sub-command and no status read. The 200 ms
    // pause comes before the raw text commands that follow.
    const std::uint8_t frame[] = {0xC1, 0xD2, SubRaw};
    if (m_stream->Write(frame, sizeof frame) != sizeof frame) {
        return false;
    }
    Clock::Sleep(200);
    return true;
}

bool CKardoSmartDevice::PulseRawRegister()
{
    try {
        if (!OpenRawAccess() || !WriteRaw("1128s")) {
            return false;
        }
        Clock::Sleep(50);
        m_stream->PurgeInput();
        // The value goes out as four upper-case hex digits followed by 't'; a value of 0x1A, for
        // example, is sent as "001At".
        if (!WriteRaw(QByteArray::number(RawTriggerValue, 16).toUpper().rightJustified(4, '0') + 't')) {
            return false;
        }
        Clock::Sleep(500);
        for (int poll = 0; poll < RegisterPolls; ++poll) {
            if (!WriteRaw("1128s")) {
                return false;
            }
            Clock::Sleep(200);
            if (!WriteRaw("0001n")) {
                return false;
            }
            Clock::Sleep(200);
            std::uint8_t answer[3] = {};
            const std::uint32_t got = m_stream->Read(answer, sizeof answer);
            // Polling stops once the second digit is even, that is, once the low bit of the
            // decoded byte is clear.
            if (got >= 2 && IsUpperHex(answer[0]) && IsUpperHex(answer[1]) && (HexValue(answer[1]) & 1) == 0) {
                break;
            }
        }
        // The register may stay busy; the instrument's own tool goes on too.
        return true;
    } catch (const FileException &) {
        return false;
    }
}

bool CKardoSmartDevice::ReadRawBlock(std::uint8_t *out)
{
    if (!out) {
        return false;
    }
    try {
        if (!OpenRawAccess() || !WriteRaw("1000s")) {
            return false;
        }
        Clock::Sleep(50);
        m_stream->PurgeInput();
        if (!WriteRaw("002Cn")) {
            return false;
        }
        std::uint8_t answer[RawAnswerBuffer] = {};
        const std::uint32_t got = m_stream->Read(answer, sizeof answer);
        // Bytes of an earlier answer would otherwise pass for the block.
        if (DecodeHexPairs(answer, int(got)) < RawBlockSize) {
            return false;
        }
        std::memcpy(out, answer, RawBlockSize);
        return true;
    } catch (const FileException &) {
        return false;
    }
}

} // namespace Device

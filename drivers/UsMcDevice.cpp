/*
 * Drives the array instruments over the link by wrapping each binary frame in command FrameCommand
 * through m_commands. Frames of 64 bytes or more are instead announced by a header and written
 * straight to m_stream. SendLiveFrame is the one path every frame takes: the flag and integer
 * senders, the text writers, the text and battery readers and the control tries each build a frame
 * buffer, pass it in and read the answer back from that same buffer. ReadLiveAnswer decodes the
 * length-prefixed answer to a long frame, and SavedTimeouts puts back the stream time-outs it
 * changed. The identity in m_ident decides the naming, the contents and which text commands are
 * used.
 */
#include "drivers/UsMcDevice.h"

#include "device/ZvCommands.h"
#include "platform/Ansi.h"
#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "streams/IoStream.h"
#include "streams/Version.h"

#include <algorithm>

namespace Device {

namespace {

// The instrument command that carries every frame; the frame's own first byte is the inner command
// code.
constexpr std::uint8_t FrameCommand = 0xC8;
// Frames of this length or more no longer go as the request's payload but as a header followed by
// the raw bytes.
constexpr int LongFrame = 64;
constexpr int HeaderSize = 4;
// Size of the small frame buffers; also the most bytes ReadText17 looks at and SendControlFrame
// keeps between tries.
constexpr int FrameBuffer = 20;
constexpr int TextCapacity = 64;
constexpr int TextTimeoutMs = 500;
// The battery answer buffer; only its first BatteryText bytes are ever parsed.
constexpr int BatteryCapacity = 200;
constexpr int BatteryText = 199;

int OrDefault(int timeoutMs)
{
    // Only negative values fall back to 1000; 0 stays 0 and is passed on as it is.
    return timeoutMs < 0 ? 1000 : timeoutMs;
}

// Restores the stream's time-outs on every way out.
class SavedTimeouts
{
public:
    // Reads the current time-outs once; when that read fails, nothing is restored later.
    explicit SavedTimeouts(StreamIO::CIoStream &stream) : m_stream(stream)
    {
        m_saved = m_stream.GetTimeouts(m_read, m_write);
    }
    ~SavedTimeouts()
    {
        if (m_saved) {
            // Exceptions are swallowed because a destructor runs during unwinding and must not
            // throw.
            try {
                m_stream.SetTimeouts(m_read, m_write);
            } catch (const FileException &) {
            }
        }
    }
    SavedTimeouts(const SavedTimeouts &) = delete;
    SavedTimeouts &operator=(const SavedTimeouts &) = delete;

private:
    StreamIO::CIoStream &m_stream;
    std::int32_t m_read = 0;
    std::int32_t m_write = 0;
    bool m_saved = false;
};

// Loops because Read may return fewer bytes than asked; a 0 return stops with false and leaves
// whatever arrived in the buffer.
bool ReadFully(StreamIO::CIoStream &stream, std::uint8_t *buffer, std::uint32_t length)
{
    std::uint32_t done = 0;
    while (done < length) {
        const std::uint32_t got = stream.Read(buffer + done, length - done);
        if (got == 0) {
            return false;
        }
        done += got;
    }
    return true;
}

} // namespace

bool CUsMcDevice::Attach(StreamIO::CIoStream *stream, NPorts port)
{
    // A serial attach with a stream skips CLiveDevice's own Attach and goes to CZvDevice directly;
    // every other port, and a null stream, take CLiveDevice's path.
    if (stream != nullptr && port == PortSerial) {
        return CZvDevice::Attach(stream, PortSerial);
    }
    return CLiveDevice::Attach(stream, port);
}

QString CUsMcDevice::GetInfoText()
{
    // Rebuilt on every call and kept in m_infoText; the fifth table field stays empty.
    m_infoText = FormatTableText(LoadResString(IdsArrayInfo), {m_ident.name, m_ident.serialNumber, m_ident.appVersion,
                                                               m_ident.hwRevision, QString(), m_ident.signature});
    return m_infoText;
}

bool CUsMcDevice::GetContents(CContents &out)
{
    // An empty application version means no identity has been read yet; Identify is run for its
    // effect, its scratch result is not read, and only m_ident is used afterwards.
    if (m_ident.appVersion.isEmpty()) {
        TDeviceIdent scratch;
        if (!Identify(scratch)) {
            return false;
        }
    }
    out.entries.clear();
    AddContentEntry(out, 1, KindApplication, m_ident.appVersion);
    return true;
}

void CUsMcDevice::GetCompactName(QString &out) const
{
    // Only version exactly 2.9.0 gets the fixed name; spaces are then removed from whichever name
    // was chosen, so "A B" becomes "AB".
    out = CVersion(m_ident.appVersion) == CVersion(QStringLiteral("2.9.0")) ? QStringLiteral("UltrakArray")
                                                                            : m_ident.name;
    out.remove(QLatin1Char(' '));
}

bool CUsMcDevice::HasBareSignature() const
{
    // True when the top byte is the family code and the low 24 bits are zero; family 5 matches
    // only 0x05000000.
    return m_signatureNumber == std::uint32_t(GetFamilyCode()) << 24;
}

bool CUsMcDevice::SendTextB(const QString &text)
{
    // Bare-signature instruments take the text through frame code 15, the others through the base
    // class.
    return HasBareSignature() ? WriteText15(text) : CLiveDevice::SendTextB(text);
}

bool CUsMcDevice::SendTextC(const QString &text)
{
    return HasBareSignature() ? WriteText14(text) : CLiveDevice::SendTextC(text);
}

bool CUsMcDevice::IsLegacyFirmware() const
{
    // Both conditions are needed: a bare-signature instrument never counts as legacy, even below
    // 3.0.0.
    return CVersion(m_ident.appVersion) < CVersion(QStringLiteral("3.0.0")) && !HasBareSignature();
}

bool CUsMcDevice::SendCodeAndByte(std::uint8_t code, std::uint8_t value, int capacity)
{
    // The remaining bytes are zero; only the code and value are sent, with an answer expected and
    // a 1000 ms limit.
    std::uint8_t frame[FrameBuffer] = {code, value};
    int answer = 0;
    return SendLiveFrame(frame, 2, answer, true, capacity, 1000);
}

bool CUsMcDevice::SendFlagA(bool flag)
{
    return SendCodeAndByte(8, flag ? 1 : 0, 10);
}

bool CUsMcDevice::SendFlagB(bool flag)
{
    return SendCodeAndByte(9, flag ? 1 : 0, 10);
}

bool CUsMcDevice::SendIntB(int value)
{
    // Only the low byte goes out, so 300 is sent as 44.
    return SendCodeAndByte(19, std::uint8_t(value & 0xFF), 2);
}

bool CUsMcDevice::SendLiveFrame(std::uint8_t *frame, int length, int &answerLength, bool answerExpected, int capacity,
                                int timeoutMs)
{
    // Checked before answerLength is reset, so on these refusals the caller's value is left as it
    // was.
    if (!m_commands || !m_stream || frame == nullptr || capacity <= 0 || length < 1) {
        return false;
    }
    answerLength = 0;
    const int ms = OrDefault(timeoutMs);
    try {
        // Example: a 10-byte frame goes as the payload; a 100-byte frame goes as the header {code,
        // 100, 0, 0} followed by the 100 bytes.
        if (length < LongFrame) {
            // The answer is written back into frame, up to capacity bytes, and answerLength says
            // how many arrived.
            const int result =
                m_commands->BinaryRequest(FrameCommand, frame, length, &answerLength, capacity, ms, 0, nullptr);
            if (result == CZvCommands::ReqOk) {
                return true;
            }
            // A frame the request refused never went out.
            return result != CZvCommands::ReqBadArgs && !answerExpected;
        }
        // The header holds the frame's code byte and its length in three bytes, low byte first.
        std::uint8_t header[HeaderSize] = {frame[0], std::uint8_t(length), std::uint8_t(length >> 8),
                                           std::uint8_t(length >> 16)};
        int headerAnswer = 0;
        // The header's own answer is read back into the header, at most HeaderSize bytes.
        if (m_commands->BinaryRequest(FrameCommand, header, HeaderSize, &headerAnswer, HeaderSize, ms, 0, nullptr) !=
            CZvCommands::ReqOk) {
            return false;
        }
        // The body goes out on the stream directly, so the stream's own time-outs are set from the
        // scaled limit first.
        const std::int32_t scaled = CZvCommands::ScaledMs(ms);
        if (!m_stream->SetTimeouts(scaled, scaled)) {
            return false;
        }
        if (m_stream->Write(frame, std::uint32_t(length)) != std::uint32_t(length)) {
            return false;
        }
        // With no answer expected, a complete write counts as success.
        return !answerExpected || ReadLiveAnswer(frame, answerLength, capacity, ms);
    } catch (const FileException &) {
        return false;
    }
}

bool CUsMcDevice::ReadLiveAnswer(std::uint8_t *buffer, int &answerLength, int capacity, int timeoutMs)
{
    if (!m_commands || !m_stream || buffer == nullptr || capacity <= 0) {
        return false;
    }
    answerLength = 0;
    try {
        // From here on, any return or exception puts the stream's previous time-outs back.
        SavedTimeouts saved(*m_stream);
        const std::int32_t ms = CZvCommands::ScaledMs(OrDefault(timeoutMs));
        if (!m_stream->SetTimeouts(ms, ms)) {
            return false;
        }
        std::uint8_t first = 0;
        if (m_stream->Read(&first, 1) != 1) {
            return false;
        }
        std::uint32_t length = first;
        // A zero length byte is an empty answer: buffer[0] is cleared and answerLength stays 0.
        if (first == 0) {
            buffer[0] = 0;
            return true;
        }
        // Status bytes above the extended marker are handed to the caller in buffer[0].
        if (first > CZvCommands::ExtendedAnswer) {
            buffer[0] = first;
            return false;
        }
        if (first == CZvCommands::ExtendedAnswer) {
            std::uint8_t head[4] = {};
            // The first header byte must be 0 and the next three give the length low byte first;
            // for example 00 10 01 00 is 0x110, or 272 bytes.
            if (!ReadFully(*m_stream, head, 4) || head[0] != 0) {
                return false;
            }
            length = head[1] | std::uint32_t(head[2]) << 8 | std::uint32_t(head[3]) << 16;
        }
        // Only up to capacity bytes are read, so a 272-byte answer into a 64-byte buffer reads 64.
        answerLength = int(std::min<std::uint32_t>(length, std::uint32_t(capacity)));
        return ReadFully(*m_stream, buffer, std::uint32_t(answerLength));
    } catch (const FileException &) {
        return false;
    }
}

bool CUsMcDevice::WriteTextFrame(std::uint8_t code, const QString &text)
{
    // The instrument's frame buffer holds the code and 19 characters; a
    // longer text is refused rather than cut, so nothing half-written lands.
    if (text.size() > MaxFrameText) {
        return false;
    }
    // Each character keeps only its low 8 bits.
    std::uint8_t frame[TextCapacity] = {code};
    for (qsizetype i = 0; i < text.size(); ++i) {
        frame[i + 1] = std::uint8_t(text[i].unicode() & 0xFF);
    }
    int answer = 0;
    // The length counts the code byte, so a 19-character text makes a 20-byte frame.
    return SendLiveFrame(frame, int(text.size()) + 1, answer, true, TextCapacity, TextTimeoutMs);
}

QString CUsMcDevice::ReadText17()
{
    std::uint8_t frame[TextCapacity] = {17};
    int answer = 0;
    if (!SendLiveFrame(frame, 1, answer, true, TextCapacity, TextTimeoutMs)) {
        return QStringLiteral("-");
    }
    QString out;
    // Stops at the first NUL, at the answer's length or after 20 bytes, whichever comes first.
    for (int i = 0; i < std::min(answer, FrameBuffer) && frame[i] != 0; ++i) {
        out += QChar(char16_t(frame[i]));
    }
    return out;
}

bool CUsMcDevice::QueryBattery(int &state, QString &stateText, int &level, int &voltage, int &current)
{
    // Code 11 asks for the battery state; the answer may fill up to 200 bytes, with 2000 ms
    // allowed.
    std::uint8_t frame[BatteryCapacity] = {11};
    int answer = 0;
    if (!SendLiveFrame(frame, 1, answer, true, BatteryCapacity, 2000)) {
        return false;
    }
    if (answer == 0) {
        state = 0;
        stateText = QStringLiteral("ERROR");
        return true;
    }
    // The byte array holds exactly the answer's length, not the whole buffer.
    return ReadBatteryText(QByteArray(reinterpret_cast<const char *>(frame), answer), state, stateText, level, voltage,
                           current);
}

bool CUsMcDevice::ReadBatteryText(const QByteArray &answer, int &state, QString &stateText, int &level, int &voltage,
                                  int &current)
{
    // Cut at 199 bytes and then at the first NUL, so stray buffer bytes are never parsed.
    QByteArray text = answer.left(BatteryText);
    const qsizetype end = text.indexOf('\0');
    if (end >= 0) {
        text.truncate(end);
    }
    // Unit letters and commas are stripped so only numbers and separators reach the parser: "85%
    // 4100mV" becomes "85 4100".
    for (const char unit : {'%', 'm', 'V', 'A', ','}) {
        text.replace(unit, QByteArray());
    }
    return ParseBatteryAnswer(text, state, stateText, level, voltage, current);
}

bool CUsMcDevice::SendControlFrame(std::uint8_t *frame, int length, std::uint8_t &status)
{
    // The answer lands in the frame buffer; each try sends the frame afresh.
    std::uint8_t original[FrameBuffer] = {};
    // Only the first 20 bytes are kept; the rest of original stays zero.
    std::copy_n(frame, std::min(length, FrameBuffer), original);
    for (int attempt = 0; attempt < 3; ++attempt) {
        status = 0;
        int answer = 0;
        // The frame is restored before each try, since the previous answer overwrote it.
        std::copy_n(original, FrameBuffer, frame);
        // No answer is expected, so a sent frame counts even when the instrument says nothing;
        // status then stays 0 and the call succeeds.
        if (!SendLiveFrame(frame, length, answer, false, FrameBuffer, 1000)) {
            status = 255;
            continue;
        }
        // A one-byte answer is the status; empty or longer answers leave status at 0.
        if (answer == 1) {
            status = frame[0];
        }
        if (status == 0) {
            return true;
        }
    }
    // Reached after three failed tries, so this is false, with status 255 or the last status byte.
    return status == 0;
}

bool CUsMcDevice::SendControl5(std::uint8_t value, std::uint8_t &status, bool)
{
    // A two-byte frame of code 5 and the value; the flag is ignored here.
    std::uint8_t frame[FrameBuffer] = {5, value};
    return SendControlFrame(frame, 2, status);
}

} // namespace Device

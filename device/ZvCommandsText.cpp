// Text exchanges: wake-up, one command line, one answer line.
#include "device/ZvCommands.h"

#include "device/ZvCommandsGuard.h"
#include "streams/Deadline.h"
#include "streams/IoStream.h"

#include <algorithm>
#include <cstring>

namespace Device {

namespace {

// Answers are C texts on the instrument's side: a NUL ends them.
void CutAtNul(QByteArray &text)
{
    // Only the first NUL counts: "1.2\0xy" becomes "1.2".
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0) {
        text.truncate(nul);
    }
}

// Fills a caller's C buffer of size bytes: what read brings (size - 1 at
// the most), NUL-ended; a stream failure leaves it empty.
template <typename Read>
int ReadIntoBuffer(char *buf, int size, Read read)
{
    // With no buffer or no room even for the NUL, nothing is written and 0 is returned.
    if (buf == nullptr || size < 1) {
        return 0;
    }
    // Ended up front, so the buffer holds an empty text even when the read yields nothing.
    buf[0] = 0;
    QByteArray bytes;
    // Asks for at most size - 1 bytes so that the NUL at buf[n] stays inside: size 64 takes up to
    // 63 bytes, with the NUL at index 63.
    const int n = RunGuarded(0, [&] { return read(bytes, size - 1); });
    std::memcpy(buf, bytes.constData(), std::size_t(n));
    buf[n] = 0;
    return n;
}

} // namespace

// Reads one byte at a time until LF, until CR in CR mode (m_crlf false), or until maxBytes. The
// line end stays in the line and is counted. In CR LF mode a CR is kept and reading goes on to the
// LF: "OK\r\n" returns 4. A line filled to maxBytes with no line end is returned as it is.
int CZvCommands::ReadLineBytes(QByteArray &line, int maxBytes)
{
    line.clear();
    while (line.size() < maxBytes) {
        std::uint8_t byte = 0;
        if (!RecvByte(byte)) {
            // A line cut by the time-out still counts when it ended in CR.
            if (!line.isEmpty() && line.back() == char(Cr)) {
                return int(line.size());
            }
            line.clear();
            return 0;
        }
        line.append(char(byte));
        if (byte == Lf || (byte == Cr && !m_crlf)) {
            break;
        }
    }
    return int(line.size());
}

// Works like ReadLineBytes, but each wait is bounded by one deadline for the whole answer. The
// deadline starts at ListingGatherMs and is stretched once by the unit count in the answer's
// length header. The stream's own time-outs are saved here and put back before returning.
int CZvCommands::ReadListingBytes(QByteArray &line, int maxBytes)
{
    line.clear();
    std::int32_t readMs = -1;
    std::int32_t writeMs = -1;
    // Without the saved time-outs nothing could be restored, so the stream is left untouched.
    if (!m_stream->GetTimeouts(readMs, writeMs)) {
        return 0;
    }
    // Used only as a clock; ElapsedMs is the time since this read began.
    const StreamIO::CDeadline started(-1);
    std::int64_t limitMs = ScaledMs(ListingGatherMs);
    bool sized = false;
    bool ended = false;
    while (line.size() < maxBytes) {
        // The time-out is adjusted only when a byte must be waited for; buffered or pending bytes
        // come at once.
        if (m_readPos >= m_readAhead.size() && m_stream->GetInputCount() == 0) {
            // A wait comes: no longer than what is left of the whole answer's time.
            const std::int64_t left = limitMs - started.ElapsedMs();
            if (left <= 0) {
                break;
            }
            // The wait is the smaller of the saved read time-out and the time left; a negative
            // saved value means the time left alone is used.
            m_stream->SetTimeouts(std::int32_t(readMs < 0 ? left : std::min<std::int64_t>(readMs, left)), writeMs);
        }
        std::uint8_t byte = 0;
        if (!RecvByte(byte)) {
            break;
        }
        line.append(char(byte));
        // The eight characters before the first ';' are read as hex. For example "LS 0000A000;"
        // gives 0xA000 = 40960 units, and the limit becomes ListingGatherMs + 40960 ×
        // ListingMsPerUnit, scaled. sized is set even when parsing fails, so only the first ';' is
        // tried.
        if (!sized && byte == ';' && line.size() >= 9) {
            // The first ';' ends the length header (behind an echo, if any).
            sized = true;
            bool ok = false;
            const std::uint32_t units = line.mid(line.size() - 9, 8).toUInt(&ok, 16);
            if (ok) {
                limitMs = ScaledMs(ListingGatherMs + std::int64_t(units) * ListingMsPerUnit);
            }
        }
        if (byte == Lf || (byte == Cr && !m_crlf)) {
            ended = true;
            break;
        }
    }
    m_stream->SetTimeouts(readMs, writeMs);
    // A partial answer is dropped unless a line end arrived, maxBytes was reached or the last byte
    // is CR.
    if (!ended && line.size() < maxBytes && !(!line.isEmpty() && line.back() == char(Cr))) {
        line.clear();
        return 0;
    }
    return int(line.size());
}

// Checks for no line end: bytes are gathered until maxBytes or until a receive fails. On failure
// the data is kept only when it ends in CR or LF; otherwise it is discarded and 0 returned.
int CZvCommands::ReadRawBytes(QByteArray &out, int maxBytes)
{
    out.clear();
    while (out.size() < maxBytes) {
        std::uint8_t byte = 0;
        if (!RecvByte(byte)) {
            if (!out.isEmpty() && (out.back() == char(Cr) || out.back() == char(Lf))) {
                return int(out.size());
            }
            out.clear();
            return 0;
        }
        out.append(char(byte));
    }
    return int(out.size());
}

int CZvCommands::ReadLine(char *buf, int size)
{
    return ReadIntoBuffer(buf, size, [this](QByteArray &line, int maxBytes) { return ReadLineBytes(line, maxBytes); });
}

// Consumes the LF that may follow a CR. Returns true only for an LF; any other byte goes back
// through Unread, so the next read still sees it.
bool CZvCommands::TakeLfBehindCr()
{
    std::uint8_t byte = 0;
    const bool waiting = m_readPos < m_readAhead.size() || m_stream->GetInputCount() > 0;
    if (!waiting) {
        // A LF sent with the CR follows within a few characters' time;
        // waiting the whole read time-out for one that never comes would
        // cost more than the answer itself.
        std::int32_t readMs = -1;
        std::int32_t writeMs = -1;
        // If the time-outs can be neither read nor set, no byte is read and the CR is treated as a
        // lone one.
        if (!m_stream->GetTimeouts(readMs, writeMs) || !m_stream->SetTimeouts(ScaledMs(LfGraceMs), writeMs)) {
            return false;
        }
        const bool got = RecvByte(byte);
        m_stream->SetTimeouts(readMs, writeMs);
        if (!got) {
            return false;
        }
    } else if (!RecvByte(byte)) {
        return false;
    }
    if (byte != Lf) {
        Unread(byte);
        return false;
    }
    return true;
}

// The text excludes the line end, but the returned count includes it. "AB\r\n" gives "AB" and 4;
// "AB\rX" gives "AB" and 3, with X pushed back. The LF after a CR is taken only while the count is
// below maxBytes.
int CZvCommands::ReadUntilLineEnd(QByteArray &text, int maxBytes)
{
    text.clear();
    return RunGuarded(0, [&] {
        int taken = 0;
        std::uint8_t byte = 0;
        while (taken < maxBytes && RecvByte(byte)) {
            ++taken;
            if (byte == Lf) {
                break;
            }
            if (byte == Cr) {
                if (taken < maxBytes && TakeLfBehindCr()) {
                    ++taken;
                }
                break;
            }
            text.append(char(byte));
        }
        return taken;
    });
}

int CZvCommands::ReadRaw(char *buf, int size)
{
    return ReadIntoBuffer(buf, size, [this](QByteArray &data, int maxBytes) { return ReadRawBytes(data, maxBytes); });
}

// A line containing LF is taken to start with the echoed command: everything through the first
// blank is removed, so "XY 12\r\n" becomes "12\r\n". It fails when there is no blank or the blank
// is the last byte. A line without LF is left as it is.
bool CZvCommands::DropEcho(QByteArray &line)
{
    if (!line.contains(char(Lf))) {
        return true;
    }
    const qsizetype blank = line.indexOf(' ');
    if (blank < 0 || blank + 1 >= line.size()) {
        return false;
    }
    line.remove(0, blank + 1);
    return true;
}

// Discards stale input, sends the wake-up byte and waits for one reply byte of any value. It then
// sends the command and reads one answer line. m_answer is cleared first, so any failure leaves it
// empty.
bool CZvCommands::SendTextCommand(QByteArrayView command, int timeoutMs)
{
    m_answer.clear();
    return RunGuarded(false, [&] {
        DiscardInput();
        if (!SendByte(WakeUp)) {
            return false;
        }
        if (!SetTimeouts(timeoutMs, timeoutMs)) {
            return false;
        }
        // USB and network links need a moment before the reply is there.
        if (!IsSerialLink()) {
            Pause(5);
        }
        std::uint8_t reply = 0;
        if (!RecvByte(reply)) {
            return false;
        }
        if (!SendLine(command)) {
            return false;
        }
        QByteArray line;
        if (ReadLineBytes(line, AnswerBufferSize - 2) <= 0) {
            return false;
        }
        // An empty command only checks that the instrument wakes; m_answer stays empty.
        if (command.isEmpty()) {
            return true;
        }
        if (!DropEcho(line)) {
            return false;
        }
        // Cut at the first CR, so only the first line of the answer is kept.
        const qsizetype cr = line.indexOf(char(Cr));
        if (cr >= 0) {
            line.truncate(cr);
        }
        CutAtNul(line);
        m_answer = line;
        // A '?' anywhere in the answer means refusal, but m_answer still keeps the text.
        return !line.contains('?');
    });
}

int CZvCommands::QueryText(QByteArrayView command, QByteArray &answer, int destSize, int timeoutMs, bool raw,
                           bool keepEcho)
{
    return QueryTextWith(command, answer, destSize, timeoutMs,
                         raw ? &CZvCommands::ReadRawBytes : &CZvCommands::ReadLineBytes, keepEcho);
}

// Returns 0 for bad arguments, send or set-up failures or a bad echo. Returns -1 when the
// instrument gives no wake-up reply or no answer. Otherwise it returns the answer length after
// trimming.
int CZvCommands::QueryTextWith(QByteArrayView command, QByteArray &answer, int destSize, int timeoutMs, LineReader read,
                               bool keepEcho)
{
    answer.clear();
    if (destSize <= 1) {
        return 0;
    }
    return RunGuarded(0, [&] {
        DiscardInput();
        if (!SendByte(WakeUp)) {
            return 0;
        }
        if (!SetTimeouts(timeoutMs, timeoutMs)) {
            return 0;
        }
        std::uint8_t reply = 0;
        if (!RecvByte(reply)) {
            return -1;
        }
        if (!SendLine(command)) {
            return 0;
        }
        QByteArray line;
        // Reads up to 19 bytes beyond destSize, room for echo and line end that are cut below:
        // destSize 100 reads at most 119 bytes.
        const int limit = destSize + 19;
        const int n = (this->*read)(line, limit);
        if (n <= 0) {
            return -1;
        }
        if (command.isEmpty()) {
            // An empty command yields "?" with length 1 instead of the line read.
            answer = "?";
            return 1;
        }
        if (!keepEcho && !DropEcho(line)) {
            return 0;
        }
        // Cut at the last CR, so multi-line raw answers keep their inner line ends.
        const qsizetype cr = line.lastIndexOf(char(Cr));
        if (cr >= 0) {
            line.truncate(cr);
        }
        CutAtNul(line);
        answer = line;
        return int(line.size());
    });
}

// A null command becomes empty. dest is always NUL-ended and holds at most destSize - 1 bytes. The
// returned value comes from QueryText and can be -1 or longer than what was copied.
int CZvCommands::QueryText(const char *command, char *dest, int destSize, int timeoutMs, bool raw, bool keepEcho)
{
    if (dest == nullptr || destSize < 1) {
        return 0;
    }
    dest[0] = 0;
    QByteArray answer;
    const int n = QueryText(QByteArrayView(command ? command : ""), answer, destSize, timeoutMs, raw, keepEcho);
    const int copy = int(std::min<qsizetype>(answer.size(), destSize - 1));
    std::memcpy(dest, answer.constData(), std::size_t(copy));
    dest[copy] = 0;
    return n;
}

// With ask false only the local flag changes. Otherwise the instrument is asked with "EC?" and
// switched only when its mode differs; m_crlf takes the new value only after success.
bool CZvCommands::SetLineEndMode(bool crlf, bool ask)
{
    if (!ask) {
        m_crlf = crlf;
        return true;
    }
    // The question and the switch are read in CR mode: a CR LF answer
    // leaves its LF behind, which is read here or discarded later.
    bool instrumentCrlf = false;
    const bool asked = RunGuarded(false, [&] {
        if (!SetTimeouts(8000, 4000)) {
            return false;
        }
        DiscardInput();
        if (!SendByte(WakeUp)) {
            return false;
        }
        std::uint8_t reply = 0;
        if (!RecvByte(reply)) {
            return false;
        }
        static constexpr std::uint8_t query[] = {'E', 'C', '?', Cr};
        if (!SendBytes(query, sizeof query)) {
            return false;
        }
        // Forced to CR mode so that ReadLineBytes stops at the CR of either kind of answer.
        m_crlf = false;
        QByteArray line;
        ReadLineBytes(line, AnswerBufferSize - 2);
        // A CR-ended answer longer than five bytes must be followed by LF to count as CR LF mode;
        // any other byte fails the call. A short or empty answer means CR mode.
        if (line.size() > 5 && line.contains(char(Cr))) {
            std::uint8_t lf = 0;
            if (!RecvByte(lf) || lf != Lf) {
                return false;
            }
            instrumentCrlf = true;
        }
        return true;
    });
    if (!asked) {
        return false;
    }
    if (instrumentCrlf != crlf && !SendTextCommand(crlf ? "EC1" : "EC0", 4000)) {
        return false;
    }
    m_crlf = crlf;
    return true;
}

std::int64_t CZvCommands::TransferTimeoutMs(std::uint64_t bytes, std::uint32_t factor, std::uint32_t rate)
{
    // For example 32768 bytes at factor 2 and rate 11520: 65536000 / 11520 = 5688, plus 200 gives
    // 5888 ms, inside the 4000 to MaxTransferTimeout clamp.
    if (rate == 0) {
        rate = DefaultRate;
    }
    // 64-bit throughout: the product overflows 32 bits above about 2 MB.
    const std::uint64_t ms = bytes * factor * 1000 / rate + 200;
    return std::int64_t(std::clamp<std::uint64_t>(ms, 4000, MaxTransferTimeout));
}

bool CZvCommands::SetTransferTimeouts(std::uint32_t bytes, std::uint32_t factor)
{
    return RunGuarded(false, [&] {
        // The rate is the stream's bytes per second; 0 falls back to DefaultRate.
        const std::int64_t ms = TransferTimeoutMs(bytes, factor, m_stream->GetBytesPerSecond());
        return SetTimeouts(ms, ms);
    });
}

} // namespace Device

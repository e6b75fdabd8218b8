// Binary command frames: C0+n, command code, n payload bytes; answered by a
// count byte with data, an extended answer with a checksum, or a status.
#include "device/ZvCommands.h"

#include "platform/OutParam.h"

#include "device/ZvCommandsGuard.h"
#include "streams/Crc.h"
#include "streams/IoStream.h"
#include "streams/StopWatch.h"

#include <algorithm>
#include <cstring>

namespace Device {

namespace {

// SendBinary takes at most 30 payload bytes, and BinaryCommand and BinaryRequest at most 47, so
// the first frame byte stays between C0 and EF.
constexpr int kMaxShortPayload = 30;
constexpr int kMaxPayload = 47;

// Command F4 with payload 10 05 gives the frame C2 F4 10 05. The payload pointer is only read when
// payloadLength is above 0.
QByteArray Frame(std::uint8_t command, const std::uint8_t *payload, int payloadLength)
{
    QByteArray frame;
    frame.reserve(payloadLength + 2);
    frame.append(char(0xC0 + payloadLength));
    frame.append(char(command));
    if (payloadLength > 0) {
        frame.append(reinterpret_cast<const char *>(payload), payloadLength);
    }
    return frame;
}

// Three bytes, low byte first: 34 12 00 gives 0x1234.
std::uint32_t Le24(const std::uint8_t *b)
{
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16;
}

// The checksum behind the length data bytes of an extended answer in
// buffer. A kind without checksum has nothing to compare, and then the
// buffer may be null.
bool ChecksumMatches(std::uint8_t kind, const std::uint8_t *buffer, std::uint32_t length)
{
    // The stored checksum is compared at buffer + length, so buffer must hold the whole total that
    // RecvAnswerHeader gave.
    const QByteArray expected = CZvCommands::AnswerChecksum(kind, buffer, length);
    return expected.isEmpty() || std::memcmp(expected.constData(), buffer + length, std::size_t(expected.size())) == 0;
}

} // namespace

// The number of checksum bytes behind an extended answer's data; it is the difference between the
// header's length and its total.
int CZvCommands::AnswerChecksumSize(std::uint8_t kind)
{
    switch (kind) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 4;
    default: return 0;
    }
}

QByteArray CZvCommands::AnswerChecksum(std::uint8_t kind, const std::uint8_t *data, std::size_t length)
{
    // The CRC steps give 0 for no data; the published start values are
    // applied here, so that an empty answer checks as the standards say.
    QByteArray out;
    switch (kind) {
    case 1: out.append(char(length ? Crc8Update(data, length, 0) : 0)); break;
    case 2: {
        const std::uint16_t crc = length ? Crc16Update(data, length, 0) : 0;
        out.append(char(crc & 0xFF));
        out.append(char(crc >> 8));
        break;
    }
    case 4: {
        // Only CRC-32 starts at all ones and is inverted at the end; the 8- and 16-bit kinds start
        // at zero. Every result is appended low byte first.
        const std::uint32_t crc = length ? Crc32Update(data, length, 0xFFFFFFFF) ^ 0xFFFFFFFF : 0;
        for (int i = 0; i < 4; ++i) {
            out.append(char((crc >> (8 * i)) & 0xFF));
        }
        break;
    }
    default: break;
    }
    return out;
}

std::uint16_t CZvCommands::Checksum16(const std::uint8_t *bytes, std::size_t length)
{
    // This is the negated 16-bit sum: bytes adding up to 0x0123 give 0xFEDD, so the data plus the
    // checksum sum to 0 modulo 0x10000. A sum of 0 gives 0.
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < length; ++i) {
        sum += bytes[i];
    }
    return std::uint16_t(0x10000 - (sum & 0xFFFF));
}

int CZvCommands::SendBinary(std::uint8_t command, int payloadLength, std::uint8_t *buffer, int expectedLength,
                            int timeoutMs)
{
    // Returns -1 for bad arguments, a failed send or a count byte other than expectedLength, and 0
    // as soon as the frame is sent when no answer is expected. Otherwise it returns the number of
    // answer bytes read, which is below the count when the link falls silent.
    if (payloadLength < 0 || payloadLength > kMaxShortPayload || expectedLength < 0 ||
        expectedLength > ExtendedAnswer || timeoutMs < 0 ||
        (buffer == nullptr && (payloadLength > 0 || expectedLength > 0))) {
        return -1;
    }
    bool shortened = false;
    const int result = RunGuarded(-1, [&] {
        DiscardInput();
        const QByteArray frame = Frame(command, buffer, payloadLength);
        if (!SendBytes(frame.constData(), std::uint32_t(frame.size()))) {
            return -1;
        }
        if (expectedLength == 0) {
            return 0;
        }
        if (!SetTimeouts(timeoutMs, timeoutMs)) {
            return -1;
        }
        std::uint8_t count = 0;
        if (!RecvByte(count) || count > ExtendedAnswer || count != expectedLength) {
            return -1;
        }
        // The answer's bytes follow the count at once; a gap means it broke.
        if (timeoutMs > 50) {
            // The 50 ms limit is set back to timeoutMs after the guarded steps, whatever their
            // result, so later calls keep the caller's time-out.
            SetTimeouts(50, 50);
            shortened = true;
        }
        int got = 0;
        // buffer must hold expectedLength bytes; count equals it, so the loop never writes past
        // that.
        while (got < count && RecvByte(buffer[got])) {
            ++got;
        }
        return got;
    });
    if (shortened) {
        RunGuarded(false, [&] { return SetTimeouts(timeoutMs, timeoutMs); });
    }
    return result;
}

bool CZvCommands::RecvKeeping(std::uint8_t *buffer, std::uint32_t room, std::uint32_t length)
{
    // With room 10 and length 25, the first 10 bytes are kept and the other 15 are read and
    // dropped.
    const std::uint32_t keep = std::min(room, length);
    return RecvExact(buffer, keep) && Skip(length - keep);
}

bool CZvCommands::RecvAnswerHeader(std::uint8_t &kind, std::uint32_t &length, std::uint32_t &total)
{
    std::uint8_t header[4];
    if (!RecvExact(header, 4)) {
        return false;
    }
    kind = header[0];
    // The header is a kind byte followed by a 24-bit data length. Kind 2 with length 256 gives a
    // total of 258.
    length = Le24(header + 1);
    total = length + std::uint32_t(AnswerChecksumSize(kind));
    return true;
}

int CZvCommands::BinaryCommand(std::uint8_t command, int payloadLength, std::uint8_t *buffer, int bufferSize,
                               int timeoutMs)
{
    if (payloadLength < 0 || payloadLength > kMaxPayload || timeoutMs < 0 || bufferSize < 0 ||
        (buffer == nullptr && (payloadLength > 0 || bufferSize > 0))) {
        return ResultBadArgs;
    }
    return RunGuarded(ResultCommError, [&] {
        if (!SetTimeouts(timeoutMs, timeoutMs)) {
            return ResultCommError;
        }
        DiscardInput();
        const QByteArray frame = Frame(command, buffer, payloadLength);
        if (!SendBytes(frame.constData(), std::uint32_t(frame.size()))) {
            return ResultCommError;
        }
        std::uint8_t first = 0;
        if (!RecvByte(first)) {
            return ResultCommError;
        }
        // A first byte of 0 or above 239 is a status and comes back as it is. 1 to 238 is a plain
        // answer of that many bytes, and 239 introduces an extended answer.
        if (first == 0 || first > ExtendedAnswer) {
            return int(first);
        }
        if (first < ExtendedAnswer) {
            const int count = first;
            // The count is returned even when it exceeds bufferSize, so a result above bufferSize
            // means that bytes were dropped.
            if (!RecvKeeping(buffer, std::uint32_t(bufferSize), std::uint32_t(count))) {
                return ResultCommError;
            }
            return count;
        }
        std::uint8_t kind = 0;
        std::uint32_t length = 0;
        std::uint32_t total = 0;
        if (!RecvAnswerHeader(kind, length, total)) {
            return ResultCommError;
        }
        // This returns bufferSize, not the length. When bufferSize exceeds length, the kept bytes
        // include part of the checksum.
        if (std::uint32_t(bufferSize) < total) {
            // Larger than the caller can take: the checksum cannot be checked.
            if (!RecvKeeping(buffer, std::uint32_t(bufferSize), total)) {
                return ResultCommError;
            }
            return bufferSize;
        }
        if (!RecvExact(buffer, total)) {
            return ResultCommError;
        }
        if (!ChecksumMatches(kind, buffer, length)) {
            return ResultChecksum;
        }
        // The data length, without the checksum bytes that buffer holds behind the data.
        return int(length);
    });
}

int CZvCommands::BinaryRequest(std::uint8_t command, std::uint8_t *buffer, int payloadLength, int *received,
                               int bufferSize, int timeoutMs, int totalMs, CCallback *callback)
{
    if (payloadLength < 0 || payloadLength > kMaxPayload || timeoutMs < 0 || buffer == nullptr || bufferSize < 1) {
        return ReqBadArgs;
    }
    int ignored = 0;
    // received may be null, and count then writes to a local. It stays 0 on the results that carry
    // no answer data.
    int &count = received ? *received : ignored;
    count = 0;
    return RunGuarded(int(ReqCommError), [&] {
        DiscardInput();
        if (!SetTimeouts(timeoutMs, timeoutMs)) {
            return int(ReqCommError);
        }
        const QByteArray frame = Frame(command, buffer, payloadLength);
        if (!SendBytes(frame.constData(), std::uint32_t(frame.size()))) {
            return int(ReqCommError);
        }
        std::uint8_t first = 0;
        if (!RecvByte(first)) {
            return int(ReqCommError);
        }
        if (first == 0) {
            return int(ReqOk);
        }
        if (first > ExtendedAnswer) {
            // A status byte above 239 is handed back in buffer[0], while the result is
            // ReqCommError.
            buffer[0] = first;
            return int(ReqCommError);
        }
        if (first < ExtendedAnswer) {
            // When the buffer is too small, the answer is still read whole, and count reports its
            // full size, not what was kept.
            if (bufferSize < first) {
                if (!RecvKeeping(buffer, std::uint32_t(bufferSize), first)) {
                    return int(ReqCommError);
                }
                count = first;
                return int(ReqTooLong);
            }
            // A short read leaves count at what arrived and gives ReqCommError.
            count = int(Recv(buffer, first));
            return count == first ? int(ReqOk) : int(ReqCommError);
        }
        std::uint8_t kind = 0;
        std::uint32_t length = 0;
        std::uint32_t total = 0;
        if (!RecvAnswerHeader(kind, length, total)) {
            return int(ReqCommError);
        }
        if (std::uint32_t(bufferSize) < total) {
            if (!RecvKeeping(buffer, std::uint32_t(bufferSize), total)) {
                return int(ReqCommError);
            }
            // Here count is the data length; the checksum bytes are not counted.
            count = int(length);
            return int(ReqTooLong);
        }
        CStopWatch watch;
        // totalMs bounds the whole extended read only when it is at least twice timeoutMs;
        // otherwise each read simply has timeoutMs. With totalMs 10000 and timeoutMs 2000, the
        // loop stops once 8000 ms have passed with bytes still missing.
        const bool limited = std::int64_t(totalMs) >= 2 * std::int64_t(timeoutMs);
        if (limited) {
            watch.SetRunning(true);
        }
        std::uint32_t got = 0;
        while (got < total) {
            const std::uint32_t part = RecvSome(buffer + got, total - got);
            if (part == 0) {
                break;
            }
            got += part;
            // The percentage is taken over the total, checksum bytes included, and is reported as
            // stage 1.
            Progress(callback, int(std::uint64_t(got) * 100 / total), 1, 0);
            if (limited && got < total) {
                const std::int64_t left = std::int64_t(totalMs) - std::int64_t(watch.ElapsedMs());
                if (left <= timeoutMs) {
                    break;
                }
            }
        }
        if (got < total) {
            count = int(got);
            return int(ReqCommError);
        }
        // count becomes the data length before the checksum is checked, so it is set on
        // ReqChecksum too.
        count = int(length);
        if (!ChecksumMatches(kind, buffer, length)) {
            return int(ReqChecksum);
        }
        return int(ReqOk);
    });
}

std::int32_t CZvCommands::GetHardwareId()
{
    std::uint8_t answer[4] = {};
    // The four answer bytes form a value read low byte first. Any failure, a short answer
    // included, gives -1.
    if (SendBinary(0xF1, 0, answer, 4, 4000) != 4) {
        return -1;
    }
    return std::int32_t(std::uint32_t(answer[0]) | std::uint32_t(answer[1]) << 8 | std::uint32_t(answer[2]) << 16 |
                        std::uint32_t(answer[3]) << 24);
}

bool CZvCommands::SetRemoteMode(bool on, unsigned timeoutMs)
{
    std::uint8_t buffer[2] = {0x11, 0x00};
    if (on) {
        buffer[0] = 0x10;
        // The time-out in whole seconds, rounded up and kept below 255: 4500 ms gives 5.
        buffer[1] = std::uint8_t(((std::uint64_t(timeoutMs) + 999) / 1000) % 255);
    }
    // The instrument only confirms; the value of its byte carries nothing.
    return SendBinary(0xF4, 2, buffer, 1, 4000) == 1;
}

bool CZvCommands::SendModeControl()
{
    std::uint8_t buffer[2] = {0x12, 0xD0};
    // No answer is awaited, so the result is true once the frame is sent.
    return SendBinary(0xF4, 2, buffer, 0, 20000) == 0;
}

bool CZvCommands::SwitchMode(std::uint8_t mode, bool *switched, CCallback *callback, int waitFactor)
{
    // switched stays false unless the query with sub-code 2 was sent. A false result after that
    // point still leaves it true.
    SetOut(switched, false);
    // The low four bits of mode are the argument of the queries, and bit 0x10 asks for the link to
    // be closed and reopened.
    const std::uint8_t m = mode & 0x0F;
    const bool reopen = (mode & 0x10) != 0;
    auto query = [&](std::uint8_t sub, std::uint8_t arg, std::uint8_t *answer, int expected) {
        answer[0] = sub;
        answer[1] = arg;
        return SendBinary(0xF4, 2, answer, expected, 4000);
    };
    std::uint8_t buf[4] = {};
    // The first query must answer 1, or nothing further is tried.
    if (query(0x00, m, buf, 1) != 1 || buf[0] != 1) {
        return false;
    }
    if (query(0x01, m, buf, 1) != 1) {
        return false;
    }
    auto cycleLink = [&] {
        return RunGuarded(false, [&] {
            m_stream->Close();
            m_readAhead.clear();
            m_readPos = 0;
            return m_stream->Reopen();
        });
    };
    // An answer of 1 to the second query ends the call with no further query sent. When bit 0x10
    // is set, the link is only closed and reopened.
    if (buf[0] == 1) {
        return !reopen || cycleLink();
    }
    std::uint32_t duration = 0;
    if (m != 0) {
        if (query(0x03, m, buf, 3) != 3) {
            return false;
        }
        // A 24-bit duration that is later used as a wait in milliseconds; 0 fails. When m is 0, no
        // duration is asked for and none is waited.
        duration = Le24(buf);
        if (duration == 0) {
            return false;
        }
    }
    if (query(0x02, m, buf, 0) != 0) {
        return false;
    }
    SetOut(switched, true);
    // When m is 0, or when bit 0x20 is set with low nibble 1 (for example 0x21 or 0x31), the call
    // returns without waiting or confirming.
    if (m == 0 || (mode & 0x2F) == 0x21) {
        return true;
    }
    if (duration > 100) {
        Progress(callback, 0, 1, int(duration + 100));
    }
    if (reopen) {
        Pause(100);
        RunGuarded(false, [&] {
            m_stream->Close();
            return true;
        });
    }
    // The wait is waitFactor percent of the duration, with 0 counting as 100: a duration of 3000
    // with factor 150 waits 4500 ms.
    Pause(std::int64_t(waitFactor ? waitFactor : 100) * duration / 100);
    if (reopen) {
        const bool opened = RunGuarded(false, [&] {
            // The read-ahead is dropped so that no byte buffered from the closed link is read from
            // the reopened one.
            m_readAhead.clear();
            m_readPos = 0;
            return m_stream->Reopen();
        });
        if (!opened) {
            return false;
        }
    }
    // The confirming query repeats m, except that a mode whose low five bits are 0x14 is confirmed
    // with 12.
    const std::uint8_t confirm = (mode & 0x1F) == 0x14 ? 12 : m;
    return query(0x01, confirm, buf, 1) == 1 && buf[0] == 1;
}

bool CZvCommands::Resync()
{
    static constexpr std::uint8_t frame[] = {0xC8, 0xF6, 0x00, 0x05, 0x55, 0x5A, 0xAA, 0xAF, 0xFF, 0xF0};
    return RunGuarded(false, [&] {
        // These read and write limits stay in force after the call.
        SetTimeouts(2500, 500);
        // There are up to three sends, each followed by reading up to three bytes. The first F0
        // byte means success, and a failed read moves on to the next send.
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!SendBytes(frame, sizeof frame)) {
                return false;
            }
            Pause(50);
            for (int i = 0; i < 3; ++i) {
                std::uint8_t byte = 0;
                if (!RecvByte(byte)) {
                    break;
                }
                if (byte == 0xF0) {
                    return true;
                }
            }
        }
        return false;
    });
}

bool CZvCommands::SendFrame(const std::uint8_t *bytes, std::uint32_t length, std::uint8_t acknowledge)
{
    if (bytes == nullptr && length > 0) {
        return false;
    }
    return RunGuarded(false, [&] {
        if (!SendBytes(bytes, length)) {
            return false;
        }
        // An acknowledge of 0 means no answer is read. Otherwise exactly one byte is read, and it
        // must equal acknowledge. bytes may be null only with a length of 0.
        if (acknowledge == 0) {
            return true;
        }
        std::uint8_t answer = 0;
        return RecvByte(answer) && answer == acknowledge;
    });
}

} // namespace Device

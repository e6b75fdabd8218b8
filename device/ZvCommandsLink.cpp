// The command object's access to its stream: time-outs, writes, and reads
// through a small read-ahead.
#include "device/ZvCommands.h"

#include "device/Clock.h"
#include "device/ZvCommandsGuard.h"
#include "streams/Deadline.h"
#include "streams/IoStream.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace Device {

namespace {

std::atomic<double> g_timeoutScale{1.0};

// Large enough for a listing or a block to come in few reads, small enough
// to stay on the stack of no one (it lives in the object).
constexpr std::uint32_t kReadAheadMax = 64 * 1024;

} // namespace

CZvCommands::CZvCommands(StreamIO::CIoStream *stream) : m_stream(stream) {}

CZvCommands::~CZvCommands() = default;

CScopedRestore CZvCommands::ScaleTimeoutsForTesting(double factor)
{
    const double previous = g_timeoutScale.exchange(factor > 0 ? factor : 1.0);
    return CScopedRestore([previous] { g_timeoutScale.store(previous); });
}

double CZvCommands::TimeoutScale()
{
    return g_timeoutScale.load();
}

std::int32_t CZvCommands::ScaledMs(std::int64_t ms)
{
    if (ms < 0) {
        return -1;
    }
    const double scale = g_timeoutScale.load();
    std::int64_t scaled = ms;
    if (scale != 1.0) {
        scaled = std::max<std::int64_t>(1, std::llround(double(ms) * scale));
    }
    return std::int32_t(std::min<std::int64_t>(scaled, INT32_MAX));
}

void CZvCommands::SetCancelHook(CancelHook hook, std::uint32_t argument)
{
    m_cancelHook = hook;
    m_cancelArgument = argument;
}

bool CZvCommands::IsCancelled() const
{
    return m_cancelHook != nullptr && m_cancelHook(m_cancelArgument);
}

bool CZvCommands::IsSerialLink() const
{
    // Serial ports may be named plainly or in device form ("\\.\COM3").
    QString name = m_stream->GetName().toUpper();
    if (name.startsWith(QLatin1String("\\\\.\\"))) {
        name.remove(0, 4);
    }
    return name.startsWith(QLatin1String("COM"));
}

bool CZvCommands::IsSocketLink() const
{
    return m_stream->GetName().startsWith(QLatin1String("IP:"), Qt::CaseInsensitive);
}

void CZvCommands::DiscardInput()
{
    m_readAhead.clear();
    m_readPos = 0;
    m_stream->PurgeInput();
}

bool CZvCommands::SetTimeouts(std::int64_t readMs, std::int64_t writeMs)
{
    return m_stream->SetTimeouts(ScaledMs(readMs), ScaledMs(writeMs));
}

bool CZvCommands::SendBytes(const void *data, std::uint32_t length)
{
    if (length == 0) {
        return true;
    }
    return m_stream->Write(data, length) == length;
}

bool CZvCommands::SendLine(QByteArrayView command)
{
    // One write: split, the CR would wait for the acknowledgement of the
    // command on links that gather small segments.
    QByteArray line;
    line.reserve(command.size() + 1);
    line.append(command).append(char(Cr));
    return SendBytes(line.constData(), std::uint32_t(line.size()));
}

bool CZvCommands::SendByte(std::uint8_t value)
{
    return SendBytes(&value, 1);
}

bool CZvCommands::RecvByte(std::uint8_t &value)
{
    if (m_readPos < m_readAhead.size()) {
        value = m_readAhead[m_readPos++];
        return true;
    }
    m_readAhead.clear();
    m_readPos = 0;
    // Take what is already waiting in one read; otherwise wait for one byte
    // only, so that nothing beyond the answer is asked for.
    const std::uint32_t waiting = std::min(m_stream->GetInputCount(), kReadAheadMax);
    if (waiting > 1) {
        m_readAhead.resize(waiting);
        const std::uint32_t got = m_stream->Read(m_readAhead.data(), waiting);
        m_readAhead.resize(got);
        if (got > 0) {
            value = m_readAhead[0];
            m_readPos = 1;
            return true;
        }
    }
    return m_stream->Read(&value, 1) == 1;
}

void CZvCommands::Unread(std::uint8_t value)
{
    if (m_readPos > 0 && m_readAhead[m_readPos - 1] == value) {
        --m_readPos;
    } else {
        m_readAhead.insert(m_readAhead.begin() + std::ptrdiff_t(m_readPos), value);
    }
}

std::uint32_t CZvCommands::Recv(void *data, std::uint32_t length)
{
    auto *out = static_cast<std::uint8_t *>(data);
    std::int32_t readMs = -1;
    std::int32_t writeMs = -1;
    const bool timed = m_stream->GetTimeouts(readMs, writeMs) && readMs >= 0;
    // One deadline for the whole request: a stream that returns early with
    // part of it is asked again for the rest, but only for what is left of
    // the read time-out, so a stalled body fails after one time-out.
    const StreamIO::CDeadline deadline(timed ? readMs : -1);
    std::uint32_t done = 0;
    bool shortened = false;
    while (done < length) {
        if (done > 0 && timed) {
            const int left = deadline.RemainingMs();
            if (left == 0) {
                break;
            }
            m_stream->SetTimeouts(left, writeMs);
            shortened = true;
        }
        const std::uint32_t got = RecvSome(out + done, length - done);
        if (got == 0) {
            break;
        }
        done += got;
    }
    if (shortened) {
        m_stream->SetTimeouts(readMs, writeMs);
    }
    return done;
}

std::uint32_t CZvCommands::RecvSome(void *data, std::uint32_t length)
{
    if (length == 0) {
        return 0;
    }
    if (m_readPos < m_readAhead.size()) {
        const auto take = std::uint32_t(std::min<std::size_t>(length, m_readAhead.size() - m_readPos));
        std::memcpy(data, m_readAhead.data() + m_readPos, take);
        m_readPos += take;
        return take;
    }
    return m_stream->Read(data, length);
}

bool CZvCommands::RecvU32(std::uint32_t &value)
{
    std::uint8_t b[4];
    if (!RecvExact(b, 4)) {
        return false;
    }
    value = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    return true;
}

bool CZvCommands::Skip(std::uint64_t length)
{
    std::uint8_t scratch[4096];
    while (length > 0) {
        const auto part = std::uint32_t(std::min<std::uint64_t>(length, sizeof scratch));
        if (!RecvExact(scratch, part)) {
            return false;
        }
        length -= part;
    }
    return true;
}

void CZvCommands::Pause(std::int64_t ms) const
{
    if (ms > 0) {
        Clock::Sleep(ScaledMs(ms));
    }
}

bool CZvCommands::WakeInstrument()
{
    DiscardInput();
    if (!SendByte(WakeUp)) {
        return false;
    }
    std::uint8_t reply = 0;
    return RecvByte(reply);
}

} // namespace Device

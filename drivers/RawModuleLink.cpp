/*
 * Sends text or raw bytes to a radio module on a bare stream, each time first setting both stream
 * time-outs to 1000 ms scaled by CZvCommands::ScaledMs, then returns what one read brings back.
 */
#include "drivers/RawModuleLink.h"

#include "device/ZvCommands.h"
#include "platform/Ansi.h"
#include "streams/IoStream.h"

#include <cstring>

namespace Device {

namespace {

constexpr int RawTimeoutMs = 1000;

void SetRawTimeouts(StreamIO::CIoStream &stream)
{
    const std::int32_t ms = CZvCommands::ScaledMs(RawTimeoutMs);
    stream.SetTimeouts(ms, ms);
}

} // namespace

QString RawModuleCommand(StreamIO::CIoStream &stream, const QByteArray &text)
{
    // 254 bytes of text plus the wake-up byte and CR make at most 256 bytes on the line.
    if (text.size() > 254) {
        return {};
    }
    QByteArray line;
    line.append(char(CZvCommands::WakeUp)).append(text).append(char(CZvCommands::Cr));
    SetRawTimeouts(stream);
    if (stream.Write(line.constData(), std::uint32_t(line.size())) == 0) {
        return {};
    }
    // The buffer is zeroed and only 255 bytes are read, so the reply stays terminated; strnlen
    // cuts it at the first NUL or at the count read.
    char reply[256] = {};
    const std::uint32_t got = stream.Read(reply, 255);
    return Ansi::ToUnicode(QByteArrayView(reply, qsizetype(::strnlen(reply, got))));
}

int RawModuleExchange(StreamIO::CIoStream &stream, const QByteArray &bytes, char *reply)
{
    if (reply == nullptr) {
        return -1;
    }
    SetRawTimeouts(stream);
    if (stream.Write(bytes.constData(), std::uint32_t(bytes.size())) == 0) {
        return -1;
    }
    return int(stream.Read(reply, 50));
}

} // namespace Device

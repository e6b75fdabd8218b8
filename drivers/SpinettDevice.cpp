/*
 * Drives the type-1 hardness testers on the long-frame base, with frames going long from 32
 * payload bytes. It maps four model codes to display names and takes over one command, the
 * 129-byte dump, which it writes and reads itself instead of through the usual long-frame path.
 */
#include "drivers/SpinettDevice.h"

#include "device/ZvCommands.h"
#include "streams/IoStream.h"

namespace Device {

namespace {

constexpr std::uint8_t DumpCommand = 0xD0;

} // namespace

CSpinettDevice::CSpinettDevice() : CLongFrameDevice(DevSpinett, 32) {}

QString CSpinettDevice::GetTypeName()
{
    return GetDeviceTypeName(DevSpinett);
}

QString CSpinettDevice::ModelName(const QString &code) const
{
    // Codes are compared exactly, including the trailing space in the second-generation codes; any
    // other code is returned unchanged.
    static const std::pair<const char *, const char *> names[] = {
        {"SPINETT", "Harvolt Spinett 1"},
        {"CADETTO", "Harvolt Cadetto 1"},
        {"Spine2 ", "Harvolt Spinett 2"},
        {"Cadet2 ", "Harvolt Cadetto 2"},
    };
    for (const auto &[model, name] : names) {
        if (code == QLatin1String(model)) {
            return QString::fromLatin1(name);
        }
    }
    return code;
}

bool CSpinettDevice::SpecialCommand(std::uint8_t command, int payloadLength, std::uint8_t *buffer, int bufferSize,
                                    int timeoutMs, int &result)
{
    // Only command 0xD0 with the single payload byte '0' is handled here; everything else goes the
    // usual way.
    if (command != DumpCommand || payloadLength != 1 || buffer[0] != '0') {
        return false;
    }
    // The dump does not fit a smaller buffer: refused before anything goes out.
    if (bufferSize < DumpSize) {
        result = CZvCommands::ResultBadArgs;
        return true;
    }
    // From here on the command counts as handled; result stays a communication error unless all
    // 129 bytes arrive.
    result = CZvCommands::ResultCommError;
    m_stream->PurgeInput();
    const std::uint8_t head[2] = {0xC1, DumpCommand};
    // The start byte and the command go out as two one-byte writes before the time-outs are set,
    // and the payload byte follows after.
    m_stream->Write(head, 1);
    m_stream->Write(head + 1, 1);
    const std::int32_t ms = CZvCommands::ScaledMs(timeoutMs);
    if (!m_stream->SetTimeouts(ms, ms) || m_stream->Write(buffer, 1) != 1) {
        return true;
    }
    std::uint32_t got = 0;
    while (got < DumpSize) {
        const std::uint32_t n = m_stream->Read(buffer + got, DumpSize - got);
        if (n == 0) {
            break;
        }
        got += n;
    }
    if (got == DumpSize) {
        result = DumpSize;
    }
    return true;
}

} // namespace Device

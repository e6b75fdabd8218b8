#include "drivers/UCILiveDevice.h"

#include "device/ZvCommands.h"
#include "platform/FileException.h"
#include "streams/IoStream.h"

namespace Device {

CUCILiveDevice::CUCILiveDevice() : CBleProbeDevice(DevUCILive, Family::Uci) {}

QString CUCILiveDevice::GetTypeName()
{
    return GetDeviceTypeName(DevUCILive);
}

bool CUCILiveDevice::WriteHardwareRevision(const QString &text)
{
    // An empty text is refused before the size check.
    return !text.isEmpty() && IsWritableText(text, AnswerBuffer) && SendWrite("WDHWVe", text);
}

bool CUCILiveDevice::WriteSerialData(const QString &text)
{
    return IsWritableText(text, MaxSerialData) && SendWrite("WDSeDa", text);
}

bool CUCILiveDevice::SetOpmMode(bool on)
{
    if (!Switch(on, "OPM_ON", "OPM_OFF")) {
        return false;
    }
    // Stored only after the instrument accepts the switch, so GetOpmMode reports the last state
    // that was accepted.
    m_opm = on;
    return true;
}

bool CUCILiveDevice::WriteModuleHardwareVersion(const QString &text)
{
    return !text.isEmpty() && IsWritableText(text, AnswerBuffer) && SendWrite("WMHWVe", text);
}

int CUCILiveDevice::ReadFrame(std::uint8_t *buffer, int capacity, int timeoutMs)
{
    if (!m_stream || buffer == nullptr) {
        return 255;
    }
    try {
        // The header gets its own scaled 256 ms wait; the caller's time-out applies only to the
        // body.
        const std::int32_t headerMs = CZvCommands::ScaledMs(256);
        if (!m_stream->SetTimeouts(headerMs, headerMs)) {
            return 255;
        }
        std::uint8_t header = 0;
        if (m_stream->Read(&header, 1) != 1) {
            return 0;
        }
        // The low nibble n gives n + 1 bytes: header 0xC3 gives (0xC3 + 0x41) & 0xFF = 4, and 0xC0
        // gives 1, so a frame holds at most 16 bytes.
        const int count = (header + 0x41) & 0xFF;
        if ((header & 0xF0) != 0xC0 || count > capacity) {
            // Purging drops the rest of the unusable frame so the next read does not begin
            // mid-frame.
            m_stream->PurgeInput();
            return 252;
        }
        const std::int32_t ms = CZvCommands::ScaledMs(timeoutMs);
        if (!m_stream->SetTimeouts(ms, ms)) {
            return 255;
        }
        std::uint32_t done = 0;
        while (done < std::uint32_t(count)) {
            const std::uint32_t got = m_stream->Read(buffer + done, std::uint32_t(count) - done);
            if (got == 0) {
                break;
            }
            done += got;
        }
        // A body cut short is treated like a bad header; the partial bytes stay in buffer but are
        // not counted.
        if (done < std::uint32_t(count)) {
            m_stream->PurgeInput();
            return 252;
        }
        return count;
    } catch (const FileException &) {
        return 252;
    }
}

} // namespace Device

#include "drivers/HumitrackDevice.h"

#include "device/ZvCommands.h"
#include "platform/FileException.h"
#include "platform/UiHooks.h"
#include "streams/IoStream.h"

namespace Device {

namespace {

constexpr int ReadTimeoutMs = 2000;
constexpr int WriteTimeoutMs = 1000;
constexpr int MaxBytes = 50;
constexpr int ReadingsNeeded = 4;

// The reading at the start of a line as "%lf" takes it; false when the line
// does not begin with a number.
bool ScanReading(const QByteArray &line, double &value)
{
    QByteArray text = line.trimmed();
    // The longest leading part that reads as a number.
    for (qsizetype length = text.size(); length > 0; --length) {
        bool ok = false;
        value = text.left(length).toDouble(&ok);
        if (ok) {
            return true;
        }
    }
    return false;
}

} // namespace

CHumitrackDevice::CHumitrackDevice() : CClassicTextDevice(DevHumitrack, STraits{}) {}

QString CHumitrackDevice::GetTypeName()
{
    return GetDeviceTypeName(DevHumitrack);
}

bool CHumitrackDevice::HearsReadings(const std::function<bool(char &)> &next)
{
    bool inLine = false;
    QByteArray line;
    int counted = 0;
    for (int i = 0; i < MaxBytes; ++i) {
        char c = 0;
        if (!next(c)) {
            return false;
        }
        if (c == '\n') {
            inLine = true;
            line.clear();
        } else if (inLine && c == '\r') {
            if (line.isEmpty()) {
                return false;
            }
            double value = 0;
            // A line without a number does not count.
            if (ScanReading(line, value) && value >= -1 && value <= 99999 && ++counted == ReadingsNeeded) {
                return true;
            }
            inLine = false;
            line.clear();
        } else if (inLine) {
            line += c;
        }
    }
    return false;
}

bool CHumitrackDevice::Identify(TDeviceIdent &)
{
    if (!m_commands || !IsStreamOpen()) {
        return false;
    }
    try {
        if (!m_stream->SetTimeouts(CZvCommands::ScaledMs(ReadTimeoutMs), CZvCommands::ScaledMs(WriteTimeoutMs))) {
            return false;
        }
        m_stream->PurgeInput();
        CWaitCursorScope waitCursor;
        return HearsReadings([this](char &c) { return m_stream->Read(&c, 1) == 1; });
    } catch (const FileException &) {
        return false;
    }
}

} // namespace Device

/*
 * Drives the newer cover meter over the older model's service and text layer, adding a ten-field
 * identity and a download of short binary lines. Identify fills m_live, which the info, contents,
 * hardware-id and fresh-object methods then read without asking again. A download saves the stream
 * timeouts, sends LinesCommand through RequestLines into one shared buffer, and restores the
 * timeouts. ReadLines then locates each line by its stride and "#", groups lines by object number
 * and lets ParseLine add one reading per line.
 */
#include "drivers/KardoLiveDevice.h"

#include "device/Clock.h"
#include "device/IdFields.h"
#include "device/SavedTimeouts.h"
#include "device/ZvCommands.h"
#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "streams/IoStream.h"

#include <algorithm>
#include <array>
#include <vector>

namespace Device {

namespace {

constexpr std::uint8_t LineEnd = 0x0A;
constexpr std::array<std::uint8_t, 6> DownloadPayload = {0x07, 0x00, 0x00, 0x49, 0x0C, 0x0A};
constexpr int DownloadTimeoutMs = 2000;
constexpr int DownloadOverallMs = 60000;
// Slept after the run command whatever its result.
constexpr int RunWaitMs = 4000;

// What a downloaded object carries that the lines do not say.
constexpr std::uint8_t LineDefaultDiameter = 10;
constexpr std::uint8_t LineNeighbourCorrection = 200;

} // namespace

// Goes through the older model's protected constructor, so its loader traits apply to this type
// too.
CKardoLiveDevice::CKardoLiveDevice() : CKardoSmartDevice(DevKardoLive) {}

QString CKardoLiveDevice::GetTypeName()
{
    return GetDeviceTypeName(DevKardoLive);
}

QString CKardoLiveDevice::GetSerialNumberMask()
{
    return Device::GetSerialNumberMask(DevKardoLive);
}

bool CKardoLiveDevice::Identify(TDeviceIdent &out)
{
    QString answer;
    if (!AskIdentity(answer)) {
        return false;
    }
    SIdFieldSpec spec;
    spec.repeatedFill = true;
    spec.collapseSeparators = true;
    spec.fieldCount = 10;
    spec.optionalFields = 5;
    spec.requiredMask = 0x1F;
    spec.signatureField = 3;
    // Module texts the answer does not bring stay empty.
    m_live.moduleSerial.clear();
    m_live.moduleFirmware.clear();
    m_live.moduleHardware.clear();
    m_live.further1.clear();
    m_live.further2.clear();
    // The ten pointers are filled in answer order, so the first five get the classic texts.
    const IdAnswerResult result = ReadIdFieldsInto(
        answer, spec, GetFamilyCode(),
        {&m_live.name, &m_live.hwRevision, &m_live.serialNumber, &m_live.signature, &m_live.appVersion,
         &m_live.moduleSerial, &m_live.moduleFirmware, &m_live.moduleHardware, &m_live.further1, &m_live.further2});
    // A lone "-" becomes "0.0.0" so the version is never a dash, and GetIdentity's non-empty check
    // then passes.
    if (m_live.appVersion == QLatin1String("-")) {
        m_live.appVersion = QStringLiteral("0.0.0");
    }
    // `out` is filled even when the answer was not accepted; only an accepted answer returns true.
    out = m_live.Ident();
    return result == IdAnswerResult::Accepted;
}

bool CKardoLiveDevice::GetIdentity(TDeviceIdent &out)
{
    if (!m_live.name.isEmpty() && !m_live.serialNumber.isEmpty() && !m_live.appVersion.isEmpty()) {
        out = m_live.Ident();
        return true;
    }
    return CKardoSmartDevice::GetIdentity(out);
}

QString CKardoLiveDevice::GetInfoText()
{
    // moduleName is never filled in this class, so its column stays empty.
    m_infoText =
        FormatTableText(LoadResString(IdsModuleInfo),
                        {m_live.name, m_live.serialNumber, m_live.appVersion, m_live.hwRevision, m_live.signature,
                         m_live.moduleName, m_live.moduleSerial, m_live.moduleFirmware, m_live.moduleHardware});
    return m_infoText;
}

void CKardoLiveDevice::GetInfoQuery(QString &out)
{
    out = JoinInfoPairs({
        {0, m_live.name},
        {1, m_live.appVersion},
        {2, m_live.serialNumber},
        {3, m_live.signature},
        {4, m_live.hwRevision},
        {9, GetInfoKeyName(10)},
        {19, GetInfoKeyName(22)},
    });
}

bool CKardoLiveDevice::GetContents(CContents &out)
{
    return SingleEntryContents(out, m_live.signature, m_live.appVersion);
}

std::int32_t CKardoLiveDevice::GetHardwareId()
{
    // Checked first so that no identify is tried without a command object.
    if (!m_commands) {
        return -1;
    }
    if (m_live.signature.isEmpty()) {
        TDeviceIdent scratch;
        // The identity itself is discarded; what matters is that Identify refilled
        // m_live.signature.
        if (!Identify(scratch)) {
            return -1;
        }
    }
    std::uint32_t value = 0;
    return ReadHex32(m_live.signature, value) ? std::int32_t(value) : -1;
}

bool CKardoLiveDevice::RunAndWait()
{
    // Without a command object nothing was asked, so nothing answered.
    if (!m_commands) {
        return false;
    }
    // Sub-command 'C' with a two-byte answer and a 500 ms timeout; only status 0 counts as
    // acknowledged.
    const int result = SendServiceCommand(QByteArray(1, 'C'), 2, 500);
    Clock::Sleep(RunWaitMs);
    return result == 0;
}

int CKardoLiveDevice::RequestLines(std::uint8_t command, std::uint8_t *buffer, int payloadLength, int &lineCount,
                                   int bufferSize, int timeoutMs, int overallMs, int *received)
{
    // Zeroed before the argument check, so the caller never sees a stale count.
    if (received) {
        *received = 0;
    }
    if (payloadLength < 0 || payloadLength > MaxLinesPayload || payloadLength > bufferSize || timeoutMs < 0 ||
        !buffer || bufferSize <= 0) {
        return LinesBadArgs;
    }
    // Reset only after the arguments pass; on LinesBadArgs lineCount keeps its old value.
    lineCount = 0;
    if (!m_stream) {
        return LinesCommError;
    }
    const std::int64_t start = Clock::NowMs();
    try {
        QByteArray frame(1, char(command));
        frame.append(reinterpret_cast<const char *>(buffer), payloadLength);
        // Stale bytes would otherwise be taken for the nine-byte head of this answer.
        m_stream->PurgeInput();
        // The same scaled timeout bounds each write and each single read; the overall limit is
        // checked separately per byte.
        const std::int32_t streamMs = CZvCommands::ScaledMs(timeoutMs);
        if (!m_stream->SetTimeouts(streamMs, streamMs)) {
            return LinesCommError;
        }
        if (m_stream->Write(frame.constData(), std::uint32_t(frame.size())) != std::uint32_t(frame.size())) {
            return LinesCommError;
        }
        std::uint8_t head[9];
        if (m_stream->Read(head, sizeof head) != sizeof head) {
            return LinesCommError;
        }
        // One byte, so at most 255 lines can be announced, matching DownloadBufferSize.
        const int announced = head[4];
        // A 0x0A ends a line only behind the fields of its "#": reading
        // number 10, a cover or diameter of 10 mm and object numbers hold
        // that byte too, and counting those would cut the answer short.
        int ended = 0;
        int stored = 0;
        // -1 means between lines: bytes are stored but ignored until a "#" opens the next line.
        int lineStart = -1;
        while (ended < announced) {
            if (stored >= bufferSize || Clock::ElapsedMs(start) > overallMs) {
                return LinesCommError;
            }
            std::uint8_t byte = 0;
            if (m_stream->Read(&byte, 1) != 1) {
                return LinesCommError;
            }
            buffer[stored] = byte;
            if (lineStart < 0) {
                if (byte == '#') {
                    lineStart = stored;
                }
            } else if (byte == LineEnd && stored - lineStart >= LineSize) {
                ++ended;
                lineStart = -1;
            }
            ++stored;
            if (received) {
                *received = stored;
            }
        }
        // Set only on success, so a failed exchange leaves lineCount at 0.
        lineCount = announced;
        return LinesDone;
    } catch (const FileException &) {
        return LinesCommError;
    }
}

CKardoLiveDevice::TObject CKardoLiveDevice::FreshObject() const
{
    TObject fresh;
    fresh.info.instrumentName = m_live.name;
    fresh.info.softwareVersion = m_live.appVersion;
    fresh.info.serialNumber = m_live.serialNumber;
    fresh.info.hardwareIndex = m_live.hwRevision;
    fresh.info.signature = m_live.signature;
    return fresh;
}

bool CKardoLiveDevice::DownloadMeasurements(TObjectList &list, int, bool)
{
    if (!m_commands || !m_stream) {
        return false;
    }
    SSavedTimeouts saved;
    // RequestLines changes the stream timeouts; they are put back only if saving them worked.
    const bool restore = saved.Save(*m_stream);
    list.objects.clear();
    std::vector<std::uint8_t> buffer(DownloadBufferSize, 0);
    // The request is sent from the front of the buffer the answer then overwrites from its start.
    std::copy(DownloadPayload.begin(), DownloadPayload.end(), buffer.begin());
    int lines = 0;
    int received = 0;
    const int result = RequestLines(LinesCommand, buffer.data(), int(DownloadPayload.size()), lines, DownloadBufferSize,
                                    DownloadTimeoutMs, DownloadOverallMs, &received);
    // ReadLines runs only on LinesDone and sees only the bytes actually stored; list.version is
    // not touched here.
    const bool complete =
        result == LinesDone && ReadLines(QByteArrayView(buffer.data(), received), lines, FreshObject(), list);
    if (restore) {
        saved.Restore(*m_stream);
    }
    return complete;
}

bool CKardoLiveDevice::ReadLines(QByteArrayView received, int lineCount, const TObject &fresh, TObjectList &list)
{
    for (int k = 0; k < lineCount; ++k) {
        const qsizetype from = qsizetype(k) * LineStride;
        const qsizetype hash = from < received.size() ? received.indexOf('#', from) : -1;
        if (hash < 0 || received.size() - hash < LineSize) {
            return false;
        }
        const auto *line = reinterpret_cast<const std::uint8_t *>(received.data()) + hash;
        // Little-endian: bytes 0x05, 0x01 give object 261.
        const std::uint16_t number = std::uint16_t(line[8] | line[9] << 8);
        auto object = std::find_if(list.objects.begin(), list.objects.end(),
                                   [number](const TObject &o) { return o.info.objectNumber == number; });
        if (object == list.objects.end()) {
            list.objects.append(fresh);
            // The copy of `fresh` gets its number from ParseLine just below, so later lines with
            // that number find it.
            object = list.objects.end() - 1;
        }
        ParseLine(*object, line);
    }
    return true;
}

void CKardoLiveDevice::ParseLine(TObject &object, const std::uint8_t *line)
{
    // Object fields are rewritten with the same values on every line of that object; storageMode
    // keeps the fresh object's 255, a mode the data-file export accepts.
    object.info.objectNumber = std::uint16_t(line[8] | line[9] << 8);
    object.info.rawDefaultDiameter = LineDefaultDiameter;
    object.info.neighbourCorrection = LineNeighbourCorrection;
    object.info.regional = 0;
    object.info.objectName = QStringLiteral("serie");
    TMeas reading;
    reading.number = line[10];
    reading.cover = line[11];
    // Clamped to MaxRawDiameter: a sent 75 is stored as 60.
    reading.rawDiameter = std::min<std::uint8_t>(line[12], MaxRawDiameter);
    object.readings.append(reading);
}

bool CKardoLiveDevice::ParseRecord(TObject &object, const std::uint8_t *line)
{
    if (!line) {
        return false;
    }
    // No reading-count limit is applied here; each call appends one reading.
    ParseLine(object, line);
    return true;
}

} // namespace Device

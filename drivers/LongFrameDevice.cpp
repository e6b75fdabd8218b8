/*
 * Drives an instrument whose binary commands leave the command layer's framing for a long frame
 * once the payload reaches m_longFrom bytes. SendBinaryCommand picks the path: SpecialCommand
 * first, then the command layer for shorter payloads, else SendLongFrame, which writes 0xC1 and
 * the command, then the payload, and reads one status byte. Identify fills m_ident, which
 * GetInfoText and GetContents read. RecoverConnection resynchronises the link and switches mode,
 * and UpdateLeaveMode switches mode and may send the key.
 */
#include "drivers/LongFrameDevice.h"

#include "device/DeviceThread.h"
#include "device/IdFields.h"
#include "device/PackageHeader.h"
#include "device/ZvCommands.h"
#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "resources/StringIds.h"
#include "streams/IoStream.h"

namespace Device {

namespace {

constexpr int IdTimeoutMs = 2000;
// Used in place of any negative time-out passed to SendBinaryCommand.
constexpr int DefaultTimeoutMs = 1000;
constexpr int CommError = CZvCommands::ResultCommError;
constexpr std::uint8_t LongFrame = 0xC1;
// Operating mode 8 with the stream reopened after the switch.
constexpr std::uint8_t RecoverMode = 24;
constexpr int LeaveWaitFactor = 150;
constexpr std::int32_t KindBootloader = 3;

} // namespace

CLongFrameDevice::CLongFrameDevice(NTypes type, int longFrom) : CZvDevice(type), m_longFrom(longFrom) {}

bool CLongFrameDevice::Attach(StreamIO::CIoStream *stream, NPorts port)
{
    if (!CZvDevice::Attach(stream, port)) {
        return false;
    }
    m_commands->SetLineEndMode(false, false);
    return true;
}

bool CLongFrameDevice::RecoverConnection()
{
    // Only a failed resync makes recovery fail.
    if (!m_stream || !m_commands || !m_commands->Resync()) {
        return false;
    }
    bool switched = false;
    // The instrument is usable again even when it did not confirm the switch.
    m_commands->SwitchMode(RecoverMode, &switched, nullptr, 100);
    return true;
}

bool CLongFrameDevice::Identify(TDeviceIdent &out)
{
    if (!m_commands || !IsStreamOpen()) {
        return false;
    }
    QString answer;
    if (!m_commands->QueryId(answer, IdTimeoutMs)) {
        return false;
    }
    SIdFieldSpec spec;
    spec.repeatedFill = false;
    spec.collapseSeparators = true;
    spec.fieldCount = 6;
    spec.lastOptional = true;
    // Bits 0 to 4 make the first five fields required, so the sixth, the bootloader version, may
    // be missing. Field 3 is the signature, matching its place in the target list below.
    spec.requiredMask = 0x1F;
    spec.signatureField = 3;
    const IdAnswerResult result =
        ReadIdFieldsInto(answer, spec, GetFamilyCode(),
                         {&m_ident.name, &m_ident.hwRevision, &m_ident.serialNumber, &m_ident.signature,
                          &m_ident.appVersion, &m_ident.bootloaderVersion});
    if (result == IdAnswerResult::MissingFields) {
        return false;
    }
    // m_ident is filled even when the result is a refused signature; only the return value reports
    // it.
    m_ident.name = ModelName(m_ident.name);
    out = m_ident.Ident();
    return result == IdAnswerResult::Accepted;
}

QString CLongFrameDevice::GetInfoText()
{
    m_infoText = FormatTableText(LoadResString(IdsArrayInfo),
                                 {m_ident.name, m_ident.serialNumber, m_ident.appVersion, m_ident.hwRevision,
                                  m_ident.bootloaderVersion, m_ident.signature});
    return m_infoText;
}

bool CLongFrameDevice::GetContents(CContents &out)
{
    // Identifies only when no application version is stored yet, which fills m_ident as a side
    // effect. The bootloader entry is added even when its version text is empty.
    if (m_ident.appVersion.isEmpty()) {
        TDeviceIdent scratch;
        if (!Identify(scratch)) {
            return false;
        }
    }
    out.entries.clear();
    AddContentEntry(out, 1, KindApplication, m_ident.appVersion);
    SContentEntry bootloader;
    bootloader.kind = KindBootloader;
    bootloader.version = CVersion(m_ident.bootloaderVersion);
    out.Add(bootloader);
    return true;
}

int CLongFrameDevice::SendLongFrame(std::uint8_t command, int payloadLength, const std::uint8_t *payload, int timeoutMs)
{
    try {
        // Purged first so that stale bytes are not read back as the status. The head is written
        // before the time-outs are scaled and set, and they stay set after the call.
        m_stream->PurgeInput();
        const std::uint8_t head[2] = {LongFrame, command};
        if (m_stream->Write(head, 2) != 2) {
            return CommError;
        }
        const std::int32_t ms = CZvCommands::ScaledMs(timeoutMs);
        if (!m_stream->SetTimeouts(ms, ms)) {
            return CommError;
        }
        if (m_stream->Write(payload, std::uint32_t(payloadLength)) != std::uint32_t(payloadLength)) {
            return CommError;
        }
        std::uint8_t status = 0;
        if (m_stream->Read(&status, 1) != 1) {
            return CommError;
        }
        // 0 and 240 or above are returned as they are; any status from 1 to 239 becomes CommError.
        if (status == 0 || status >= 240) {
            return status;
        }
        return CommError;
    } catch (const FileException &) {
        return CommError;
    }
}

int CLongFrameDevice::SendBinaryCommand(std::uint8_t command, int payloadLength, std::uint8_t *buffer, int bufferSize,
                                        int timeoutMs)
{
    if (!m_commands || !m_stream || !buffer || bufferSize <= 0) {
        return 0;
    }
    if (timeoutMs < 0) {
        timeoutMs = DefaultTimeoutMs;
    }
    int special = 0;
    if (SpecialCommand(command, payloadLength, buffer, bufferSize, timeoutMs, special)) {
        return special;
    }
    // Example: with m_longFrom 40, a 39-byte payload goes through the command layer and a 40-byte
    // payload goes as a long frame.
    if (payloadLength < m_longFrom) {
        return m_commands->BinaryCommand(command, payloadLength, buffer, bufferSize, timeoutMs);
    }
    return SendLongFrame(command, payloadLength, buffer, timeoutMs);
}

NError_code CLongFrameDevice::UpdateLeaveMode(const CPackageHeader &package, const SBlockDescriptor &block)
{
    if (IsDeviceThreadAborted(0)) {
        return ErrAborted;
    }
    if (!m_commands) {
        return ErrNotReady;
    }
    ReportMessage(LoadResString(IdsLeaveMode) + m_statusSuffix);
    bool switchRan = false;
    bool switched = false;
    // A switch runs when the low nibbles of the leave and enter modes differ (for example 0x01 and
    // 0x02), or when the reopen flag is set.
    if (((block.leaveMode ^ block.enterMode) & 0x0F) || (block.leaveMode & SBlockDescriptor::ModeReopen)) {
        switchRan = true;
        if (!m_commands->SwitchMode(block.leaveMode, &switched, m_callback, LeaveWaitFactor)) {
            return ErrModeChange;
        }
    }
    if (block.leaveMode & SBlockDescriptor::ModeSendKey) {
        // The key is skipped only when a switch ran, the instrument did not confirm it, and
        // m_keySent is set.
        const bool alreadyInPlace = switchRan && !switched && m_keySent;
        if (!alreadyInPlace && !SendKey(package)) {
            return ErrKeyBlock;
        }
    }
    ReportStepDone();
    return ErrOk;
}

} // namespace Device

/*
 * Holds the helper forms that groups of driver classes share for entering a mode, sending
 * text-record blocks, programming with a time query, logging in and out, and listing contents.
 * Each form tests the command object, and where needed the stream or update file, before the abort
 * flag. Contents entries are built through AddContentEntry.
 */
#include "device/ZvDevice.h"
#include "resources/StringIds.h"

#include "device/DeviceThread.h"
#include "device/PackageHeader.h"
#include "device/UpdateFrames.h"
#include "device/ZvCommands.h"
#include "streams/IoStream.h"
#include "platform/StringTable.h"

namespace Device {

namespace {

// The text layouts of update blocks (the high nibble of their payload kind).
constexpr int SRecordLayout = 0x4;
// For example, a payloadKind of 0x52 has layout 5.
constexpr int HexRecordLayout = 0x5;

} // namespace

NError_code CZvDevice::EnterModeStatusOnly()
{
    if (!m_commands || !m_stream) {
        return ErrNotReady;
    }
    // Checked after readiness, so an unattached driver reports not-ready even while aborting.
    if (IsDeviceThreadAborted(0)) {
        return ErrAborted;
    }
    ReportMessage(LoadResString(IdsEnterMode) + m_statusSuffix);
    return ErrOk;
}

NError_code CZvDevice::TransferRecordBlock(const SBlockDescriptor &block, bool hexRecords)
{
    // No abort check comes first here: an abort shows up only as an incomplete send.
    if (!m_commands || !m_updateFile || !m_updateFile->IsOpen()) {
        return ErrNotReady;
    }
    ReportMessage(LoadResString(IdsTransfer) + m_statusSuffix);
    const int layout = block.payloadKind >> 4;
    const bool hex = hexRecords && layout == HexRecordLayout;
    // With hexRecords false, a layout-5 block falls through to here and returns ErrOk untouched.
    if (!hex && layout != SRecordLayout) {
        return ErrOk;
    }
    SBlockSubHeader header;
    // A sub-header that cannot be read fails as not-ready, not as a transfer error.
    if (!ReadBlockSubHeader(*m_updateFile, block.dataLength, header)) {
        return ErrNotReady;
    }
    const std::uint32_t length = header.textLength;
    bool complete = false;
    if (hex) {
        // The ":"-record sender counts the text without its last byte.
        const int sent = m_commands->SendHexRecords(m_updateFile, length, m_callback);
        // For example, a text of 100 bytes is complete when the sender reports 99. A zero length
        // always fails.
        complete = length > 0 && sent == int(length) - 1;
    } else {
        const int sent = m_commands->SendSRecords(m_updateFile, length, m_callback);
        complete = length > 0 && sent == int(length);
    }
    if (!complete) {
        // The abort flag is read only after the failure, so a cancelled send reports ErrAborted
        // and not ErrTransfer.
        return IsDeviceThreadAborted(0) ? ErrAborted : ErrTransfer;
    }
    return ErrOk;
}

NError_code CZvDevice::WriteBlockWithTimeQuery(const SBlockDescriptor &block)
{
    if (!m_commands) {
        return ErrNotReady;
    }
    if (IsDeviceThreadAborted(0)) {
        return ErrAborted;
    }
    // Blocks without the program bit succeed without any status text.
    if ((block.leaveMode & SBlockDescriptor::ModeProgram) == 0) {
        return ErrOk;
    }
    // Programmed whether or not anyone listens for the progress.
    ReportMessage(LoadResString(IdsWrite) + m_statusSuffix);
    // The low nibble chooses the stage: 0x42 gives 3, while 0x41 or 0x40 gives 2.
    const int stage = (block.payloadKind & 0x0F) == 2 ? 3 : 2;
    return m_commands->WriteDataBlock(m_callback, stage, true) ? ErrOk : ErrProgram;
}

bool CZvDevice::LogoutAndClear()
{
    // Cleared first, so the record is empty even when no logout can be sent.
    m_login = TDeviceLogin{};
    if (!m_commands || !IsStreamOpen()) {
        return false;
    }
    return m_commands->RemoteLogout();
}

bool CZvDevice::LoginAndKeep(TDeviceLogin &login)
{
    // There is no null check here, so callers must be attached.
    if (!m_commands->RemoteLogin(login)) {
        return false;
    }
    if (!RequiresWorkspaceLogin()) {
        login.flags |= TDeviceLogin::FlagWorkspace;
    }
    m_login = login;
    // A profile without a password needs nothing more; one with a password
    // needs the instrument to have accepted it.
    const std::uint16_t accepted = TDeviceLogin::FlagHasPassword | TDeviceLogin::FlagAccepted;
    // For example, HasPassword alone gives false, HasPassword with Accepted gives true, and no
    // password gives true. The record is kept in every case once the login was answered.
    return (login.flags & TDeviceLogin::FlagHasPassword) == 0 || (login.flags & accepted) == accepted;
}

bool CZvDevice::SingleEntryContents(CContents &out, const QString &signature, const QString &appVersion)
{
    if (signature.isEmpty()) {
        TDeviceIdent scratch;
        if (!Identify(scratch)) {
            return false;
        }
    }
    // Cleared only after a successful identify, so a failure leaves `out` as it was.
    out.entries.clear();
    // Read after identifying: the version may have just arrived.
    AddContentEntry(out, 1, KindApplication, appVersion);
    return true;
}

void AddContentEntry(CContents &out, std::uint8_t order, std::int32_t kind, const QString &version)
{
    SContentEntry entry;
    // A flag value of 1 marks the component as present.
    entry.presentFlags = 1;
    entry.order = order;
    entry.kind = kind;
    entry.version = CVersion(version);
    out.Add(entry);
}

} // namespace Device

#include "device/ZvDevice.h"

#include "device/DeviceThread.h"
#include "device/PackageHeader.h"
#include "device/ZvCommands.h"
#include "platform/StringTable.h"

namespace Device {

namespace {

enum : unsigned {
    IdsEnterMode = 20009,
    IdsWrite = 20008,
};

} // namespace

NError_code CZvDevice::EnterModeStatusOnly()
{
    if (!m_commands || !m_stream) {
        return ErrNotReady;
    }
    if (IsDeviceThreadAborted(0)) {
        return ErrAborted;
    }
    ReportMessage(LoadResString(IdsEnterMode) + m_statusSuffix);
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
    if ((block.leaveMode & SBlockDescriptor::ModeProgram) == 0) {
        return ErrOk;
    }
    // Programmed whether or not anyone listens for the progress.
    ReportMessage(LoadResString(IdsWrite) + m_statusSuffix);
    const int stage = (block.payloadKind & 0x0F) == 2 ? 3 : 2;
    return m_commands->WriteDataBlock(m_callback, stage, true) ? ErrOk : ErrProgram;
}

bool CZvDevice::LogoutAndClear()
{
    m_login = TDeviceLogin{};
    if (!m_commands || !IsStreamOpen()) {
        return false;
    }
    return m_commands->RemoteLogout();
}

bool CZvDevice::LoginAndKeep(TDeviceLogin &login)
{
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
    out.entries.clear();
    // Read after identifying: the version may have just arrived.
    AddContentEntry(out, 1, KindApplication, appVersion);
    return true;
}

void AddContentEntry(CContents &out, std::uint8_t order, std::int32_t kind, const QString &version)
{
    SContentEntry entry;
    entry.presentFlags = 1;
    entry.order = order;
    entry.kind = kind;
    entry.version = CVersion(version);
    out.Add(entry);
}

} // namespace Device

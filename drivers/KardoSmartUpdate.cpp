// The cover meter's firmware-update steps: its loader has two modes, and
// the erase runs in both.
#include "drivers/KardoSmartDevice.h"
#include "resources/StringIds.h"

#include "device/DeviceThread.h"
#include "device/PackageHeader.h"
#include "device/SavedTimeouts.h"
#include "device/UpdateFrames.h"
#include "device/ZvCommands.h"
#include "platform/StringTable.h"
#include "streams/IoStream.h"

namespace Device {

namespace {

// Erasing one mode's memory takes the loader up to this long.
constexpr std::int64_t EraseTimeoutMs = 60000;
// Block flag: the block needs no mode change.
constexpr std::uint8_t NoModeChange = 0x08;

} // namespace

NError_code CKardoSmartDevice::UpdateInit(const CPackageHeader &package)
{
    if (CZvDevice::UpdateInit(package) != ErrOk || !m_stream) {
        return ErrNotReady;
    }
    if (const NError_code entered = EnterLoader()) {
        return entered;
    }
    ReportMessage(LoadResString(IdsErase) + m_statusSuffix);
    ReportProgress(0);

    SSavedTimeouts saved;
    if (!saved.Save(*m_stream)) {
        return ErrCommunication;
    }
    if (!SwitchToMode1()) {
        return ErrModeChange;
    }
    const std::int32_t eraseMs = CZvCommands::ScaledMs(EraseTimeoutMs);
    if (!m_stream->SetTimeouts(eraseMs, eraseMs)) {
        return ErrCommunication;
    }
    const QByteArray erase = ModeFrame('E');
    bool erased = SendModeFrame(erase, 'E');
    if (erased) {
        ReportProgress(50);
        erased = SwitchToMode2() && SendModeFrame(erase, 'E');
    }
    const bool restored = saved.Restore(*m_stream);
    if (!erased || !restored) {
        return ErrCommunication;
    }
    ReportProgress(100);
    return ErrOk;
}

NError_code CKardoSmartDevice::UpdateEnterMode(const CPackageHeader &, const SBlockDescriptor &block)
{
    if (!m_commands || !m_stream) {
        return ErrNotReady;
    }
    if (IsDeviceThreadAborted(0)) {
        return ErrAborted;
    }
    ReportMessage(LoadResString(IdsEnterMode) + m_statusSuffix);
    if (block.targetModule == m_loaderMode || (block.enterMode & NoModeChange)) {
        return ErrOk;
    }
    bool switched = false;
    switch (block.targetModule) {
    case 1: switched = SwitchToMode1(); break;
    case 2: switched = SwitchToMode2(); break;
    default: return ErrNotReady;
    }
    return switched ? ErrOk : ErrModeChange;
}

NError_code CKardoSmartDevice::UpdateFinish()
{
    if (!m_commands) {
        return ErrCommunication;
    }
    if (m_loaderMode != 1 && !SwitchToMode1()) {
        return ErrCommunication;
    }
    const QByteArray leave = ModeFrame('X');
    if (!SendModeFrame(leave, 'X')) {
        return ErrCommunication;
    }
    // Mode 2 is left the same way; the loader does not report that switch as
    // a mode the driver keeps.
    if (!SendModeFrame(ModeFrame('C', 0x02, 0x02), 'G') || !SendModeFrame(leave, 'X')) {
        return ErrCommunication;
    }
    return CZvDevice::UpdateFinish();
}

} // namespace Device

// The firmware-update steps of the classic text-command drivers: the
// application hands over to its update loader, which takes mode frames and
// the firmware as S-records.
#include "drivers/ClassicTextDevice.h"
#include "resources/StringIds.h"

#include "device/Clock.h"
#include "device/DeviceThread.h"
#include "device/PackageHeader.h"
#include "device/SavedTimeouts.h"
#include "device/UpdateFrames.h"
#include "device/ZvCommands.h"
#include "platform/StringTable.h"
#include "streams/IoStream.h"

namespace Device {

namespace {

// The loader's time-out: scaled when set on the stream, passed unscaled to the hand-over command.
constexpr std::int64_t LoaderTimeoutMs = 3000;
constexpr int LoaderAnswerBuffer = 1;
// Loader commands of 240 and above are refusals.
constexpr int FirstFailure = 240;
// Block flag: the block needs no mode change.
constexpr std::uint8_t NoModeChange = 0x08;

} // namespace

NError_code CClassicTextDevice::UpdateInit(const CPackageHeader &package)
{
    // Without a loader, every update step is the base class's.
    if (!m_traits.hasLoader) {
        return CZvDevice::UpdateInit(package);
    }
    // Any base failure, or no stream, is reported as not ready.
    if (CZvDevice::UpdateInit(package) != ErrOk || !m_stream) {
        return ErrNotReady;
    }
    return InitLoader(package);
}

NError_code CClassicTextDevice::InitLoader(const CPackageHeader &)
{
    // A non-zero code from EnterLoader ends the init before anything is erased.
    if (const NError_code entered = EnterLoader()) {
        return entered;
    }
    ReportMessage(LoadResString(IdsErase) + m_statusSuffix);
    ReportProgress(0);
    // Loader-mode drivers erase in loader mode 2, the others after selecting mode G.
    return TracksLoaderMode() ? EraseInLoaderMode() : EraseAfterModeG();
}

NError_code CClassicTextDevice::EnterLoader()
{
    if (!m_stream) {
        return ErrNotReady;
    }
    SSavedTimeouts current;
    if (!current.Save(*m_stream)) {
        return ErrCommunication;
    }
    const std::int32_t loaderMs = CZvCommands::ScaledMs(LoaderTimeoutMs);
    // If either time-out is below loaderMs, both are set to it: with 3000, read 5000 and write
    // 1000 both become 3000; read 5000 and write 4000 stay.
    if ((current.read < loaderMs || current.write < loaderMs) && !m_stream->SetTimeouts(loaderMs, loaderMs)) {
        return ErrCommunication;
    }
    // Already in the loader: only the time-outs change, with no hand-over.
    if (m_linkState == LinkUpdate) {
        return ErrOk;
    }
    Clock::Sleep(m_traits.loaderPauseMs);
    QByteArray buffer = m_traits.loaderPayload;
    // An empty payload still gets a one-byte buffer for the answer, while the payload length sent
    // stays 0.
    if (buffer.isEmpty()) {
        buffer.resize(LoaderAnswerBuffer);
    }
    const int result =
        SendBinaryCommand(m_traits.loaderCommand, int(m_traits.loaderPayload.size()),
                          reinterpret_cast<std::uint8_t *>(buffer.data()), LoaderAnswerBuffer, int(LoaderTimeoutMs));
    if (result >= FirstFailure) {
        return ErrModeChange;
    }
    const QByteArray frame = ModeFrame('C');
    // enterFrames 'C' frames, each after its pause and none acknowledged.
    for (int i = 0; i < m_traits.enterFrames; ++i) {
        Clock::Sleep(m_traits.enterPauseMs);
        if (!SendModeFrame(frame, 0)) {
            return ErrModeChange;
        }
    }
    m_linkState = LinkUpdate;
    // The loader mode is recorded as 0 until a mode frame selects one.
    if (TracksLoaderMode()) {
        m_loaderMode = 0;
    }
    return ErrOk;
}

NError_code CClassicTextDevice::EraseInLoaderMode()
{
    SSavedTimeouts saved;
    if (!saved.Save(*m_stream)) {
        return ErrCommunication;
    }
    if (!SwitchToMode2()) {
        return ErrModeChange;
    }
    const std::int32_t eraseMs = CZvCommands::ScaledMs(m_traits.eraseTimeoutMs);
    if (!m_stream->SetTimeouts(eraseMs, eraseMs)) {
        return ErrCommunication;
    }
    const bool erased = SendModeFrame(ModeFrame('E'), 'E');
    // Restored whether or not the erase succeeded; a failed restore also fails the step.
    if (!saved.Restore(*m_stream) || !erased) {
        return ErrCommunication;
    }
    ReportProgress(100);
    return ErrOk;
}

NError_code CClassicTextDevice::EraseAfterModeG()
{
    // Mode G is selected before the time-outs are saved and lengthened for the erase.
    if (!SendModeFrame(ModeFrame('C', 0x01, 0x02), 'G')) {
        return ErrCommunication;
    }
    SSavedTimeouts saved;
    if (!saved.Save(*m_stream)) {
        return ErrCommunication;
    }
    const std::int32_t eraseMs = CZvCommands::ScaledMs(m_traits.eraseTimeoutMs);
    if (!m_stream->SetTimeouts(eraseMs, eraseMs)) {
        return ErrCommunication;
    }
    if (!SendModeFrame(ModeFrame('E'), 'E')) {
        saved.Restore(*m_stream);
        return ErrCommunication;
    }
    // The long time-outs stay for the transfer.
    ReportProgress(100);
    return ErrOk;
}

NError_code CClassicTextDevice::UpdateEnterMode(const CPackageHeader &package, const SBlockDescriptor &block)
{
    if (!m_traits.hasLoader) {
        return CZvDevice::UpdateEnterMode(package, block);
    }
    // Drivers that do not track the loader mode need no mode change per block.
    if (!TracksLoaderMode()) {
        return EnterModeStatusOnly();
    }
    if (const NError_code ready = EnterModeStatusOnly()) {
        return ready;
    }
    // No frame is sent when the block's target is the current loader mode or its flags carry 0x08.
    if (block.targetModule == m_loaderMode || (block.enterMode & NoModeChange)) {
        return ErrOk;
    }
    // Only loader mode 2 can be entered per block; any other target fails.
    if (block.targetModule != 2) {
        return ErrNotReady;
    }
    if (!SwitchToMode2()) {
        return ErrModeChange;
    }
    m_loaderMode = block.targetModule;
    return ErrOk;
}

NError_code CClassicTextDevice::UpdateTransfer(const SBlockDescriptor &block)
{
    if (!m_traits.hasLoader) {
        return CZvDevice::UpdateTransfer(block);
    }
    return TransferRecordBlock(block, false);
}

NError_code CClassicTextDevice::UpdateWrite(const SBlockDescriptor &block)
{
    // With a loader, writing and leaving take no step of their own here.
    return m_traits.hasLoader ? ErrOk : CZvDevice::UpdateWrite(block);
}

NError_code CClassicTextDevice::UpdateLeaveMode(const CPackageHeader &package, const SBlockDescriptor &block)
{
    return m_traits.hasLoader ? ErrOk : CZvDevice::UpdateLeaveMode(package, block);
}

NError_code CClassicTextDevice::UpdateFinish()
{
    if (!m_traits.hasLoader) {
        return CZvDevice::UpdateFinish();
    }
    if (!m_commands) {
        return ErrCommunication;
    }
    // Loader-mode drivers need mode 2 selected for the exit frame; they skip the link reset and
    // the check below.
    if (TracksLoaderMode()) {
        if (m_loaderMode != 2 && !SwitchToMode2()) {
            return ErrCommunication;
        }
        if (!SendModeFrame(ModeFrame('X'), 'X')) {
            return ErrCommunication;
        }
        return CZvDevice::UpdateFinish();
    }
    // The others select mode G again before the exit frame.
    if (!SendModeFrame(ModeFrame('C', 0x01, 0x02), 'G') || !SendModeFrame(ModeFrame('X'), 'X')) {
        return ErrCommunication;
    }
    // The link counts as the application's from here, even when the check below fails.
    m_linkState = LinkApplication;
    // The update counts as done only once the instrument passed its check;
    // after an abort nothing more is asked of it.
    if (IsDeviceThreadAborted(0)) {
        return ErrAborted;
    }
    const bool checked = CheckAfterUpdate();
    if (IsDeviceThreadAborted(0)) {
        return ErrAborted;
    }
    if (!checked) {
        return ErrCommunication;
    }
    return CZvDevice::UpdateFinish();
}

} // namespace Device

// The firmware-update steps of the drivers behind a radio module: either the
// module's own firmware (a package with a component of kind 12) or the
// instrument's, through its update loader's mode frames and record texts.
#include "drivers/BleModuleDevice.h"
#include "resources/StringIds.h"

#include "device/Clock.h"
#include "device/DeviceThread.h"
#include "device/PackageHeader.h"
#include "device/SavedTimeouts.h"
#include "device/UpdateFrames.h"
#include "device/ZvCommands.h"
#include "platform/FileException.h"
#include "platform/StringTable.h"
#include "streams/IoStream.h"

namespace Device {

namespace {

// Minimum read and write time-out while talking to the instrument's loader, before scaling.
constexpr std::int64_t LoaderTimeoutMs = 3000;
// Read and write time-out set for the erase frame, before scaling.
constexpr std::int64_t EraseTimeoutMs = 15000;

} // namespace

bool CBleModuleDevice::IsModulePackage(const CPackageHeader &package)
{
    // A package is treated as a module update when its contents list a KindModule2 entry.
    return package.m_contents.FindEntry(KindModule2) >= 0;
}

bool CBleModuleDevice::SendModeFrame(const QByteArray &frame, char acknowledge)
{
    return m_commands->SendFrame(reinterpret_cast<const std::uint8_t *>(frame.constData()), std::uint32_t(frame.size()),
                                 std::uint8_t(acknowledge));
}

bool CBleModuleDevice::SendFrameTwice(const QByteArray &frame, char acknowledge)
{
    // On failure, input is purged and the same frame is sent once more.
    if (SendModeFrame(frame, acknowledge)) {
        return true;
    }
    PurgeInput();
    return SendModeFrame(frame, acknowledge);
}

NError_code CBleModuleDevice::UpdateInit(const CPackageHeader &package)
{
    // Module packages take the module path for every family; the probes' stream failures reach the
    // caller on both paths.
    if (IsModulePackage(package)) {
        return InitModuleUpdate();
    }
    if (m_family == Family::Rikosch) {
        // Any stream failure here is a failed communication, not a crash of
        // the job.
        try {
            return InitInstrumentUpdate(package);
        } catch (const FileException &) {
            return ErrCommunication;
        }
    }
    return InitInstrumentUpdate(package);
}

NError_code CBleModuleDevice::InitModuleUpdate()
{
    if (!m_commands || !m_stream) {
        return ErrNotReady;
    }
    // The abort check comes before anything is sent to the module.
    if (IsDeviceThreadAborted(0)) {
        return ErrAborted;
    }
    ReportMessage(LoadResString(IdsInit));
    auto body = [&]() -> NError_code {
        // "BBS" answered by "ok" is enough. Leeb otherwise sends the status command, waits 3 s and
        // asks again, then tries "OBTRST" and "BMR", waits 6 s and asks a last time. The other
        // families only wait 3 s and ask again.
        if (!AnswersOk("BBS")) {
            if (m_family == Family::Leeb) {
                if (!SendProbeStatusCommand()) {
                    return ErrCommunication;
                }
                Clock::Sleep(3000);
                if (!AnswersOk("BBS")) {
                    RawCommand("OBTRST");
                    if (!AnswersOk("BMR")) {
                        return ErrCommunication;
                    }
                    Clock::Sleep(6000);
                    if (!AnswersOk("BBS")) {
                        return ErrCommunication;
                    }
                }
            } else {
                Clock::Sleep(3000);
                if (!AnswersOk("BBS")) {
                    return ErrCommunication;
                }
            }
        }
        if (m_family == Family::Leeb) {
            RawCommand("ORST");
        }
        Clock::Sleep(1000);
        char reply[AnswerBuffer];
        // The module frame 0x38 must bring back exactly 15 bytes before the link counts as being
        // in the update state.
        if (RawExchange(ModuleFrame(0x38), reply) != 15) {
            return ErrCommunication;
        }
        m_linkState = LinkUpdate;
        return ErrOk;
    };
    // Only Rikosch turns a stream failure into ErrCommunication.
    if (m_family != Family::Rikosch) {
        return body();
    }
    try {
        return body();
    } catch (const FileException &) {
        return ErrCommunication;
    }
}

bool CBleModuleDevice::PrepareInstrumentLoader()
{
    if (m_family != Family::Rikosch) {
        return SendProbeStatusCommand();
    }
    // Rikosch asks "BDR" twice, 1.5 s apart; the probes send the status command instead.
    if (AnswersOk("BDR")) {
        return true;
    }
    Clock::Sleep(1500);
    return AnswersOk("BDR");
}

NError_code CBleModuleDevice::InitInstrumentUpdate(const CPackageHeader &package)
{
    if (CZvDevice::UpdateInit(package) != ErrOk || !m_stream) {
        return ErrNotReady;
    }
    SSavedTimeouts current;
    if (!current.Save(*m_stream)) {
        return ErrCommunication;
    }
    const std::int32_t loaderMs = CZvCommands::ScaledMs(LoaderTimeoutMs);
    // Raises both time-outs only when either is below the scaled loader minimum; the raised values
    // are not put back here.
    if ((current.read < loaderMs || current.write < loaderMs) && !m_stream->SetTimeouts(loaderMs, loaderMs)) {
        return ErrCommunication;
    }
    // The loader is entered only when the link is not already in the update state.
    if (m_linkState != LinkUpdate) {
        SSavedTimeouts before;
        before.Save(*m_stream);
        if (!PrepareInstrumentLoader()) {
            return m_family == Family::Rikosch ? ErrCommunication : ErrModeChange;
        }
        std::int32_t readMs = 0;
        std::int32_t writeMs = 0;
        m_stream->GetTimeouts(readMs, writeMs);
        // A short scaled 50 ms read time-out lets each 'C' attempt fail fast. There are up to five
        // attempts, 50 ms apart, and then the time-outs saved before are put back.
        m_stream->SetTimeouts(CZvCommands::ScaledMs(50), writeMs);
        const QByteArray enter = ModeFrame('C');
        bool entered = false;
        for (int attempt = 0; attempt < 5 && !entered; ++attempt) {
            Clock::Sleep(50);
            entered = SendModeFrame(enter, 'B');
        }
        before.Restore(*m_stream);
        if (!entered) {
            return ErrModeChange;
        }
        m_linkState = LinkUpdate;
        PurgeInput();
    }
    ReportMessage(LoadResString(IdsErase) + m_statusSuffix);
    ReportProgress(0);
    // Both frames are sent through SendFrameTwice, so each is retried once after a purge.
    if (!SendFrameTwice(ModeFrame('C', 0x01, 0x02), 'G')) {
        return ErrCommunication;
    }
    SSavedTimeouts beforeErase;
    if (!beforeErase.Save(*m_stream)) {
        return ErrCommunication;
    }
    const std::int32_t eraseMs = CZvCommands::ScaledMs(EraseTimeoutMs);
    if (!m_stream->SetTimeouts(eraseMs, eraseMs)) {
        return ErrCommunication;
    }
    // If the erase frame fails, the time-outs from before the erase are restored before returning.
    if (!SendFrameTwice(ModeFrame('E'), 'E')) {
        beforeErase.Restore(*m_stream);
        return ErrCommunication;
    }
    // The long time-outs stay for the transfer.
    ReportProgress(100);
    return ErrOk;
}

NError_code CBleModuleDevice::UpdateEnterMode(const CPackageHeader &, const SBlockDescriptor &)
{
    return EnterModeStatusOnly();
}

NError_code CBleModuleDevice::UpdateTransfer(const SBlockDescriptor &block)
{
    // Any error from the record transfer is returned as it is.
    if (const NError_code sent = TransferRecordBlock(block, true)) {
        return sent;
    }
    // The high nibble of payloadKind selects the layout; on Rikosch, layout 4 is followed by a 'V'
    // frame acknowledged by 'V'.
    const int layout = block.payloadKind >> 4;
    if (layout == 0x4 && m_family == Family::Rikosch) {
        if (!SendModeFrame(ModeFrame('V'), 'V')) {
            return ErrCommunication;
        }
    }
    return ErrOk;
}

NError_code CBleModuleDevice::UpdateWrite(const SBlockDescriptor &)
{
    // Nothing to do here; the result is always ErrOk.
    return ErrOk;
}

NError_code CBleModuleDevice::UpdateLeaveMode(const CPackageHeader &package, const SBlockDescriptor &)
{
    if (IsModulePackage(package)) {
        // A failed module reset still returns ErrOk but leaves m_linkState unchanged.
        if (!ResetModule(false, 2000)) {
            return ErrOk;
        }
        m_linkState = LinkApplication;
        // Leeb then sends the status command and waits 2 s; if the command fails, the result is
        // ErrModeChange.
        if (m_family == Family::Leeb) {
            if (!SendProbeStatusCommand()) {
                return ErrModeChange;
            }
            Clock::Sleep(2000);
        }
        return ErrOk;
    }
    if (!m_commands) {
        return ErrNotReady;
    }
    // The instrument leaves its loader through 'C' acknowledged by 'G', then 'X' acknowledged by
    // 'X'. Only then does the link count as application, and a 500 ms pause follows.
    if (!SendModeFrame(ModeFrame('C', 0x01, 0x02), 'G') || !SendModeFrame(ModeFrame('X'), 'X')) {
        return ErrCommunication;
    }
    m_linkState = LinkApplication;
    Clock::Sleep(500);
    return ErrOk;
}

} // namespace Device

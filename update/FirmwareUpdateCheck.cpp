/*
 * Runs one update check per Start on a worker thread. Start copies the instrument's identity,
 * contents and hardware id. Run then opens the update server's folder for that hardware id,
 * records the outcome in the failure counters saved under the registry key, and lists the package
 * files. For each watched content kind it keeps the newest package version above the installed one
 * and posts it to the notify window. Stop raises the shared abort flag, which the FTP helper
 * polls, and joins; Wait joins without aborting.
 */
#include "update/FirmwareUpdateCheck.h"

#include "device/ZvDevice.h"
#include "platform/AppMessages.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"
#include "update/FtpHelper.h"
#include "update/UpdateNames.h"

#include <array>
#include <memory>

namespace {

// The index of a kind here is its slot in Run's newest array: slot 0 goes with the application
// message, 1 with the OS message, and 2 and 3 with the two module messages.
constexpr std::array<int, 4> kWatchedKinds{Device::KindApplication, Device::KindOperatingSystem, 12, 13};

} // namespace

CFirmwareUpdateCheck::CFirmwareUpdateCheck(QObject *notifyWindow, QString registryKey, SUpdateSettings settings)
    : m_notifyWindow(notifyWindow), m_registryKey(std::move(registryKey)), m_settings(std::move(settings))
{
}

CFirmwareUpdateCheck::~CFirmwareUpdateCheck()
{
    Stop();
}

void CFirmwareUpdateCheck::Stop()
{
    // The thread checks the flag in every network wait, so it ends within
    // a moment; joining means it can never outlive the checker.
    if (m_thread.joinable()) {
        m_abort = true;
        m_thread.join();
    }
    // Cleared after the join, so the next Start's thread does not begin already aborted; with no
    // thread running, this only clears the flag.
    m_abort = false;
}

int CFirmwareUpdateCheck::Wait()
{
    // Joins without raising the abort flag, so the run finishes normally; when Start returned
    // before starting a thread, the result is still ResultNone.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    return m_result;
}

void CFirmwareUpdateCheck::Start(Device::CZvDevice *device, unsigned appMessage, unsigned osMessage, int moduleMessage)
{
    // Stopping first keeps an older thread from writing m_result after it is reset below.
    Stop();
    m_started = false;
    m_result = ResultNone;
    m_appMessage = appMessage;
    m_osMessage = osMessage;
    m_moduleMessage = unsigned(moduleMessage);
    // Each early return leaves m_started false and m_result at ResultNone, which is then what Wait
    // returns.
    if (!device || !device->Identify(m_identity) || !device->GetContents(m_contents)) {
        return;
    }
    // -1 is what a driver answers when it cannot tell its hardware id; no
    // package folder belongs to it.
    const std::int32_t hardwareId = device->GetHardwareId();
    if (hardwareId == -1) {
        return;
    }
    if (m_registryKey.isEmpty()) {
        m_registryKey = QStringLiteral("Software\\Zevrak\\%1\\Settings").arg(UpdateEnvironment().productName);
    }
    // The counters are loaded here on the calling thread; Run only registers outcomes and saves
    // them.
    m_counters.Load(m_registryKey);
    // Eight zero-padded lowercase hex digits; for example 0x1A2B gives "00001a2b", which Run opens
    // as the update folder's name.
    m_hardwareIdText = QStringLiteral("%1").arg(std::uint32_t(hardwareId), 8, 16, QLatin1Char('0'));
    // The thread starts only after every member it reads has been copied in; its exit code lands
    // in the atomic m_result for Wait.
    m_thread = std::thread([this] { m_result = Run(); });
    m_started = true;
}

void CFirmwareUpdateCheck::Post(unsigned message, const CVersion &version) const
{
    const TVersionMessage packed = PackVersionMessage(version.Value());
    PostAppMessage(m_notifyWindow.data(), message, packed.wParam, packed.lParam);
}

int CFirmwareUpdateCheck::Run()
{
    try {
        CFtpHelper ftp(m_settings);
        ftp.SetShowErrors(false);
        ftp.SetAbortFlag(&m_abort);
        const bool connected = ftp.OpenUpdateFolder(m_hardwareIdText);
        // Checked before any counting, so a cancelled connect neither raises the failure count nor
        // posts a reminder.
        if (m_abort) {
            return ResultFailed;
        }
        if (!connected && ftp.LastFailure() == CFtpHelper::FailNoServer) {
            return ResultFailed; // no server configured: nothing to count
        }
        if (!connected && ftp.LastFailure() != CFtpHelper::FailFolder) {
            // RegisterFailure decides whether this failure earns the reminder box; the counters
            // are saved on both paths.
            if (!m_counters.RegisterFailure()) {
                m_counters.Save(m_registryKey);
                return ResultFailed;
            }
            m_counters.Save(m_registryKey);
            // Posted, not waited for: Stop joins this thread on the UI
            // thread when the instrument goes.
            PostMessageBox(FormatTableText(LoadPlatformString(IdsRepeatedlyItWasNot), {m_identity.name}), {},
                           MB_OK | MB_ICONINFORMATION);
            return ResultReminded;
        }
        // The server answered: without a folder for this instrument type
        // there is simply nothing newer.
        m_counters.RegisterSuccess();
        m_counters.Save(m_registryKey);

        // Stays default-constructed for every slot when the folder was missing, or when no package
        // beats the installed version.
        std::array<CVersion, 4> newest{};
        if (connected) {
            std::vector<SFtpEntry> packages;
            if (!ftp.List(QStringLiteral("*.lod"), packages)) {
                return ResultFailed;
            }
            for (const Device::SContentEntry &entry : m_contents.entries) {
                for (std::size_t k = 0; k < kWatchedKinds.size(); ++k) {
                    if (entry.kind != kWatchedKinds[k]) {
                        continue;
                    }
                    for (const SFtpEntry &package : packages) {
                        const CVersion v = ParseFirmwareFileVersion(package.name, entry.kind);
                        // For example, installed 2.1 with packages 2.3 and 2.2 keeps 2.3. A
                        // package at or below 2.1 is ignored, and so is a name that gives an empty
                        // version for this kind.
                        if (!v.IsEmpty() && v > entry.version && v > newest[k]) {
                            newest[k] = v;
                        }
                    }
                }
            }
            ftp.Disconnect();
        }
        if (m_abort) {
            return ResultFailed;
        }
        // Each enabled message is posted even when nothing newer was found, then carrying a
        // default version; the application message goes last.
        if (m_osMessage) {
            Post(m_osMessage, newest[1]);
        }
        if (m_moduleMessage) {
            Post(m_moduleMessage, newest[2]);
        }
        if (m_module2Message) {
            Post(m_module2Message, newest[3]);
        }
        if (m_appMessage) {
            Post(m_appMessage, newest[0]);
        }
        return ResultDone;
    } catch (...) {
        return ResultDone;
    }
}

void InstallFirmwareUpdateCheck()
{
    // No settings are passed here, so each checker loads its SUpdateSettings through the
    // constructor's default argument.
    SetFirmwareCheckFactory([](QObject *notifyWindow, const QString &registryKey) {
        return std::make_unique<CFirmwareUpdateCheck>(notifyWindow, registryKey);
    });
}

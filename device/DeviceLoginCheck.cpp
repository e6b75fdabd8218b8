/*
 * Checks an instrument against the required TDeviceLogin flags in rounds. Each round logs in
 * remotely, falling back to the hook's dialog, and adds the workspace login when it is required
 * and the driver asks for it. It then compares the flags the login yielded with the requirements.
 * Each missing flag that a message can name is shown with Retry and Cancel, and Retry runs another
 * round.
 */
#include "device/DeviceLoginCheck.h"

#include "device/DeviceRecords.h"
#include "device/ZvDevice.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"

namespace Device {

namespace {

// Pairs one requirement bit with the message that asks the user for it.
struct SAnnouncement
{
    std::uint16_t flag;
    StringId text;
};

// The requirements a message can ask the user to fulfil, in asking order.
constexpr SAnnouncement kAnnouncements[] = {
    {TDeviceLogin::FlagSuperUser, IdsNoSuperUser},
    {TDeviceLogin::FlagHasPassword, IdsNoPassword},
    {TDeviceLogin::FlagWorkspace, IdsWorkspaceLogin},
};
// FlagAccepted has no message, so requiring it without getting it fails at once.
constexpr std::uint16_t kAnnounceable =
    TDeviceLogin::FlagSuperUser | TDeviceLogin::FlagHasPassword | TDeviceLogin::FlagWorkspace;

} // namespace

CDeviceLoginCheck::CDeviceLoginCheck(std::uint16_t requirements, SLoginCheckHooks hooks)
    : m_requirements(requirements), m_hooks(std::move(hooks))
{
}

bool CDeviceLoginCheck::Check(CZvDevice &device)
{
    const std::uint16_t required = m_requirements;
    if (required == 0) {
        return true;
    }
    TDeviceLogin local;
    bool retryWorkspace = false;
    for (;;) {
        // RemoteLogin updates local; after a failure, its FlagHasPassword bit decides between an
        // error and the login dialog.
        if (!device.RemoteLogin(local)) {
            if (!(local.flags & TDeviceLogin::FlagHasPassword)) {
                ShowMessageBox(LoadResString(IdsUnknownLoginError), {}, MB_OK | MB_ICONERROR);
                return false;
            }
            if (!m_hooks.remoteLoginDialog || m_hooks.remoteLoginDialog(device) != IDOK) {
                return false;
            }
            // After a dialog login, the flags come from the driver's stored login.
            local = device.GetLogin();
        }

        if ((required & TDeviceLogin::FlagWorkspace) && device.RequiresWorkspaceLogin() &&
            !(local.flags & TDeviceLogin::FlagWorkspace)) {
            std::unique_ptr<IWorkspaceLogin> workspace =
                m_hooks.workspaceLogin ? m_hooks.workspaceLogin(device, serverUsername, serverPassword) : nullptr;
            if (!workspace) {
                return false;
            }
            // Stored credentials are tried silently only when both are set and no retry is
            // pending; otherwise the dialog is shown.
            if (retryWorkspace || serverUsername.isEmpty() || serverPassword.isEmpty()) {
                if (workspace->DoModal() != IDOK) {
                    return false;
                }
            } else if (workspace->TryStoredLogin()) {
                device.SetWorkspaceLogin(true);
            } else if (workspace->ShowLoginError() == IDRETRY) {
                // The next round shows the dialog. While retryWorkspace is set, no requirement
                // message is shown, and it is never cleared.
                retryWorkspace = true;
            } else {
                return false;
            }
            serverUsername = workspace->EmailAddress();
            local = device.GetLogin();
        }

        // With required 0x13 and local flags 0x05, missing is 0x12: the super-user message comes
        // first, then the workspace one.
        const std::uint16_t missing = required & ~local.flags;
        if (missing == 0) {
            return true;
        }
        // Nothing the user could be asked to do would bring these.
        if (missing & ~kAnnounceable) {
            return false;
        }
        if (!retryWorkspace) {
            for (const SAnnouncement &announcement : kAnnouncements) {
                if ((missing & announcement.flag) &&
                    ShowMessageBox(LoadResString(announcement.text), {}, MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY) {
                    return false;
                }
            }
        }
    }
}

// One attempt only; the dialog calls it again after Retry.
int RemoteLoginAttempt(CZvDevice &device, const QString &user, const QString &password)
{
    TDeviceLogin login;
    login.user = user;
    login.password = password;
    if (device.RemoteLogin(login)) {
        return IDOK;
    }
    return ShowMessageBox(LoadResString(IdsLoginFailed), {}, MB_RETRYCANCEL | MB_ICONWARNING) == IDRETRY ? IDRETRY
                                                                                                         : IDCANCEL;
}

} // namespace Device

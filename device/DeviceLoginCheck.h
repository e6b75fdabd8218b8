#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace Device {

class CZvDevice;

// The workspace step of the login check: the server-login dialog for one
// driver, built with the wizard's stored credentials.
class IWorkspaceLogin
{
public:
    virtual ~IWorkspaceLogin() = default;
    // Shows the dialog; IDOK when the workspace login was done.
    virtual int DoModal() = 0;
    // Logs in with the stored credentials without showing anything.
    virtual bool TryStoredLogin() = 0;
    // Tells the user the stored login failed: IDRETRY or IDCANCEL.
    virtual int ShowLoginError() = 0;
    // The e-mail address the dialog ended with.
    virtual QString EmailAddress() const = 0;
};

// The dialogs the check may need. Without one, a step that needs it fails.
struct SLoginCheckHooks
{
    // The remote-login dialog for the driver: IDOK when the instrument
    // accepted a login (see RemoteLoginAttempt).
    std::function<int(CZvDevice &device)> remoteLoginDialog;
    // (driver, server user name, server password) -> the workspace login.
    std::function<std::unique_ptr<IWorkspaceLogin>(CZvDevice &device, const QString &user, const QString &password)>
        workspaceLogin;
};

// Checks a chosen instrument against the wizard's login requirements (the
// flags of TDeviceLogin) before it is handed over: the remote login, the
// rights of the instrument's active user profile and, where the driver needs
// it, the workspace login. Every missing right is announced with Retry and
// Cancel; a requirement no message can announce fails at once instead of
// asking again for ever. Message boxes go through ShowMessageBox.
class CDeviceLoginCheck
{
public:
    CDeviceLoginCheck(std::uint16_t requirements, SLoginCheckHooks hooks);

    // True when the instrument may be handed over. Requirements 0 succeed
    // without a word to the instrument.
    bool Check(CZvDevice &device);

    // The wizard's workspace credentials; a workspace login updates the
    // user name, which the wizard then stores.
    QString serverUsername;
    QString serverPassword;

private:
    std::uint16_t m_requirements;
    SLoginCheckHooks m_hooks;
};

// The remote-login dialog's OK: logs in with the user profile name and
// password typed. IDOK on success; otherwise "Login failed" asks Retry
// (IDRETRY: the dialog stays open) or Cancel (IDCANCEL).
int RemoteLoginAttempt(CZvDevice &device, const QString &user, const QString &password);

} // namespace Device

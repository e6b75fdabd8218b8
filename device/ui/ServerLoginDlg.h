#pragma once

#include "device/DeviceLoginCheck.h"

#include <QDialog>

#include <memory>
#include <thread>

namespace Device {
class CHttpsAbort;
class CServerClient;
class CZvDevice;
} // namespace Device

class QEventLoop;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "Server Login": signs the user in to the workspace service for an
// instrument that needs it, then reports the instrument's use. The requests
// run on a worker while the window stays live, showing that it is busy; its
// Cancel (or Escape, or closing it) ends them at once.
class CServerLoginDlg : public QDialog, public Device::IWorkspaceLogin
{
public:
    CServerLoginDlg(Device::CZvDevice *device, const QString &email, const QString &password, QWidget *parent = nullptr,
                    Device::CServerClient *client = nullptr);
    ~CServerLoginDlg() override;

    // 1 (OK) after a login, 2 (Cancel); without a driver Cancel at once.
    int DoModal() override;
    // Shows the dialog busy with the stored credentials for as long as the
    // sign-in takes; false when it failed or was cancelled.
    bool TryStoredLogin() override;
    // "Login failed" and the client's last error: IDRETRY or IDCANCEL. After
    // the user cancelled the sign-in: IDCANCEL without asking.
    int ShowLoginError() override;
    QString EmailAddress() const override { return m_email; }

    QLineEdit *EmailEdit() const { return m_emailEdit; }
    QLineEdit *PasswordEdit() const { return m_passwordEdit; }
    QPushButton *SignInButton() const { return m_signIn; }
    // Shown only while signing in.
    QPushButton *CancelButton() const { return m_cancel; }
    bool Busy() const { return m_loop != nullptr; }

    // Sign in.
    void accept() override;
    // While signing in: ends the sign-in, then the dialog.
    void reject() override;

private:
    // Signs in and reports on the worker while this thread serves the
    // window; true when logged in and not cancelled.
    bool RunLogin();
    void SetBusy(bool busy);

    Device::CZvDevice *m_device;
    Device::CServerClient &m_client;
    QString m_email;
    QString m_password;
    QLineEdit *m_emailEdit;
    QLineEdit *m_passwordEdit;
    QPushButton *m_signIn = nullptr;
    QPushButton *m_register = nullptr;
    QWidget *m_busyRow = nullptr;
    QPushButton *m_cancel = nullptr;
    QEventLoop *m_loop = nullptr;
    std::unique_ptr<Device::CHttpsAbort> m_abort;
    bool m_cancelled = false;
};

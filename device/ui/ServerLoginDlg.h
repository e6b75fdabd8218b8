#pragma once

#include "device/DeviceLoginCheck.h"

#include <QDialog>

namespace Device {
class CServerClient;
class CZvDevice;
} // namespace Device

class QLineEdit;

// "Server Login": signs the user in to the workspace service for an
// instrument that needs it, then reports the instrument's use.
class CServerLoginDlg : public QDialog, public Device::IWorkspaceLogin
{
public:
    CServerLoginDlg(Device::CZvDevice *device, const QString &email, const QString &password,
                    QWidget *parent = nullptr, Device::CServerClient *client = nullptr);

    // 1 (OK) after a login, 2 (Cancel); without a driver Cancel at once.
    int DoModal() override;
    bool TryStoredLogin() override;
    // "Login failed" and the client's last error: IDRETRY or IDCANCEL.
    int ShowLoginError() override;
    QString EmailAddress() const override { return m_email; }

    QLineEdit *EmailEdit() const { return m_emailEdit; }
    QLineEdit *PasswordEdit() const { return m_passwordEdit; }

    // Sign in.
    void accept() override;

private:
    bool LoginAndReport();

    Device::CZvDevice *m_device;
    Device::CServerClient &m_client;
    QString m_email;
    QString m_password;
    QLineEdit *m_emailEdit;
    QLineEdit *m_passwordEdit;
};

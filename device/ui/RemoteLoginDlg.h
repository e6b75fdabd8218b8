#pragma once

#include <QDialog>

namespace Device {
class CZvDevice;
}

class QLineEdit;

// "Remote Login": asks for the user profile name and password of an
// instrument that requires a remote login, and logs in with them.
class CRemoteLoginDlg : public QDialog
{
public:
    CRemoteLoginDlg(Device::CZvDevice *device, QWidget *parent = nullptr);

    // 1 (OK) when the instrument accepted a login, 2 (Cancel) otherwise;
    // without a driver it ends at once with Cancel.
    int DoModal();

    QLineEdit *UserEdit() const { return m_user; }
    QLineEdit *PasswordEdit() const { return m_password; }

    // OK: logs in with the texts typed; a failed login may be retried.
    void accept() override;

private:
    Device::CZvDevice *m_device;
    QLineEdit *m_user;
    QLineEdit *m_password;
};

#include "device/ui/ServerLoginDlg.h"

#include "device/ServerClient.h"
#include "device/ZvDevice.h"
#include "platform/ShellOpen.h"
#include "platform/UiHooks.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CServerLoginDlg::CServerLoginDlg(Device::CZvDevice *device, const QString &email, const QString &password,
                                 QWidget *parent, Device::CServerClient *client)
    : QDialog(parent), m_device(device), m_client(client ? *client : Device::CServerClient::Instance()),
      m_email(email), m_password(password), m_emailEdit(new QLineEdit(email, this)),
      m_passwordEdit(new QLineEdit(password, this))
{
    setWindowTitle(QStringLiteral("Server Login"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please log in with your Zevrak workspace account."), this));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("E-mail Address:"), m_emailEdit);
    form->addRow(QStringLiteral("Password:"), m_passwordEdit);
    layout->addLayout(form);
    auto *signIn = new QPushButton(QStringLiteral("Sign in"), this);
    signIn->setDefault(true);
    connect(signIn, &QPushButton::clicked, this, &CServerLoginDlg::accept);
    layout->addWidget(signIn);
    layout->addWidget(new QLabel(QStringLiteral("Not yet registered? Sign up now:"), this));
    auto *registerButton = new QPushButton(QStringLiteral("Register"), this);
    connect(registerButton, &QPushButton::clicked, this,
            [] { ShellOpen(Device::CServerClient::LoginPageAddress()); });
    layout->addWidget(registerButton);
}

int CServerLoginDlg::DoModal()
{
    if (!m_device) {
        return IDCANCEL;
    }
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

bool CServerLoginDlg::LoginAndReport()
{
    if (!m_client.Login(m_email, m_password, QString())) {
        return false;
    }
    QString query;
    m_device->GetInfoQuery(query);
    m_client.SetDeviceInfo(query);
    m_client.SendEvent(Device::CServerClient::EventDeviceType, Device::CServerClient::TriggerLogin);
    m_client.SendEvent(Device::CServerClient::EventProbeConnection, Device::CServerClient::TriggerProbeConnecting);
    return true;
}

bool CServerLoginDlg::TryStoredLogin()
{
    return m_device && LoginAndReport();
}

int CServerLoginDlg::ShowLoginError()
{
    return ShowMessageBox(Device::CServerClient::LoginFailedText(m_client.LastError()), {},
                          MB_RETRYCANCEL | MB_ICONWARNING);
}

void CServerLoginDlg::accept()
{
    m_email = m_emailEdit->text();
    m_password = m_passwordEdit->text();
    if (LoginAndReport()) {
        m_device->SetWorkspaceLogin(true);
        QDialog::accept();
        return;
    }
    if (ShowLoginError() != IDRETRY) {
        m_device->SetWorkspaceLogin(false);
        QDialog::reject();
    }
}

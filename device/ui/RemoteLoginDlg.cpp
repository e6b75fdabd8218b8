/*
 * A modal dialog that asks for the user profile name and password of a device, with the name
 * filled in from the device's stored login. OK goes to accept, which passes both texts to
 * RemoteLoginAttempt. Depending on the answer, the dialog closes accepted, stays open for another
 * try, or closes rejected. DoModal turns that outcome into IDOK or IDCANCEL.
 */
#include "device/ui/RemoteLoginDlg.h"

#include "device/DeviceLoginCheck.h"
#include "device/ZvDevice.h"
#include "device/ui/ContextHelp.h"
#include "platform/UiHooks.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

CRemoteLoginDlg::CRemoteLoginDlg(Device::CZvDevice *device, QWidget *parent) : QDialog(parent), m_device(device)
{
    setWindowTitle(QStringLiteral("Remote Login"));
    m_user = new QLineEdit(this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("User (profile) name:"), m_user);
    form->addRow(QStringLiteral("Password:"), m_password);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("This device requires a remote login:"), this));
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Only the name is filled in; the password field always starts empty.
    if (m_device) {
        m_user->setText(m_device->GetLogin().user);
    }
    auto *help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [] { OpenHelpPage(QStringLiteral("remote-login.html")); });
}

int CRemoteLoginDlg::DoModal()
{
    if (!m_device) {
        return IDCANCEL;
    }
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CRemoteLoginDlg::accept()
{
    // IDOK closes the dialog accepted and IDRETRY leaves it open; any other result rejects it, so
    // DoModal returns IDCANCEL.
    switch (Device::RemoteLoginAttempt(*m_device, m_user->text(), m_password->text())) {
    case IDOK: QDialog::accept(); break;
    case IDRETRY: break; // another attempt, with the texts as they are
    default: QDialog::reject(); break;
    }
}

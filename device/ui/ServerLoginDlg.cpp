/*
 * A dialog that signs in to the workspace service for a device, either with the typed e-mail and
 * password on Sign in, or through TryStoredLogin with the credentials passed in. RunLogin runs the
 * requests on a worker thread and spins a local event loop meanwhile, so the window keeps painting
 * and its Cancel works. While m_loop is set, Busy is true, and accept and reject act on that. A
 * cancel sets m_cancelled, aborts the request through m_abort and quits the loop; the worker is
 * joined before the abort object is dropped.
 */
#include "device/ui/ServerLoginDlg.h"

#include "device/HttpsPost.h"
#include "device/ServerClient.h"
#include "device/ZvDevice.h"
#include "platform/ShellOpen.h"
#include "platform/StringTable.h"
#include "platform/UiHooks.h"
#include "resources/StringIds.h"

#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

CServerLoginDlg::CServerLoginDlg(Device::CZvDevice *device, const QString &email, const QString &password,
                                 QWidget *parent, Device::CServerClient *client)
    : QDialog(parent), m_device(device), m_client(client ? *client : Device::CServerClient::Instance()), m_email(email),
      m_password(password), m_emailEdit(new QLineEdit(email, this)), m_passwordEdit(new QLineEdit(password, this))
{
    setWindowTitle(QStringLiteral("Server Login"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please log in with your Zevrak workspace account."), this));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("E-mail Address:"), m_emailEdit);
    form->addRow(QStringLiteral("Password:"), m_passwordEdit);
    layout->addLayout(form);
    m_signIn = new QPushButton(QStringLiteral("Sign in"), this);
    m_signIn->setDefault(true);
    connect(m_signIn, &QPushButton::clicked, this, &CServerLoginDlg::accept);
    layout->addWidget(m_signIn);

    // While signing in: what is going on, and the way out.
    m_busyRow = new QWidget(this);
    auto *busy = new QHBoxLayout(m_busyRow);
    busy->setContentsMargins(0, 0, 0, 0);
    busy->addWidget(new QLabel(LoadResString(IdsSigningIn), m_busyRow));
    auto *progress = new QProgressBar(m_busyRow);
    // A range of 0 to 0 makes the bar an endless busy indicator, since the sign-in's length is
    // unknown.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    busy->addWidget(progress, 1);
    m_cancel = new QPushButton(LoadResString(IdsWizardCancel), m_busyRow);
    connect(m_cancel, &QPushButton::clicked, this, &CServerLoginDlg::reject);
    busy->addWidget(m_cancel);
    layout->addWidget(m_busyRow);
    // The row keeps its room when hidden, so the dialog does not jump.
    QSizePolicy keep = m_busyRow->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_busyRow->setSizePolicy(keep);
    m_busyRow->hide();

    layout->addWidget(new QLabel(QStringLiteral("Not yet registered? Sign up now:"), this));
    m_register = new QPushButton(QStringLiteral("Register"), this);
    connect(m_register, &QPushButton::clicked, this, [] { ShellOpen(Device::CServerClient::LoginPageAddress()); });
    layout->addWidget(m_register);
}

CServerLoginDlg::~CServerLoginDlg() = default;

int CServerLoginDlg::DoModal()
{
    if (!m_device) {
        return IDCANCEL;
    }
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CServerLoginDlg::SetBusy(bool busy)
{
    // Everything that could start another sign-in, change the credentials or open the sign-up page
    // is locked while a sign-in runs.
    for (QWidget *input : {static_cast<QWidget *>(m_emailEdit), static_cast<QWidget *>(m_passwordEdit),
                           static_cast<QWidget *>(m_signIn), static_cast<QWidget *>(m_register)}) {
        input->setEnabled(!busy);
    }
    m_busyRow->setVisible(busy);
    if (busy) {
        m_cancel->setFocus();
    }
}

bool CServerLoginDlg::RunLogin()
{
    QString query;
    m_device->GetInfoQuery(query);
    // Each run starts uncancelled and gets a fresh abort object, which is handed to the client
    // before the worker can start a request.
    m_cancelled = false;
    m_abort = std::make_unique<Device::CHttpsAbort>();
    m_client.SetAbort(m_abort.get());
    SetBusy(true);

    QEventLoop loop;
    bool loggedIn = false;
    // The worker touches the client only; this thread leaves it alone until
    // the worker has ended, and the worker never waits for this thread.
    std::thread worker([this, &loop, &loggedIn, query, email = m_email, password = m_password] {
        Device::CServerClient &client = m_client;
        if (client.Login(email, password, QString())) {
            client.SetDeviceInfo(query);
            client.SendEvent(Device::CServerClient::EventDeviceType, Device::CServerClient::TriggerLogin);
            client.SendEvent(Device::CServerClient::EventProbeConnection,
                             Device::CServerClient::TriggerProbeConnecting);
            loggedIn = true;
        }
        // Because the quit is queued, the loop's thread delivers it once loop.exec is running, so
        // a worker that finishes before exec starts still ends the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // While m_loop is set, Busy is true: Sign in is ignored, and Cancel, Escape or closing the
    // window aborts instead of closing.
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
    worker.join(); // at once after a Cancel: the abort woke the request
    // The client stops using the abort object before that object is destroyed.
    m_client.SetAbort(nullptr);
    m_abort.reset();
    SetBusy(false);
    // A login that succeeded on the worker still counts as failed if the user cancelled in the
    // meantime.
    return loggedIn && !m_cancelled;
}

bool CServerLoginDlg::TryStoredLogin()
{
    if (!m_device) {
        return false;
    }
    // The dialog is shown without exec, so RunLogin's own loop serves the window; application
    // modality keeps the rest of the program from taking input meanwhile.
    setWindowModality(Qt::ApplicationModal);
    show();
    const bool loggedIn = RunLogin();
    hide();
    return loggedIn;
}

int CServerLoginDlg::ShowLoginError()
{
    if (m_cancelled) {
        return IDCANCEL;
    }
    return ShowMessageBox(Device::CServerClient::LoginFailedText(m_client.LastError()), {},
                          MB_RETRYCANCEL | MB_ICONWARNING);
}

void CServerLoginDlg::accept()
{
    // A second accept that arrives while the local loop is running is ignored rather than starting
    // a nested run.
    if (Busy()) {
        return;
    }
    // The typed texts replace the ones passed in, so EmailAddress reports what was last tried.
    m_email = m_emailEdit->text();
    m_password = m_passwordEdit->text();
    if (RunLogin()) {
        m_device->SetWorkspaceLogin(true);
        QDialog::accept();
        return;
    }
    // A retry leaves the dialog open with the texts as typed; a cancel or any other answer marks
    // the device as not logged in and rejects.
    if (m_cancelled || ShowLoginError() != IDRETRY) {
        m_device->SetWorkspaceLogin(false);
        QDialog::reject();
    }
}

void CServerLoginDlg::reject()
{
    if (Busy()) {
        // RunLogin ends once the worker has; the caller then closes.
        m_cancelled = true;
        // The abort wakes the worker's request, and quitting the loop lets RunLogin go on to join
        // the worker.
        m_abort->Abort();
        m_loop->quit();
        return;
    }
    QDialog::reject();
}

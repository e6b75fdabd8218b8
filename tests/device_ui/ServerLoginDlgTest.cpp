/*
 * Drives the server login dialog against a shared local HTTPS test server and against a port that
 * never answers. Each test sets the server's default replies and records how many requests came
 * before it, so NewRequests returns only the requests that test caused. The client is built the
 * way the dialog's own client would be, with its address taken from the settings. Message boxes
 * are answered either from a script or by Cancel. The tests check the requests sent, the device's
 * workspace login flag and how quickly Cancel takes effect while the window keeps painting.
 */
#include "UiFixture.h"
#include "tests/device/HttpsTestServer.h"

#include "device/DeviceRecords.h"
#include "device/PlatformDevice.h"
#include "device/ServerClient.h"
#include "device/ui/ServerLoginDlg.h"
#include "platform/Registry.h"
#include "platform/UiHooks.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <deque>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using Device::CServerClient;

namespace {

// Answers message boxes from a script (Cancel once it runs out), keeping
// their texts.
class ScriptedBoxes
{
public:
    // Each box takes the next scripted answer. Once the script runs out, every further box gets
    // IDCANCEL.
    explicit ScriptedBoxes(std::deque<int> answers)
        : m_answers(std::move(answers)), m_installed(MessageBoxSlot().Override([this](const MessageBoxRequest &box) {
              texts << box.text;
              if (m_answers.empty()) {
                  return int(IDCANCEL);
              }
              const int answer = m_answers.front();
              m_answers.pop_front();
              return answer;
          }))
    {
    }

    QStringList texts;

private:
    std::deque<int> m_answers;
    // The override is held in this member, so it lasts only as long as the object.
    HookSlot<MessageBoxHook>::Scoped m_installed;
};

// A TCP port on 127.0.0.1 that takes connections (the kernel completes them)
// and never says a word.
class SilentServer
{
public:
    // The address is zeroed, so its port is 0 and the kernel picks a free one. getsockname then
    // reads the chosen port back. If any step fails, port stays 0, which the test treats as a
    // failed setup.
    SilentServer()
    {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The socket listens but nothing ever calls accept or read. Connections still complete in
        // the kernel's backlog, so a client's TLS handshake just waits with no answer.
        if (bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) == 0 && listen(m_fd, 8) == 0 &&
            getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0) {
            port = ntohs(address.sin_port);
        }
    }
    ~SilentServer() { close(m_fd); }
    // The https scheme makes the client attempt TLS on the silent port and wait for a handshake
    // that never comes.
    QString BaseUrl() const { return QStringLiteral("https://127.0.0.1:%1").arg(port); }

    int port = 0;

private:
    int m_fd = -1;
};

class ServerLoginDlgTest : public ::testing::Test
{
protected:
    // One server serves the whole suite. A start failure is kept as text so that each test's SetUp
    // can report it.
    static void SetUpTestSuite()
    {
        server = new HttpsTestServer;
        QString error;
        started = server->Start(error);
        startError = error.toStdString();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        // If the server did not start, every test fails at this point with the server's own error.
        ASSERT_TRUE(started) << startError;
        facts = KvTest::NewTempFolder(QStringLiteral("facts"));
        // Tests may override these replies (the Retry test answers 401), so each test first
        // restores the successful token and event replies.
        server->SetReply(QStringLiteral("/api/token/get/"), 200, R"({"accessToken":"t0k"})");
        server->SetReply(QStringLiteral("/api/events/"), 200, "{}");
        // Only requests made after this count are returned by NewRequests.
        requestsBefore = int(server->Requests().size());
    }

    // A client of the service at `address`, as the dialog's own would be:
    // the address comes from the settings.
    std::unique_ptr<CServerClient> NewClient(const QString &address) const
    {
        // The client reads its address from the settings, so the address must be written before
        // the client is constructed.
        CRegistry(CServerClient::SettingsKey).WriteString(QStringLiteral("ServerAddress"), address);
        auto client = std::make_unique<CServerClient>();
        client->SetFactsRoot(facts);
        // The client is given the test server's CA, so the local certificate is accepted.
        client->SetTrustedCaFile(server->CaFile());
        return client;
    }

    QList<QJsonObject> NewRequests() const { return server->Requests().mid(requestsBefore); }

    static bool HasWorkspaceLogin(const Device::CZvDevice &device)
    {
        return (device.GetLogin().flags & TDeviceLogin::FlagWorkspace) != 0;
    }

    // Each edit is cleared first and then filled with real key clicks, so the dialog receives
    // typed input as it would from a user before Sign In is clicked.
    static void SignIn(CServerLoginDlg *dialog, const QString &email, const QString &password)
    {
        dialog->EmailEdit()->clear();
        QTest::keyClicks(dialog->EmailEdit(), email);
        dialog->PasswordEdit()->clear();
        QTest::keyClicks(dialog->PasswordEdit(), password);
        QTest::mouseClick(dialog->SignInButton(), Qt::LeftButton);
    }

    static HttpsTestServer *server;
    static bool started;
    static std::string startError;
    QString facts;
    int requestsBefore = 0;
};

HttpsTestServer *ServerLoginDlgTest::server = nullptr;
bool ServerLoginDlgTest::started = false;
std::string ServerLoginDlgTest::startError;

TEST_F(ServerLoginDlgTest, SignInSendsTheTwoEventsAndSetsTheWorkspaceLogin)
{
    auto client = NewClient(server->BaseUrl());
    Device::CPlatformDevice device;
    CServerLoginDlg dialog(&device, QString(), QString(), nullptr, client.get());
    RunWhenShown<CServerLoginDlg>(
        [](CServerLoginDlg *shown) { SignIn(shown, QStringLiteral("user@example.com"), QStringLiteral("pw")); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(HasWorkspaceLogin(device));
    EXPECT_TRUE(client->IsLoggedIn());
    EXPECT_EQ(dialog.EmailAddress(), QStringLiteral("user@example.com"));

    const QList<QJsonObject> requests = NewRequests();
    // The test expects one token request followed by exactly two event requests.
    ASSERT_EQ(requests.size(), 3);
    // The server records each body as a string, so it is parsed again as JSON.
    const QJsonObject token =
        QJsonDocument::fromJson(requests[0].value(QStringLiteral("body")).toString().toUtf8()).object();
    EXPECT_EQ(token.value(QStringLiteral("username")).toString(), QStringLiteral("user@example.com"));
    const std::pair<const char *, const char *> events[] = {{"DEVICE_TYPE", "login"},
                                                            {"PROBE_CONNECTION", "probe_connecting"}};
    // Both events must carry the token from the token reply as a bearer token, and they must
    // arrive in the order given above.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(requests[i + 1].value(QStringLiteral("path")).toString(), QStringLiteral("/api/events/"));
        EXPECT_EQ(requests[i + 1].value(QStringLiteral("authorization")).toString(), QStringLiteral("Bearer t0k"));
        const QByteArray body = requests[i + 1].value(QStringLiteral("body")).toString().toUtf8();
        const QJsonObject event =
            QJsonDocument::fromJson(body).object().value(QStringLiteral("events")).toArray()[0].toObject();
        EXPECT_EQ(event.value(QStringLiteral("type")).toString(), QLatin1String(events[i].first));
        EXPECT_EQ(event.value(QStringLiteral("trigger")).toString(), QLatin1String(events[i].second));
    }
}

TEST_F(ServerLoginDlgTest, RetryKeepsTheDialogAndCancelClearsTheWorkspaceLogin)
{
    // Every sign-in in this test is rejected with the wrong-credentials code.
    server->SetReply(QStringLiteral("/api/token/get/"), 401, R"({"code":"ErrorWrongLoginCredentials"})");
    auto client = NewClient(server->BaseUrl());
    Device::CPlatformDevice device;
    device.SetWorkspaceLogin(true);
    // The first failure box is answered with Retry and the second with Cancel.
    ScriptedBoxes boxes({IDRETRY, IDCANCEL});
    CServerLoginDlg dialog(&device, QStringLiteral("user@example.com"), QString(), nullptr, client.get());
    bool openAfterRetry = false;
    RunWhenShown<CServerLoginDlg>([&](CServerLoginDlg *shown) {
        SignIn(shown, QStringLiteral("user@example.com"), QStringLiteral("wrong"));
        // This is checked between the two attempts: after Retry the dialog must still be shown and
        // Sign In must still work.
        openAfterRetry = shown->isVisible() && shown->SignInButton()->isEnabled();
        SignIn(shown, QStringLiteral("user@example.com"), QStringLiteral("wrong again"));
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_TRUE(openAfterRetry);
    // The workspace flag was set before the dialog opened, and Cancel must clear it.
    EXPECT_FALSE(HasWorkspaceLogin(device));
    const QString failed = QStringLiteral("Login failed\r\n\r\nThe e-mail or password you entered is incorrect");
    EXPECT_EQ(boxes.texts, (QStringList{failed, failed}));
    // Neither failed sign-in may send an event, so only the two token requests reach the server.
    EXPECT_EQ(NewRequests().size(), 2) << "two token requests, no events";
}

// A service that never answers: the window stays live (it repaints) while
// it waits, and Cancel ends the sign-in at once, from the dialog and from
// the quiet sign-in with stored credentials alike.
TEST_F(ServerLoginDlgTest, CancelEndsASignInTheServiceNeverAnswers)
{
    SilentServer silent;
    ASSERT_GT(silent.port, 0);
    // The same checks run twice: once for a sign-in from the dialog and once for the quiet sign-in
    // with stored credentials.
    for (const bool stored : {false, true}) {
        auto client = NewClient(silent.BaseUrl());
        Device::CPlatformDevice device;
        ScriptedBoxes boxes({});
        // A password is passed in so that the stored-credentials path has something to sign in
        // with.
        CServerLoginDlg dialog(&device, QStringLiteral("user@example.com"), QStringLiteral("pw"), nullptr,
                               client.get());
        // The filter counts paint events on the dialog and returns false, so no event is consumed.
        struct PaintCounter : QObject
        {
            int paints = 0;
            bool eventFilter(QObject *, QEvent *event) override
            {
                paints += event->type() == QEvent::Paint;
                return false;
            }
        } counter;
        dialog.installEventFilter(&counter);

        bool wasBusy = false;
        bool inputsLocked = false;
        int paintsWhenBusy = -1;
        QElapsedTimer sinceCancel;
        QTimer poll;
        poll.setInterval(10);
        // The first tick that finds the dialog busy records its state and asks for a repaint. A
        // later tick that sees more paints presses Cancel. So Cancel is pressed only if the event
        // loop kept painting while it waited. Once sinceCancel is valid, the poll does nothing
        // more.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!dialog.Busy() || sinceCancel.isValid()) {
                return;
            }
            if (paintsWhenBusy < 0) {
                wasBusy = dialog.CancelButton()->isVisible();
                inputsLocked = !dialog.SignInButton()->isEnabled() && !dialog.EmailEdit()->isEnabled();
                paintsWhenBusy = counter.paints;
                dialog.update();
            } else if (counter.paints > paintsWhenBusy) {
                sinceCancel.start();
                QTest::mouseClick(dialog.CancelButton(), Qt::LeftButton);
            }
        });
        poll.start();

        // On the stored path, the failed quiet sign-in leads to the error handling, which must end
        // in IDCANCEL without asking anything.
        if (stored) {
            EXPECT_FALSE(dialog.TryStoredLogin());
            EXPECT_EQ(dialog.ShowLoginError(), IDCANCEL);
        } else {
            RunWhenShown<CServerLoginDlg>(
                [](CServerLoginDlg *shown) { QTest::mouseClick(shown->SignInButton(), Qt::LeftButton); });
            EXPECT_EQ(dialog.DoModal(), IDCANCEL);
        }
        // If the dialog never repainted while busy, Cancel was never pressed, and this assertion
        // stops the case.
        ASSERT_TRUE(sinceCancel.isValid()) << "no repaint while signing in";
        // From the click to the end of the sign-in must take less than one second.
        EXPECT_LT(sinceCancel.elapsed(), 1000);
        EXPECT_TRUE(wasBusy);
        EXPECT_TRUE(inputsLocked);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(dialog.Busy());
        EXPECT_FALSE(HasWorkspaceLogin(device));
        EXPECT_TRUE(boxes.texts.isEmpty()) << "Cancel asks nothing more";
        EXPECT_FALSE(client->IsLoggedIn());
    }
}

} // namespace

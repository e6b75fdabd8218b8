// The update checks' workers against servers that never answer, with the
// application's real message-box hook: the UI thread joins a worker that may
// have an error to tell at that very moment.

#include "tests/update/FtpServer.h"
#include "tests/update/MessageSink.h"
#include "tests/device_ui/RealBoxWatcher.h"

#include "app/AutoUpdate.h"
#include "app/PageDownload.h"
#include "app/PageSearch.h"
#include "platform/ShellOpen.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <QWindow>

#include <functional>

namespace {

// Folder on the FTP server where the download test puts the installer.
const QString kFolder = QStringLiteral("ZvUpgrade/Kardometer Vada/");

// Connections complete in the kernel's backlog; nothing is ever accepted
// or said, so an FTP client waits for the greeting.
class SilentServer
{
public:
    // Port 0 lets the kernel pick a free loopback port. A nonzero port rebinds one that was given
    // up a moment earlier, as the download test does with the FTP server's port.
    explicit SilentServer(quint16 port = 0)
    {
        m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        // SO_REUSEADDR lets bind succeed on a port whose previous socket has only just closed.
        setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        socklen_t length = sizeof address;
        // listening holds only if bind, listen and getsockname all succeed. A failed socket call
        // leaves m_fd at -1, so bind fails too. The backlog of 8 holds the connections that are
        // never accepted.
        listening = bind(m_fd, reinterpret_cast<sockaddr *>(&address), length) == 0 && listen(m_fd, 8) == 0 &&
                    getsockname(m_fd, reinterpret_cast<sockaddr *>(&address), &length) == 0;
        // Read back through getsockname, so with port 0 this is the port the kernel chose. If bind
        // or getsockname fails, it stays the requested port.
        m_port = ntohs(address.sin_port);
    }
    ~SilentServer() { close(m_fd); }
    // Copying is deleted, so exactly one destructor closes the descriptor.
    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    quint16 Port() const { return m_port; }
    bool listening = false;

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// How the user ends the wizard.
struct Way
{
    // Passed to SCOPED_TRACE so that a failure names the way being tried.
    const char *name;
    std::function<void(CAutoUpdate &)> end;
};

// Each test runs both ways: a click on the wizard's Cancel button, and closing its window.
const std::vector<Way> kWays{
    {"Cancel", [](CAutoUpdate &u) { QTest::mouseClick(u.button(QWizard::CancelButton), Qt::LeftButton); }},
    {"close", [](CAutoUpdate &u) { u.windowHandle()->close(); }},
};

class UpdateCancelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetUpdateEnvironment({CVersion(QStringLiteral("2.3.0.0")), QStringLiteral("Kardometer Vada"), {}});
    }
    void TearDown() override { SetUpdateEnvironment({}); }

    // Held for the fixture's lifetime: any URL the wizard opens is swallowed and reported as
    // opened.
    const HookSlot<OpenUrlHook>::Scoped m_urls = OpenUrlSlot().Override([](const QUrl &) { return true; });

    // Runs the wizard; once `waiting` has held for a moment (the worker is
    // inside its network wait), `way` ends it. Returns the time from then
    // to the wizard's end, or -1 when it never got there.
    qint64 RunAndEnd(CAutoUpdate &update, const Way &way, const std::function<bool(CAutoUpdate &)> &waiting,
                     const std::function<void(CAutoUpdate &)> &before = {})
    {
        // sinceWaiting starts at the first tick on which waiting holds and is never restarted.
        // sinceEnd starts when the wizard is ended, and from then on it also stops further ticks
        // from acting.
        QElapsedTimer sinceWaiting;
        QElapsedTimer sinceEnd;
        // With no before step there is nothing to wait for first.
        bool beforeDone = !before;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            // Ticks after the wizard is hidden or already ended do nothing, so way.end runs at
            // most once.
            if (!update.isVisible() || sinceEnd.isValid()) {
                return;
            }
            // Until before has run, ticks only wait for the search page to report Done and then
            // call before once; waiting is not checked on those ticks.
            if (!beforeDone) {
                if (update.currentId() == CAutoUpdate::PageSearchId && update.SearchPage()->Done()) {
                    before(update);
                    beforeDone = true;
                }
                return;
            }
            if (!waiting(update)) {
                return;
            }
            // Example: if waiting first holds on the tick at 0 ms, the wizard is ended on the
            // first tick at least 300 ms later on which waiting still holds.
            if (!sinceWaiting.isValid()) {
                sinceWaiting.start();
            } else if (sinceWaiting.elapsed() >= 300) {
                sinceEnd.start();
                way.end(update);
            }
        });
        // The timer ticks every 10 ms. The ticks act while Run processes events, and the elapsed
        // time is read once Run has returned.
        user.start(10);
        update.Run(false, true, false);
        // Returns -1 when way.end never ran, for instance when the wizard closed before waiting
        // had held for long enough.
        return sinceEnd.isValid() ? sinceEnd.elapsed() : -1;
    }

    // Passed to every CAutoUpdate these tests build.
    MessageSink sink;
};

TEST_F(UpdateCancelTest, CancelOrCloseWhileConnectingEndsTheWizardAtOnce)
{
    SilentServer silent;
    ASSERT_TRUE(silent.listening);
    SUpdateSettings settings = SUpdateSettings::Defaults();
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = silent.Port();
    for (const Way &way : kWays) {
        SCOPED_TRACE(way.name);
        RealBoxWatcher boxes;
        // boxes sees the real message boxes, so an error that the worker reports during the cancel
        // is counted.
        CAutoUpdate update(&sink, nullptr, settings);
        // Waiting means the search page is current and not yet done: its worker is still waiting
        // for the silent server's greeting.
        const qint64 ms = RunAndEnd(update, way, [](CAutoUpdate &u) {
            return u.currentId() == CAutoUpdate::PageSearchId && !u.SearchPage()->Done();
        });
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, 2000);
        EXPECT_FALSE(update.isVisible());
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
        }
        // After a few rounds of events, the worker's error may have shown up as one box, but never
        // more than one.
        EXPECT_LE(boxes.texts.size(), 1);
    }
}

TEST_F(UpdateCancelTest, CancelOrCloseWhileTheDownloadReconnectsEndsTheWizardAtOnce)
{
    for (const Way &way : kWays) {
        SCOPED_TRACE(way.name);
        auto server = std::make_unique<FtpServer>();
        ASSERT_TRUE(server->Running());
        server->Put(kFolder + QStringLiteral("Setup_V_2_4_0.exe"), QByteArray(1000, 'x'));
        const SUpdateSettings settings = server->Settings();
        const QString downloads = KvTest::NewTempFolder(QStringLiteral("downloads"));
        std::unique_ptr<SilentServer> silent;
        RealBoxWatcher boxes;
        CAutoUpdate update(&sink, nullptr, settings);
        update.SetDownloadFolder(downloads);
        // The installer was found; then the server stops answering, and the
        // download finds its connection gone.
        const auto swapServer = [&](CAutoUpdate &u) {
            // The port is kept so that the silent server takes the FTP server's place at the same
            // address. The FTP server is destroyed first to free that port.
            const quint16 port = quint16(server->port);
            server.reset();
            silent = std::make_unique<SilentServer>(port);
            // A failing ASSERT here returns from the lambda only, so the Commit click below is
            // skipped.
            ASSERT_TRUE(silent->listening);
            // The wizard moves on to the download page only after this click, so only then can the
            // waiting check hold.
            QTest::mouseClick(u.button(QWizard::CommitButton), Qt::LeftButton);
        };
        const qint64 ms = RunAndEnd(
            update, way,
            [](CAutoUpdate &u) { return u.currentId() == CAutoUpdate::PageDownloadId && !u.DownloadPage()->Done(); },
            swapServer);
        EXPECT_GE(ms, 0);
        EXPECT_LT(ms, 2000);
        EXPECT_FALSE(update.isVisible());
        // Cancelling during the download must leave no completed download and, further down, no
        // file in the downloads folder.
        EXPECT_FALSE(update.DownloadCompleted());
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
        }
        EXPECT_LE(boxes.texts.size(), 1);
        EXPECT_TRUE(QDir(downloads).isEmpty());
    }
}

} // namespace

#include "tests/update/FtpServer.h"
#include "tests/update/MessageSink.h"

#include "app/AutoUpdate.h"
#include "app/PageDownload.h"
#include "app/PageSearch.h"
#include "platform/ShellOpen.h"
#include "tests/support/MessageBoxRecorder.h"
#include "update/VersionOffers.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <functional>

#include <sys/resource.h>

namespace {

const QString kFolder = QStringLiteral("ZvUpgrade/Kardometer Vada/");
const char *const kDecoys[] = {"Setup_V_2_9_1.EXE", "Setup_2_9_1.exe", "Setup.v2_V_2_9_1.exe"};

// Repeatable pseudo-random bytes come from a linear congruential step seeded with 7, keeping the
// top byte of each state. Equal sizes give equal contents, so a download can be compared by hash
// with what was put on the server.
QByteArray Pattern(qsizetype size)
{
    QByteArray out(size, Qt::Uninitialized);
    std::uint32_t x = 7;
    for (qsizetype i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        out[i] = char(x >> 24);
    }
    return out;
}

// One step of a scripted user: acts once `ready` holds.
struct Step
{
    // Polled by the scripted-user timer; the step acts on the first tick this returns true.
    std::function<bool(CAutoUpdate &)> ready;
    // Runs once, and the script then moves on to the next step.
    std::function<void(CAutoUpdate &)> act;
};

// True once the search page is current and reports that its search has ended, whatever the
// outcome.
bool SearchDone(CAutoUpdate &u)
{
    return u.currentId() == CAutoUpdate::PageSearchId && u.SearchPage()->Done();
}
bool DownloadDone(CAutoUpdate &u)
{
    return u.currentId() == CAutoUpdate::PageDownloadId && u.DownloadPage()->Done();
}

// The user's Return key, sent where the window system sends it: to the
// focused widget of the active window.
void PressReturn(CAutoUpdate &u)
{
    // QApplication::focusWidget only reports the focus of the active window, so the window is
    // activated and awaited first.
    u.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&u));
    QWidget *focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key_Return);
}

class AutoUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.Running());
        // The domain is read through the lambda on each call, so a test can change dnsDomain after
        // setup.
        SetUpdateEnvironment(
            {CVersion(QStringLiteral("2.3.0.0")), QStringLiteral("Kardometer Vada"), [this] { return dnsDomain; }});
        downloads = KvTest::NewTempFolder(QStringLiteral("downloads"));
    }

    void TearDown() override { SetUpdateEnvironment({}); }

    void PutInstallers(std::initializer_list<const char *> names, qsizetype size = 100)
    {
        for (const char *name : names) {
            server.Put(kFolder + QLatin1String(name), Pattern(size));
        }
    }

    std::unique_ptr<CAutoUpdate> NewUpdate(SUpdateSettings settings)
    {
        // The close hook only counts requests, so a required update that ends the program leaves
        // the test running.
        auto update = std::make_unique<CAutoUpdate>(&sink, nullptr, settings);
        update->SetDownloadFolder(downloads);
        update->SetCloseApplicationHook([this] { ++closeRequests; });
        return update;
    }
    std::unique_ptr<CAutoUpdate> NewUpdate() { return NewUpdate(server.Settings()); }

    // Runs the wizard with a scripted user; a wizard still open after the
    // time limit is cancelled (and the test fails).
    bool RunScripted(CAutoUpdate &update, bool required, std::vector<Step> steps, bool quiet = false)
    {
        std::size_t next = 0;
        QElapsedTimer clock;
        clock.start();
        QTimer timer;
        timer.setInterval(10);
        // Ticks are ignored while the wizard is hidden, before Run shows it or after it closes.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!update.isVisible()) {
                return;
            }
            // The time limit is checked only when no step is ready, including after the last step.
            // A wizard expected to finish by itself therefore fails after 30 seconds if it stays
            // open.
            if (next < steps.size() && steps[next].ready(update)) {
                steps[next++].act(update);
            } else if (clock.elapsed() > 30000) {
                ADD_FAILURE() << "the wizard did not get on; step " << next;
                update.reject();
            }
        });
        timer.start();
        // Run blocks in the wizard's own loop, where the timer keeps firing.
        const bool result = update.Run(required, true, quiet);
        // Every scripted step must have acted; a wizard that closed early leaves some undone.
        EXPECT_EQ(next, steps.size()) << "steps left undone";
        return result;
    }

    QStringList DownloadedFiles() const
    {
        QStringList files;
        // Hidden files are listed too, so any leftover in the folder shows up in the comparison.
        QDirIterator it(downloads, QDir::Files | QDir::Hidden);
        while (it.hasNext()) {
            // Only the last path part is kept, so the comparison is by file name.
            files << it.next().section(QLatin1Char('/'), -1);
        }
        files.sort();
        return files;
    }

    FtpServer server;
    MessageSink sink;
    QString downloads;
    QString dnsDomain;
    QList<QUrl> opened;
    int closeRequests = 0;
    // Every URL the code would open is recorded and reported as opened, so nothing is launched.
    const HookSlot<OpenUrlHook>::Scoped m_urls = OpenUrlSlot().Override([this](const QUrl &url) {
        opened << url;
        return true;
    });
};

TEST_F(AutoUpdateTest, StartTimeCheckReportsTheNewestInstallerAboveTheRunningVersion)
{
    const struct
    {
        std::vector<const char *> installers;
        WParam wParam;
        LParam lParam;
        std::vector<CVersionOffers::SItem> menu;
    } cases[] = {
        {{"Setup_V_2_4_0.exe", "Setup_V_2_5_0.exe", "Setup_V_2_2_0.exe"},
         0x00050002,
         0,
         {{QStringLiteral("Update Kardometer Vada to Version 2.5.0"), 2065}}},
        {{}, 0, 0, {}},
        {{"Setup_V_2_3_0_5.exe"},
         0x00030002,
         0x00050000,
         {{QStringLiteral("Update Kardometer Vada to Version 2.3.0"), 2065}}},
    };
    for (const auto &c : cases) {
        // The folder is emptied and remade so installers from the previous case do not stay.
        QDir(QDir(server.root).filePath(kFolder)).removeRecursively();
        server.MakeFolder(kFolder);
        for (const char *name : kDecoys) {
            PutInstallers({name});
        }
        for (const char *name : c.installers) {
            PutInstallers({name});
        }
        sink.messages.clear();
        KvTest::MessageBoxRecorder boxes;
        auto update = NewUpdate();
        // The check runs in the background and reports exactly one message through the sink.
        ASSERT_TRUE(update->StartCheck(UM_APP_VERSION));
        ASSERT_TRUE(sink.WaitFor(1));
        const std::vector<MessageSink::Message> expected{{UM_APP_VERSION, c.wParam, c.lParam}};
        EXPECT_EQ(sink.messages, expected);

        CVersionOffers offers;
        const MessageSink::Message &m = sink.messages.front();
        // The message is fed to CVersionOffers as the application would, to build the offered menu
        // entries.
        EXPECT_TRUE(offers.OnMessage(m.id, m.wParam, m.lParam));
        EXPECT_EQ(offers.Items(), c.menu);
        EXPECT_EQ(offers.HasMenu(), !c.menu.empty());
        // A start-time check never shows a message box, whether or not it finds something.
        EXPECT_TRUE(boxes.Boxes().empty());
    }
}

TEST_F(AutoUpdateTest, StartTimeCheckReportsNothingWithoutAServer)
{
    SUpdateSettings closed = server.Settings();
    // A port with nothing listening makes the connection fail.
    closed.port = FtpServer::ClosedPort();
    KvTest::MessageBoxRecorder boxes;
    {
        auto update = NewUpdate(closed);
        ASSERT_TRUE(update->StartCheck(UM_APP_VERSION));
        // The check is stopped and the updater destroyed before the sink is drained. Any message
        // posted by then would be collected, and none is expected.
        update->StopCheck();
    }
    sink.Drain();
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(AutoUpdateTest, WizardDownloadsTheInstallerAndOpensItsFolderOnly)
{
    const QByteArray installer = Pattern(1000003);
    server.Put(kFolder + QStringLiteral("Setup_V_2_5_0.exe"), installer);
    PutInstallers({"Setup_V_2_4_0.exe"});
    auto update = NewUpdate();
    update->StartCheck(UM_APP_VERSION); // a running check is stopped first
    QString found;
    QString saved;
    const bool completed = RunScripted(*update, false,
                                       {{SearchDone,
                                         [&](CAutoUpdate &u) {
                                             found = u.SearchPage()->MessageText();
                                             // On the found page, Commit is enabled and Finish is
                                             // hidden.
                                             EXPECT_TRUE(u.button(QWizard::CommitButton)->isEnabled());
                                             EXPECT_FALSE(u.button(QWizard::FinishButton)->isVisible());
                                             u.next();
                                         }},
                                        {DownloadDone, [&](CAutoUpdate &u) {
                                             saved = u.DownloadPage()->TitleText();
                                             EXPECT_EQ(u.DownloadPage()->Percent(), 100);
                                             u.accept();
                                         }}});
    EXPECT_TRUE(completed);
    EXPECT_TRUE(found.contains(QStringLiteral("Server version: 2.5.0")));
    EXPECT_TRUE(found.contains(QStringLiteral("Your version: 2.3.0")));
    const QString path = QDir(downloads).filePath(QStringLiteral("Setup_V_2_5_0.exe"));
    EXPECT_TRUE(saved.contains(path)) << saved.toStdString();
    EXPECT_EQ(DownloadedFiles(), QStringList{QStringLiteral("Setup_V_2_5_0.exe")});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256),
              QCryptographicHash::hash(installer, QCryptographicHash::Sha256));
    // The saved installer must not be executable by the user.
    EXPECT_FALSE(file.permissions() & QFileDevice::ExeUser);
    // The folder is shown, never the file; the application is not closed.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(downloads)});
    EXPECT_EQ(closeRequests, 0);
}

TEST_F(AutoUpdateTest, WizardFetchesASmallInstallerAndSaysWhenNothingIsNewer)
{
    PutInstallers({"Setup_V_2_6_0.exe"}, 5000);
    auto update = NewUpdate();
    // Return on "Found a newer version" goes on to the download.
    EXPECT_TRUE(
        RunScripted(*update, false, {{SearchDone, PressReturn}, {DownloadDone, [](CAutoUpdate &u) { u.accept(); }}}));
    // The whole 5000 bytes arrive after Return and Finish on the download page.
    EXPECT_EQ(QFileInfo(QDir(downloads).filePath(QStringLiteral("Setup_V_2_6_0.exe"))).size(), 5000);

    // Only 2.3.0 remains, which equals the running version. The search page then has no next page
    // (nextId -1) and offers Finish instead.
    QFile::remove(QDir(server.root).filePath(kFolder + QStringLiteral("Setup_V_2_6_0.exe")));
    PutInstallers({"Setup_V_2_3_0.exe"});
    auto again = NewUpdate();
    QString message;
    EXPECT_FALSE(RunScripted(*again, false, {{SearchDone, [&](CAutoUpdate &u) {
                                                  message = u.SearchPage()->MessageText();
                                                  EXPECT_EQ(u.nextId(), -1);
                                                  EXPECT_TRUE(u.button(QWizard::FinishButton)->isEnabled());
                                                  u.accept();
                                              }}}));
    EXPECT_TRUE(message.startsWith(QStringLiteral("There is no update available.")));
    // Quiet: the wizard finishes by itself.
    auto quiet = NewUpdate();
    // With quiet set and no steps, the wizard has to close itself, or the 30 second limit fails
    // the test.
    EXPECT_FALSE(RunScripted(*quiet, false, {}, true));
}

TEST_F(AutoUpdateTest, CancelAndShortTransfersLeaveNothingBehind)
{
    // The throttled server makes the 400000-byte transfer slow enough that the cancel lands
    // mid-download, once Percent is above zero.
    FtpServer slow({QStringLiteral("--throttle"), QStringLiteral("20000")});
    ASSERT_TRUE(slow.Running());
    slow.Put(kFolder + QStringLiteral("Setup_V_2_5_0.exe"), Pattern(400000));
    auto update = NewUpdate(slow.Settings());
    EXPECT_FALSE(RunScripted(
        *update, false,
        {{SearchDone, [](CAutoUpdate &u) { u.next(); }},
         {[](CAutoUpdate &u) { return u.DownloadPage()->Percent() > 0; }, [](CAutoUpdate &u) { u.reject(); }}}));
    EXPECT_TRUE(DownloadedFiles().isEmpty());

    // The installer shrinks on the server after it was listed.
    PutInstallers({"Setup_V_2_5_0.exe"}, 20000);
    auto shortened = NewUpdate();
    QString error;
    EXPECT_FALSE(RunScripted(*shortened, false,
                             {{SearchDone,
                               [&](CAutoUpdate &u) {
                                   // The 20000-byte installer was listed, then replaced with 15000
                                   // bytes before the download starts. The short transfer is
                                   // reported as an error and no file is kept.
                                   server.Put(kFolder + QStringLiteral("Setup_V_2_5_0.exe"), Pattern(15000));
                                   u.next();
                               }},
                              {DownloadDone, [&](CAutoUpdate &u) {
                                   error = u.DownloadPage()->TitleText();
                                   u.accept();
                               }}}));
    EXPECT_EQ(error, QStringLiteral("Unknown error while downloading."));
    EXPECT_TRUE(DownloadedFiles().isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AutoUpdateTest, RequiredUpdateFollowsTheRangeFile)
{
    // The range file is named after the product.
    const QString rangeFile = kFolder + QStringLiteral("Kardometer Vada.txt");
    PutInstallers({"Setup_V_2_7_0.exe", "Setup_V_2_5_0.exe", "Setup_V_2_4_0_1.exe", "Setup_V_2_4_0.exe"});

    // The running version is in the range: nothing to do, the program stays.
    server.Put(rangeFile, "minversion:2.2.0\r\nmaxversion:2.4.0\r\n");
    auto inRange = NewUpdate();
    EXPECT_FALSE(RunScripted(*inRange, true, {}));
    EXPECT_EQ(closeRequests, 0);

    // Below the range: the highest installer inside it.
    server.Put(rangeFile, "MAXVERSION:2.6.0\r\nMinVersion: 2.4.0\r\n");
    auto below = NewUpdate();
    QString message;
    EXPECT_FALSE(RunScripted(*below, true, {{SearchDone, [&](CAutoUpdate &u) {
                                                 message = u.SearchPage()->MessageText();
                                                 EXPECT_EQ(u.nextId(), int(CAutoUpdate::PageDownloadId));
                                                 u.reject();
                                             }}}));
    EXPECT_TRUE(message.startsWith(QStringLiteral("To run Kardometer Vada at least version V2.5.0 must be installed.")))
        << message.toStdString();
    EXPECT_EQ(below->SearchResult().choice.name, QStringLiteral("Setup_V_2_5_0.exe"));
    EXPECT_EQ(closeRequests, 1); // Cancel in a required update ends the program

    // Both ends equal: that very version only.
    server.Put(rangeFile, "minversion:2.4.0\nmaxversion:2.4.0\n");
    auto exact = NewUpdate();
    EXPECT_FALSE(RunScripted(*exact, true, {{SearchDone, [](CAutoUpdate &u) { u.reject(); }}}));
    EXPECT_EQ(exact->SearchResult().choice.name, QStringLiteral("Setup_V_2_4_0.exe"));

    // The maker's own computers are never asked, in any letter case.
    dnsDomain = QStringLiteral("ZEVRAK.Example");
    auto maker = NewUpdate();
    EXPECT_FALSE(maker->Run(true, true, false));
    EXPECT_FALSE(maker->isVisible());
    // The count goes from 1 to 2, so skipping the check in a required update still asks the
    // application to close.
    EXPECT_EQ(closeRequests, 2);
}

TEST_F(AutoUpdateTest, WizardShowsWhyItCannotConnect)
{
    SUpdateSettings noHost = server.Settings();
    // Without a host, the search fails before any transfer.
    noHost.host.clear();
    KvTest::MessageBoxRecorder boxes;
    auto update = NewUpdate(noHost);
    QString status;
    QString message;
    EXPECT_FALSE(RunScripted(*update, true, {{SearchDone, [&](CAutoUpdate &u) {
                                                  status = u.SearchPage()->StatusText();
                                                  message = u.SearchPage()->MessageText();
                                                  u.accept();
                                              }}}));
    EXPECT_EQ(status, QStringLiteral("Failed to connect to FTP server!"));
    EXPECT_TRUE(message.startsWith(QStringLiteral("It is not possible to run Kardometer Vada with a broken FTP")));
    // Exactly one message box is recorded besides the texts on the page.
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(closeRequests, 1); // Finish in a required update ends the program
}

// ThreadSanitizer keeps several bytes of shadow for every byte the program
// touches; the peak the program itself may reach stays the same.
#if defined(__SANITIZE_THREAD__)
constexpr long kShadowFactor = 8;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr long kShadowFactor = 8;
#else
constexpr long kShadowFactor = 1;
#endif
#else
constexpr long kShadowFactor = 1;
#endif

// A server that lists without end, at full speed or at a trickle, or
// answers the sizes of its names slowly: the search ends with a failure the
// page shows, within the listing's time limit, and the listing never piles
// up in memory.
TEST_F(AutoUpdateTest, SearchEndsAHugeOrTricklingListingWithItsFailure)
{
    // The first two cases send a 64 MiB listing, with and without MLSD, and must hit the size
    // limit within 120 seconds. The third trickles its data against a 2 second limit. The fourth
    // delays each size answer by 1 second; six names take about 6 seconds against a 2 second
    // limit.
    const char *const tooLong = "The list of files on the update server is too long to be an update folder.";
    const struct
    {
        QStringList options;
        int seconds;
        const char *status;
    } cases[] = {
        {{QStringLiteral("--listing-bytes"), QStringLiteral("67108864")}, 120, tooLong},
        {{QStringLiteral("--listing-bytes"), QStringLiteral("67108864"), QStringLiteral("--no-mlsd")}, 120, tooLong},
        {{QStringLiteral("--throttle"), QStringLiteral("2")}, 2, "Operation timed out"},
        // Each answer in time, but all of them not.
        {{QStringLiteral("--no-mlsd"), QStringLiteral("--size-delay"), QStringLiteral("1")}, 2, "Timeout was reached"},
    };
    for (const auto &c : cases) {
        FtpServer hostile(c.options);
        ASSERT_TRUE(hostile.Running());
        for (const char *name : {"Setup_V_2_4_0.exe", "Setup_V_2_4_1.exe", "Setup_V_2_4_2.exe", "Setup_V_2_4_3.exe",
                                 "Setup_V_2_4_4.exe", "Setup_V_2_5_0.exe"}) {
            hostile.Put(kFolder + QLatin1String(name), Pattern(100));
        }
        SUpdateSettings settings = hostile.Settings();
        settings.listingSeconds = c.seconds;
        KvTest::MessageBoxRecorder boxes;
        // ru_maxrss is the process's peak resident size, in kilobytes on Linux. The rise allowed
        // is 102400 kB, or eight times that under ThreadSanitizer.
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        auto update = NewUpdate(settings);
        QString status;
        EXPECT_FALSE(RunScripted(*update, false, {{SearchDone, [&](CAutoUpdate &u) {
                                                       status = u.SearchPage()->StatusText();
                                                       u.reject();
                                                   }}}));
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        EXPECT_TRUE(status.startsWith(QLatin1String(c.status))) << status.toStdString();
        // Every case must end as a failed listing, whatever the status text.
        EXPECT_EQ(update->SearchResult().outcome, SSearchResult::ListFailed);
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024 * kShadowFactor) << "kB more at the peak";
    }
}

} // namespace

/*
 * Drives downloads from, and deletion of everything on, a simulated instrument through
 * CDeviceDownload, and checks what reaches the instrument and the user. Each test fills a
 * temporary card through Card, which connects a fresh InstrumentSim at its own loopback address.
 * BrowserScript polls for the modal device browser and acts on it. OnFirst and CancelOnFirst hook
 * the simulator's log sink to queue UI actions, such as a Cancel, for the moment a given command
 * arrives. Tests then check the filtered command log, the document's folders and series, the
 * recorded boxes, ViewSpy's change notices and how fast a cancel ends a stalled exchange.
 */
#include "resources/StringIds.h"
#include "tests/data/ProjectBytes.h"
#include "tests/device_ui/UiFixture.h"

#include "grid/CommandIds.h"
#include "app/DeviceDownload.h"
#include "app/MainFrame.h"
#include "app/ProgressWnd.h"
#include "data/DeviceDoc.h"
#include "device/UpfExplorerModel.h"
#include "device/ZvDevice.h"
#include "device/ui/UpfExplorer.h"
#include "platform/Registry.h"
#include "update/FirmwareUpdateCheck.h"
#include "platform/StringTable.h"
#include "streams/IoStream.h"
#include "streams/StreamTable.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PaintCounter.h"

#include <qpa/qwindowsysteminterface.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QWindow>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>

#include <map>

namespace {

// Prefix of the paths that deletion commands carry; expected DELF paths are built from it and a
// folder's .DIR name.
const QString kRoot = QStringLiteral("\\SD Card\\0D020100\\measurements\\");

// Copies the cover block into a new byte array on each call; a test that needs an unreadable file
// cuts such a copy short.
QByteArray CoverFile()
{
    const std::vector<std::uint8_t> block = ProjectBytes::CoverBlock();
    return QByteArray(reinterpret_cast<const char *>(block.data()), qsizetype(block.size()));
}

// Counts the "everything changed" notices a view of the document gets.
class ViewSpy : public QObject
{
public:
    // Every event of the application-message type is consumed, whatever its id; only
    // UM_DOC_CHANGED adds its wParam to hints. A whole download is expected to leave a single -1
    // here, a failed listing none.
    bool event(QEvent *e) override
    {
        if (e->type() == AppMessageEvent::EventType()) {
            const auto *m = static_cast<AppMessageEvent *>(e);
            if (m->id() == UM_DOC_CHANGED) {
                hints.push_back(qint64(m->wParam()));
            }
            return true;
        }
        return QObject::event(e);
    }
    std::vector<qint64> hints;
};

// Acts on the device browser once it is shown; stops with the test.
class BrowserScript
{
public:
    // Polls every 10 ms for a visible modal browser and stops at the first one, so the action runs
    // at most once; a browser the action left open is rejected so the download's modal call can
    // return. The timer's lambda captures this, which holds because Choose returns a prvalue built
    // straight in the caller's variable; the class can be neither copied nor moved, as QTimer can
    // be neither.
    explicit BrowserScript(std::function<void(CUpfExplorer *)> act) : m_act(std::move(act))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *dialog = dynamic_cast<CUpfExplorer *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) {
                return;
            }
            m_timer.stop();
            ++shown;
            m_act(dialog);
            if (dialog->isVisible()) {
                dialog->reject();
            }
        });
        m_timer.start();
    }

    // Chooses the row of that text at the top and downloads it.
    static BrowserScript Choose(const QString &text)
    {
        // Only column 0 is compared; with ClearAndSelect each match replaces the selection, so the
        // last matching row is the one chosen. Download is clicked even when no row matched.
        return BrowserScript([text](CUpfExplorer *dialog) {
            const QAbstractItemModel *model = dialog->List()->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                if (model->index(row, 0).data().toString() == text) {
                    dialog->List()->selectionModel()->select(model->index(row, 0), QItemSelectionModel::ClearAndSelect |
                                                                                       QItemSelectionModel::Rows);
                }
            }
            dialog->DownloadButton()->click();
        });
    }

    // Stays 0 if no browser appeared while the script lived; tests that cancel or fail before the
    // browser expect 0.
    int shown = 0;

private:
    std::function<void(CUpfExplorer *)> m_act;
    QTimer m_timer;
};

class DeviceDownloadTest : public ConnectionTest
{
protected:
    // Stream IO comes up after the base set-up and goes down after its tear-down. The spy view is
    // added before any download so every notice is counted, and both open flags are written to the
    // browser model's settings key before any browser is built.
    void SetUp() override
    {
        ConnectionTest::SetUp();
        StreamIO::InitStreamIO();
        doc.AddView(&view);
        const CRegistry settings(Device::CUpfExplorerModel::SettingsKey);
        settings.WriteBool(QStringLiteral("bOpenCoverFiles"), true);
        settings.WriteBool(QStringLiteral("bOpenCorrosionFiles"), true);
    }

    void TearDown() override
    {
        // The sink is cleared first: sinks set by OnFirst and by the tests capture the fixture or
        // locals, and must not run once these are gone.
        if (sim) {
            sim->SetLogSink({});
        }
        ConnectionTest::TearDown();
        StreamIO::ShutdownStreamIO();
    }

    // The instrument at the test's own address with these files below its
    // measurement folder ('/' separated, relative to it), connected.
    void Card(int host, const std::map<QString, QByteArray> &files, InstrumentSim::Config config = {})
    {
        // Each call gets a new temporary root, so cards never share files. An ASSERT in this
        // helper returns only from the helper, not from the test. The log is cleared after
        // connecting, so the connect exchange is counted neither by Log nor by Count.
        config.root = KvTest::NewTempFolder(QStringLiteral("card"));
        for (const auto &[name, content] : files) {
            ASSERT_TRUE(KvTest::WriteFile(config.root + u'/' + name, content));
        }
        UseInstrumentAt(KvTest::LoopbackAddress(host), config);
        ASSERT_TRUE(DeviceConnection.Connect(false));
        sim->ClearLog();
    }

    // What the commands sent, in order: command names, the path of each
    // file command, the bytes of each lock frame. The wake-up bytes and the
    // connection's own checks of who answers are left out.
    QStringList Log() const
    {
        // REQF.path is the second entry a file request logs, so skipping it counts each request
        // once. Lock frames appear as spaced upper-case hex, as C2 F4 11 00. For DELF and LOAD
        // only the text between the first pair of double quotes is kept, with each doubled
        // backslash turned into one.
        QStringList out;
        for (const auto &entry : sim->CommandLog()) {
            if (entry.command == u"DLE" || entry.command == u"@ID@" || entry.command == u"EC?" ||
                entry.command == u"REQF.path") {
                continue;
            }
            if (entry.command.startsWith(u"F4.")) {
                out << QString::fromLatin1(entry.bytes.toHex(' ').toUpper());
            } else if (entry.command == u"DELF" || entry.command == u"LOAD") {
                out << entry.command + u' ' +
                           QString::fromUtf8(entry.bytes)
                               .section(u'"', 1, 1)
                               .replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
            } else {
                out << entry.command;
            }
        }
        return out;
    }

    // Runs `act` on the UI thread as soon as the instrument receives the
    // first `command` (after a first `after`, when given), while that call
    // runs.
    void OnFirst(const QString &command, std::function<void()> act, const QString &after = {})
    {
        // The sink runs off the UI thread, hence the atomics, and replaces any sink set before.
        // Nothing counts until an entry named after arrives, and that entry itself never triggers:
        // with command F4.10 and after REQF, the lock before the listing is ignored and the
        // renewal after the first read fires. exchange() lets only one match through, and the
        // queued action runs in whatever loop the UI thread is in then, such as the progress
        // window's.
        auto seen = std::make_shared<std::atomic<bool>>(false);
        auto ready = std::make_shared<std::atomic<bool>>(after.isEmpty());
        sim->SetLogSink([command, after, seen, ready, act](const InstrumentSim::LogEntry &entry) {
            if (!*ready) {
                *ready = entry.command == after;
                return;
            }
            if (entry.command != command || seen->exchange(true)) {
                return;
            }
            QMetaObject::invokeMethod(qApp, act, Qt::QueuedConnection);
        });
    }

    // Presses Cancel on the running command's progress window as OnFirst.
    void CancelOnFirst(const QString &command, const QString &after = {})
    {
        // The title is kept so a test can tell which operation's window was running; if no
        // progress window exists when the action runs, nothing is pressed and the caption stays
        // empty.
        OnFirst(
            command,
            [this] {
                if (CProgressWnd *progress = CDeviceDownload::RunningProgress()) {
                    progressCaption = progress->windowTitle();
                    progress->CancelButton()->click();
                }
            },
            after);
    }

    // Texts of the boxes the fixture's recorder saw, in the order shown.
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const auto &box : boxes.Boxes()) {
            texts << box.text;
        }
        return texts;
    }

    // Counts straight from the simulator, so the kinds Log leaves out, such as REQF.path or @ID@,
    // count here.
    int Count(const QString &command) const { return int(sim->Commands(command).size()); }

    // Answers every box with IDYES, so confirmations such as the delete-all question go ahead.
    KvTest::MessageBoxRecorder boxes{IDYES};
    QWidget frame;
    CDeviceDoc doc;
    ViewSpy view;
    QString progressCaption;
};

TEST_F(DeviceDownloadTest, ChosenFolderArrivesWithTheUnreadableFileReportedOnce)
{
    // Beta holds only the first half of a valid block, so its read fails while Alpha and Gamma
    // load; Other is on the card but not chosen.
    const QByteArray good = CoverFile();
    Card(40, {{QStringLiteral("Bridge.DIR/Alpha_1_1.krd"), good},
              {QStringLiteral("Bridge.DIR/Beta_1_1.krd"), good.left(good.size() / 2)},
              {QStringLiteral("Bridge.DIR/Gamma_1_1.krd"), good},
              {QStringLiteral("Other.DIR/Delta_1_1.krd"), good}});
    BrowserScript browser = BrowserScript::Choose(QStringLiteral("Bridge"));

    CDeviceDownload download(&frame, &doc);
    EXPECT_TRUE(download.DownloadFromDevice(QStringLiteral("\\")));

    EXPECT_EQ(browser.shown, 1);
    const CDeviceData *bridge = doc.LookupFolder(QStringLiteral("\\Bridge\\"));
    ASSERT_NE(bridge, nullptr);
    ASSERT_EQ(bridge->GetSeriesCount(), 2);
    EXPECT_EQ(bridge->GetSeries(0)->name, QStringLiteral("Alpha"));
    EXPECT_EQ(bridge->GetSeries(1)->name, QStringLiteral("Gamma"));
    EXPECT_EQ(bridge->GetSeries(0)->sourceText, QStringLiteral("Raveruda"));
    EXPECT_EQ(doc.LookupFolder(QStringLiteral("\\Other\\")), nullptr);
    EXPECT_EQ(BoxTexts(), QStringList{LoadResString(IdsDownloadFailed) + QStringLiteral("\n\\Bridge\\Beta_1_1.krd\n")});
    // One notice for the whole download, not one per series.
    EXPECT_EQ(view.hints, std::vector<qint64>{-1});

    // Locked for the listing, renewed before each file, released at the end.
    const QStringList log = Log();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first(), QStringLiteral("C2 F4 10 3C"));
    EXPECT_EQ(log.last(), QStringLiteral("C2 F4 11 00"));
    EXPECT_EQ(Count(QStringLiteral("REQF")), 3);
    EXPECT_EQ(Count(QStringLiteral("F4.10")), 1 + 4) << "the folder and its three files";
    EXPECT_FALSE(sim->RemoteLocked());
}

TEST_F(DeviceDownloadTest, OldFirmwareLoadsAndNewerRequestsWithUtf8Paths)
{
    Card(41, {{QStringLiteral("Brücke.DIR/Deck_1_1.krd"), CoverFile()}});
    struct Case
    {
        const char *version;
        const char *command;
    };
    for (const Case c : {Case{"2.2.0.0", "LOAD"}, Case{"2.2.0.1", "REQF"}}) {
        SCOPED_TRACE(c.version);
        DeviceConnection.Disconnect();
        InstrumentSim::Config config = sim->GetConfig();
        config.appVersion = QString::fromLatin1(c.version);
        sim->SetConfig(config);
        sim->ClearLog();
        CDeviceDoc fresh;
        BrowserScript browser = BrowserScript::Choose(QStringLiteral("Brücke"));
        CDeviceDownload download(&frame, &fresh);
        EXPECT_TRUE(download.DownloadFromDevice(QStringLiteral("\\Site\\")));
        EXPECT_EQ(Count(QStringLiteral("LOAD")) + Count(QStringLiteral("REQF")), 1);
        EXPECT_EQ(Count(QString::fromLatin1(c.command)), 1);
        const CDeviceData *folder = fresh.LookupFolder(QStringLiteral("\\Site\\Brücke\\"));
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->GetSeriesCount(), 1) << "the path reached the instrument intact";
    }
    EXPECT_TRUE(BoxTexts().isEmpty());
}

TEST_F(DeviceDownloadTest, TheBrowserDeletesANonAsciiNameInTheListingsEncoding)
{
    Card(53, {{QStringLiteral("Brücke.DIR/Deck_1_1.krd"), CoverFile()},
              {QStringLiteral("Brücke.DIR/Pier_1_1.krd"), CoverFile()}});
    for (const char *version : {"2.3.0.0", "2.2.0.0"}) { // UTF-8, then Windows-1252 listings
        SCOPED_TRACE(version);
        DeviceConnection.Disconnect();
        InstrumentSim::Config config = sim->GetConfig();
        config.appVersion = QString::fromLatin1(version);
        sim->SetConfig(config); // the card as on disk again
        sim->ClearLog();
        // The action opens the first top-level row, the Brücke folder, waits for the dialog to be
        // active, focuses the list and deletes its first file with the Delete key.
        BrowserScript browser([](CUpfExplorer *dialog) {
            dialog->OpenRow(0);
            const QAbstractItemModel *model = dialog->List()->model();
            ASSERT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Deck"));
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
            dialog->List()->setFocus();
            dialog->List()->selectionModel()->select(model->index(0, 0),
                                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            QTest::keyClick(dialog->List(), Qt::Key_Delete);
        });
        CDeviceDownload download(&frame, &doc);
        // The script rejects the browser after the deletion, so nothing is downloaded and the call
        // returns false.
        EXPECT_FALSE(download.DownloadFromDevice(QStringLiteral("\\")));
        EXPECT_EQ(browser.shown, 1);

        Device::CZvDevice *device = DeviceConnection.GetDevice();
        ASSERT_NE(device, nullptr);
        // The listing is read in the mode this firmware's listings use, and the device is left in
        // the other mode for the next pass.
        device->SetUtf8Mode(DeviceConnection.IsNewFirmware());
        QString listing;
        ASSERT_TRUE(device->ListDirectory(0, listing));
        device->SetUtf8Mode(false);
        EXPECT_FALSE(listing.contains(QStringLiteral("Deck_1_1.krd"))) << "gone on the card";
        EXPECT_TRUE(listing.contains(QStringLiteral("Pier_1_1.krd")));
        EXPECT_EQ(Count(QStringLiteral("DELF")), 1);
    }
    EXPECT_FALSE(BoxTexts().contains(LoadResString(IdsDeleteError)));
}

TEST_F(DeviceDownloadTest, AnEmptyFolderChosenIsMadeInTheProject)
{
    Card(51, {{QStringLiteral("Deck_1_1.krd"), CoverFile()}});
    // The empty folder is made on disk after Card has connected, so the simulator must reload its
    // tree to list it.
    ASSERT_TRUE(QDir().mkpath(sim->GetConfig().root + QStringLiteral("/Empty.DIR")));
    sim->ReloadTree();
    BrowserScript browser = BrowserScript::Choose(QStringLiteral("Empty"));

    CDeviceDownload download(&frame, &doc);
    EXPECT_TRUE(download.DownloadFromDevice(QStringLiteral("\\Site\\")));

    const CDeviceData *folder = doc.LookupFolder(QStringLiteral("\\Site\\Empty\\"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->GetSeriesCount(), 0);
    EXPECT_TRUE(BoxTexts().isEmpty());
    // With no file inside there is nothing to request.
    EXPECT_EQ(Count(QStringLiteral("REQF")), 0);
}

TEST_F(DeviceDownloadTest, CancelAfterTheFirstOfFiveKeepsOneSeriesAndReleasesTheLock)
{
    std::map<QString, QByteArray> files;
    for (const char *name : {"A", "B", "C", "D", "E"}) {
        files[QStringLiteral("Bridge.DIR/%1_1_1.krd").arg(QLatin1String(name))] = CoverFile();
    }
    Card(42, files);
    // The first file is read; Cancel comes with the renewal before the next.
    CancelOnFirst(QStringLiteral("F4.10"), QStringLiteral("REQF"));
    BrowserScript browser = BrowserScript::Choose(QStringLiteral("Bridge"));

    CDeviceDownload download(&frame, &doc);
    EXPECT_TRUE(download.DownloadFromDevice(QStringLiteral("\\")));

    // The caption shows the cancel hit the download's own progress window.
    EXPECT_EQ(progressCaption, LoadResString(IdsDownloading));
    EXPECT_EQ(Count(QStringLiteral("REQF")), 1) << "no read after the cancel";
    ASSERT_NE(doc.LookupFolder(QStringLiteral("\\Bridge\\")), nullptr);
    EXPECT_EQ(doc.LookupFolder(QStringLiteral("\\Bridge\\"))->GetSeriesCount(), 1);
    EXPECT_EQ(Log().last(), QStringLiteral("C2 F4 11 00"));
    EXPECT_FALSE(sim->RemoteLocked());
    // The one series read still reaches the document with a single notice, and a cancel shows no
    // box.
    EXPECT_EQ(view.hints, std::vector<qint64>{-1});
    EXPECT_TRUE(BoxTexts().isEmpty());
}

TEST_F(DeviceDownloadTest, CancelCutsAStalledReadOffAtOnce)
{
    std::map<QString, QByteArray> files;
    for (const char *name : {"A", "B", "C"}) {
        files[QStringLiteral("Bridge.DIR/%1_1_1.krd").arg(QLatin1String(name))] = CoverFile();
    }
    Card(52, files);
    // The ways a user cancels the progress window.
    const std::vector<std::pair<const char *, std::function<void(CProgressWnd &)>>> ways{
        {"button", [](CProgressWnd &p) { QTest::mouseClick(p.CancelButton(), Qt::LeftButton); }},
        {"Escape", [](CProgressWnd &p) { QTest::keyClick(&p, Qt::Key_Escape); }},
        {"close", [](CProgressWnd &p) { p.windowHandle()->close(); }},
    };
    // Each pass starts with no faults, an empty log and a new document, and sets a sink that
    // replaces the last pass's.
    for (const auto &[way, cancel] : ways) {
        SCOPED_TRACE(way);
        sim->ClearFaults();
        sim->ClearLog();
        CDeviceDoc fresh;
        QElapsedTimer sinceCancel;
        // The second file's request is never answered; the user cancels
        // while the instrument stalls.
        auto second = std::make_shared<std::atomic<int>>(0);
        // second counts REQF entries and paths counts REQF.path entries, both from the start of
        // this pass.
        auto paths = std::make_shared<std::atomic<int>>(0);
        // The init-capture copies this pass's cancel action into the sink; sinceCancel is captured
        // by reference, which holds because the download ends within the pass.
        sim->SetLogSink([this, second, paths, &sinceCancel, cancel = cancel](const InstrumentSim::LogEntry &entry) {
            // The first request's path arrives after the instrument looked up
            // that request's fault, so the silence set here falls on the next
            // request and never on the first (set from the UI thread it could
            // land in between on a busy machine).
            if (entry.command == u"REQF.path" && ++*paths == 1) {
                sim->SetFault(QStringLiteral("REQF"), InstrumentSim::Fault::Silence, 1);
                return;
            }
            if (entry.command != u"REQF") {
                return;
            }
            const int n = ++*second;
            // The second request is the one left unanswered, so the cancel is queued while the
            // instrument stalls on it.
            if (n == 2) {
                QMetaObject::invokeMethod(
                    qApp,
                    [&sinceCancel, cancel] {
                        CProgressWnd *progress = CDeviceDownload::RunningProgress();
                        ASSERT_NE(progress, nullptr);
                        sinceCancel.start();
                        cancel(*progress);
                    },
                    Qt::QueuedConnection);
            }
        });
        BrowserScript browser = BrowserScript::Choose(QStringLiteral("Bridge"));

        CDeviceDownload download(&frame, &fresh);
        EXPECT_TRUE(download.DownloadFromDevice(QStringLiteral("\\")));

        ASSERT_TRUE(sinceCancel.isValid());
        // Without the cut-off the call would wait for the stream's time-out.
        EXPECT_LT(sinceCancel.elapsed(), 1000);
        // The stalled request is the last one sent: a cancel ends the loop over files.
        EXPECT_EQ(Count(QStringLiteral("REQF")), 2);
        const CDeviceData *bridge = fresh.LookupFolder(QStringLiteral("\\Bridge\\"));
        ASSERT_NE(bridge, nullptr);
        ASSERT_EQ(bridge->GetSeriesCount(), 1) << "the stalled file is not added";
        EXPECT_EQ(bridge->GetSeries(0)->name, QStringLiteral("A"));
        EXPECT_EQ(Log().last(), QStringLiteral("C2 F4 11 00"));
        EXPECT_FALSE(sim->RemoteLocked());
        EXPECT_EQ(CDeviceDownload::RunningProgress(), nullptr);
    }
    EXPECT_TRUE(BoxTexts().isEmpty()) << "a cancelled file is no failure";
}

TEST_F(DeviceDownloadTest, AStalledOrTricklingInstrumentIsCancelledWithinASecondWhileTheWindowPaints)
{
    using InstrumentSim::Fault;
    struct Case
    {
        const char *what;
        const char *command;
        Fault fault;
        bool deleteAll;
    };
    // The frame is shown and asked to repaint every 20 ms; at least 5 paints in the 400 ms before
    // Cancel show the UI thread kept running its loop while the instrument waited.
    frame.resize(300, 200);
    frame.show();
    // Each case takes the next host, 60 to 64, for its fresh instrument.
    int host = 60;
    for (const Case &c : {Case{"the check that the instrument answers stalls", "@ID@", Fault::Silence, false},
                          Case{"listing stalls", "DIRS", Fault::Silence, false},
                          Case{"listing trickles", "DIRS", Fault::Trickle, false},
                          Case{"delete-all's listing trickles", "DIRS", Fault::Trickle, true},
                          Case{"deletion stalls", "DELF", Fault::Silence, true}}) {
        SCOPED_TRACE(c.what);
        // A fresh instrument each time: a trickle goes on after the cancel.
        DeviceConnection.Disconnect();
        Card(host++, {{QStringLiteral("Bridge.DIR/Alpha_1_1.krd"), CoverFile()},
                      {QStringLiteral("Bridge.DIR/Beta_1_1.krd"), CoverFile()}});
        sim->SetFault(QString::fromLatin1(c.command), c.fault, 1);
        KvTest::MessageBoxRecorder recorded(IDYES);
        CDeviceDoc fresh;
        KvTest::PaintCounter counter(&frame);
        QTimer repaint;
        QObject::connect(&repaint, &QTimer::timeout, &frame, [this] { frame.update(); });
        repaint.start(20);
        int paintsAtCommand = -1;
        int paintsAtCancel = -1;
        QElapsedTimer sinceCancel;
        // paintsAtCommand is taken when the faulty command reaches the instrument, paintsAtCancel
        // 400 ms later when Cancel is clicked; both lambdas capture locals by reference.
        OnFirst(QString::fromLatin1(c.command), [&] {
            paintsAtCommand = counter.paints;
            // The user waits a little, then presses Cancel with the mouse.
            QTimer::singleShot(400, &frame, [&] {
                CProgressWnd *progress = CDeviceDownload::RunningProgress();
                ASSERT_NE(progress, nullptr);
                paintsAtCancel = counter.paints;
                sinceCancel.start();
                QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
            });
        });
        // An action that does nothing; every case expects the browser never to appear.
        BrowserScript browser([](CUpfExplorer *) {});
        CDeviceDownload download(&frame, &fresh);
        // Delete-all asks first and the recorder answers IDYES, so its confirmation is the first
        // expected box.
        if (c.deleteAll) {
            download.DeleteAllOnDevice();
        } else {
            EXPECT_FALSE(download.DownloadFromDevice(QStringLiteral("\\")));
        }
        ASSERT_TRUE(sinceCancel.isValid());
        EXPECT_LT(sinceCancel.elapsed(), 1000);
        EXPECT_GE(paintsAtCancel - paintsAtCommand, 5) << "the window did not paint while the instrument waited";
        EXPECT_EQ(browser.shown, 0);
        EXPECT_FALSE(fresh.HasFolders());
        QStringList texts;
        for (const auto &box : recorded.Boxes()) {
            texts << box.text;
        }
        QStringList expected;
        if (c.deleteAll) {
            expected << LoadResString(IdsConfirmDeleteAll);
        }
        if (QLatin1String(c.command) == u"DELF") {
            // Three entries: the two files and their folder.
            expected << FormatTableText(LoadResString(IdsDeleteCancelled), {QStringLiteral("3")});
        }
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(CDeviceDownload::RunningProgress(), nullptr);
        // The sink captures this pass's locals by reference, so it is cleared before they go out
        // of scope.
        sim->SetLogSink({});
    }
}

TEST_F(DeviceDownloadTest, TheWindowManagersCloseDuringAStalledListingCancelsAndClosesTheProgram)
{
    Card(62, {{QStringLiteral("Bridge.DIR/Alpha_1_1.krd"), CoverFile()}});
    sim->SetFault(QStringLiteral("DIRS"), InstrumentSim::Fault::Silence, 1);
    // Created on the heap and watched by a QPointer, since the close below leads to its deferred
    // deletion.
    QPointer<CMainFrame> main = new CMainFrame;
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    QElapsedTimer sinceClose;
    OnFirst(QStringLiteral("DIRS"), [&] {
        ASSERT_NE(CDeviceDownload::RunningProgress(), nullptr);
        // Alt+F4 or the title bar's close: the request the window system
        // hands to the application, not a call of the window's close().
        QWindowSystemInterface::handleCloseEvent(main->windowHandle());
        sinceClose.start();
    });
    BrowserScript browser([](CUpfExplorer *) {});
    // DeviceAdd runs the download; the close arrives while the listing stalls and takes effect
    // only once the command has ended.
    main->ExecuteCommand(Cmd::DeviceAdd);

    ASSERT_TRUE(sinceClose.isValid());
    EXPECT_LT(sinceClose.elapsed(), 1000);
    EXPECT_EQ(browser.shown, 0);
    ASSERT_FALSE(main.isNull());
    EXPECT_FALSE(main->isVisible()) << "the window closes once the command has ended";
    // Processing deferred deletions destroys the closed window, after which the QPointer reads as
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(main.isNull());
    EXPECT_EQ(CDeviceDownload::RunningProgress(), nullptr);
    EXPECT_TRUE(BoxTexts().isEmpty());
    // Deletes the window only if it still exists; deleting a null pointer does nothing.
    delete main.data();
}

TEST_F(DeviceDownloadTest, AnInstrumentSilentAfterTheWizardIsCancelledWithinASecondWhileTheWindowPaints)
{
    Card(63, {{QStringLiteral("Bridge.DIR/Alpha_1_1.krd"), CoverFile()}});
    DeviceConnection.Disconnect();
    // The fault is set when the firmware check is created, after the wizard has found the
    // instrument, so the wizard's own exchange succeeds and the check's first @ID@ goes
    // unanswered.
    SetFirmwareCheckFactory([this](QObject *notifyWindow, const QString &key) {
        // The instrument falls silent once the wizard has found it: the
        // check's start asks it first.
        sim->SetFault(QStringLiteral("@ID@"), InstrumentSim::Fault::Silence, 1);
        return std::make_unique<CFirmwareUpdateCheck>(notifyWindow, key);
    });
    frame.resize(300, 200);
    frame.show();
    KvTest::PaintCounter counter(&frame);
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &frame, [this] { frame.update(); });
    repaint.start(20);
    int paintsAtCommand = -1;
    int paintsAtCancel = -1;
    QElapsedTimer sinceCancel;
    // Counted from the moment the wait has its progress window: the wizard's
    // own exchange before it, slow on a busy machine, is not this wait.
    QTimer waitShown;
    QObject::connect(&waitShown, &QTimer::timeout, &frame, [&] {
        if (CDeviceDownload::RunningProgress() == nullptr) {
            return;
        }
        waitShown.stop();
        paintsAtCommand = counter.paints;
        QTimer::singleShot(400, &frame, [&] {
            CProgressWnd *progress = CDeviceDownload::RunningProgress();
            ASSERT_NE(progress, nullptr);
            paintsAtCancel = counter.paints;
            sinceCancel.start();
            QTest::mouseClick(progress->CancelButton(), Qt::LeftButton);
        });
    });
    // The first @ID@ starts polling every 5 ms for the progress window; only once it exists are
    // paints counted and Cancel scheduled 400 ms later.
    OnFirst(QStringLiteral("@ID@"), [&] { waitShown.start(5); });
    BrowserScript browser([](CUpfExplorer *) {});
    CDeviceDoc fresh;
    EXPECT_FALSE(CDeviceDownload(&frame, &fresh).DownloadFromDevice(QStringLiteral("\\")));

    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), 1000);
    EXPECT_GE(paintsAtCancel - paintsAtCommand, 5) << "the window did not paint while the instrument waited";
    EXPECT_EQ(browser.shown, 0);
    EXPECT_EQ(DeviceConnection.GetDevice(), nullptr) << "a cancelled connection keeps no instrument";
    EXPECT_TRUE(BoxTexts().isEmpty());
}

TEST_F(DeviceDownloadTest, CancelledWizardEndsSilentlyAfterTheProjectWasClosed)
{
    Card(48, {{QStringLiteral("Deck_1_1.krd"), CoverFile()}});
    DeviceConnection.Disconnect();
    sim->ClearLog();
    // The wizard slot returns no wizard, which the download takes as a cancelled wizard; the
    // override lasts while noWizard lives.
    const auto noWizard =
        DeviceWizardSlot().Override([](StringId, int, std::uint16_t) { return std::unique_ptr<IDeviceWizard>(); });
    std::unique_ptr<StreamIO::CIoStream> none;
    // A folder added with a null stream gives the project something to close.
    ASSERT_TRUE(doc.AddFile(none, QStringLiteral("\\Old\\"), {}, false));

    CDeviceDownload download(&frame, &doc);
    EXPECT_FALSE(download.OnDeviceDownload());

    EXPECT_FALSE(doc.HasFolders()) << "the project was closed first";
    EXPECT_TRUE(BoxTexts().isEmpty());
    // The download ends at the wizard, before any command is sent.
    EXPECT_TRUE(sim->CommandLog().empty());
}

TEST_F(DeviceDownloadTest, FailedListingIsReportedAndShowsNoBrowser)
{
    Card(43, {{QStringLiteral("Deck_1_1.krd"), CoverFile()}});
    // The Question fault makes the listing fail; the lock taken for it is still released, and
    // nothing reaches the document or the view.
    sim->SetFault(QStringLiteral("DIRS"), InstrumentSim::Fault::Question);
    BrowserScript browser([](CUpfExplorer *) {});

    CDeviceDownload download(&frame, &doc);
    EXPECT_FALSE(download.DownloadFromDevice(QStringLiteral("\\")));

    EXPECT_EQ(browser.shown, 0);
    EXPECT_EQ(BoxTexts(), QStringList{LoadResString(IdsListingFailed)});
    EXPECT_EQ(Log(),
              (QStringList{QStringLiteral("C2 F4 10 3C"), QStringLiteral("DIRS"), QStringLiteral("C2 F4 11 00")}));
    EXPECT_FALSE(doc.HasFolders());
    EXPECT_TRUE(view.hints.empty());
}

TEST_F(DeviceDownloadTest, DeleteAllEmptiesFoldersBeforeDeletingThem)
{
    Card(44, {{QStringLiteral("Bridge.DIR/Alpha_1_1.krd"), CoverFile()},
              {QStringLiteral("Bridge.DIR/Über_1_1.kcd"), CoverFile()}});
    // A deletion of a non-empty folder is refused, so the expected order, both files before their
    // folder, shows the folder was emptied first; Über checks a non-ASCII file name.
    sim->SetFault(QStringLiteral("DELF"), InstrumentSim::Fault::RefuseNonEmpty);

    CDeviceDownload download(&frame, &doc);
    download.DeleteAllOnDevice();

    const QString folder = kRoot + QStringLiteral("Bridge.DIR\\");
    // Login comes before the lock, and logout before the release.
    EXPECT_EQ(Log(),
              (QStringList{QStringLiteral("RLGI"), QStringLiteral("C2 F4 10 3C"), QStringLiteral("DIRS"),
                           QStringLiteral("DELF ") + folder + QStringLiteral("Alpha_1_1.krd"),
                           QStringLiteral("DELF ") + folder + QStringLiteral("Über_1_1.kcd"),
                           QStringLiteral("DELF ") + folder, QStringLiteral("RLGO"), QStringLiteral("C2 F4 11 00")}));
    EXPECT_EQ(BoxTexts(), (QStringList{LoadResString(IdsConfirmDeleteAll), LoadResString(IdsDeleteAllDone)}));
    EXPECT_FALSE(sim->RemoteLocked());
}

TEST_F(DeviceDownloadTest, DownloadRefusedTheLockSaysSoAndListsNothing)
{
    Card(49, {{QStringLiteral("Deck_1_1.krd"), CoverFile()}});
    // The Status fault makes the instrument refuse the lock, so the log ends at the lock frame and
    // no release follows.
    sim->SetFault(QStringLiteral("F4.10"), InstrumentSim::Fault::Status);
    CDeviceDownload download(&frame, &doc);
    EXPECT_FALSE(download.DownloadFromDevice(QStringLiteral("\\")));
    EXPECT_EQ(BoxTexts(), QStringList{LoadResString(IdsLockFailed)});
    EXPECT_EQ(Log(), QStringList{QStringLiteral("C2 F4 10 3C")});
}

TEST_F(DeviceDownloadTest, DeleteAllReleasesWhatItTookWhenAStepBeforeTheDeletionsFails)
{
    Card(50, {{QStringLiteral("Deck_1_1.krd"), CoverFile()}});
    struct Case
    {
        const char *command;
        InstrumentSim::Fault fault;
        QStringList log;
    };
    const QString lock = QStringLiteral("C2 F4 10 3C");
    const QString unlock = QStringLiteral("C2 F4 11 00");
    const QString login = QStringLiteral("RLGI");
    const QString logout = QStringLiteral("RLGO");
    const QString list = QStringLiteral("DIRS");
    // Each case fails one step; the log holds the steps up to it and the undoing of those that
    // succeeded: a refused login leaves nothing to undo, a refused lock is followed by logout, a
    // failed listing by logout and release.
    for (const Case &c : {Case{"RLGI", InstrumentSim::Fault::Question, {login}},
                          Case{"F4.10", InstrumentSim::Fault::Status, {login, lock, logout}},
                          Case{"DIRS", InstrumentSim::Fault::Question, {login, lock, list, logout, unlock}}}) {
        SCOPED_TRACE(c.command);
        sim->ClearFaults();
        sim->SetFault(QString::fromLatin1(c.command), c.fault);
        sim->ClearLog();
        KvTest::MessageBoxRecorder recorded(IDYES);
        CDeviceDownload download(&frame, &doc);
        download.DeleteAllOnDevice();
        QStringList log = Log();
        log.removeDuplicates(); // the driver may ask again after a refusal
        EXPECT_EQ(log, c.log);
        // Two boxes: the confirmation, then the delete error.
        ASSERT_EQ(recorded.Boxes().size(), 2u);
        EXPECT_EQ(recorded.Boxes()[1].text, LoadResString(IdsDeleteError));
    }
}

TEST_F(DeviceDownloadTest, DeleteAllAnsweredOtherThanYesTakesNothing)
{
    Card(45, {{QStringLiteral("Deck_1_1.krd"), CoverFile()}});
    // Neither answer sends anything; the one box is the confirmation, and the log joined by commas
    // becomes the failure message.
    for (const int answer : {IDNO, IDCANCEL}) {
        SCOPED_TRACE(answer);
        KvTest::MessageBoxRecorder declined(answer);
        CDeviceDownload download(&frame, &doc);
        download.DeleteAllOnDevice();
        EXPECT_TRUE(Log().isEmpty()) << Log().join(u',').toStdString();
        EXPECT_EQ(declined.Boxes().size(), 1u);
    }
}

TEST_F(DeviceDownloadTest, DeleteAllCancelledSaysHowManyEntriesRemain)
{
    Card(46, {{QStringLiteral("Bridge.DIR/Alpha_1_1.krd"), CoverFile()},
              {QStringLiteral("Bridge.DIR/Beta_1_1.krd"), CoverFile()}});
    // Cancel is pressed as the first deletion reaches the instrument.
    CancelOnFirst(QStringLiteral("DELF"));

    CDeviceDownload download(&frame, &doc);
    download.DeleteAllOnDevice();

    EXPECT_EQ(progressCaption, LoadResString(IdsDeleting));
    EXPECT_EQ(Count(QStringLiteral("DELF")), 1);
    EXPECT_EQ(Log().mid(Log().size() - 2), (QStringList{QStringLiteral("RLGO"), QStringLiteral("C2 F4 11 00")}));
    // The card holds three entries, two files and their folder; one deletion is sent before the
    // cancel, so the box reports 3 - 1 = 2 left.
    EXPECT_EQ(BoxTexts(), (QStringList{LoadResString(IdsConfirmDeleteAll),
                                       FormatTableText(LoadResString(IdsDeleteCancelled), {QStringLiteral("2")})}));
}

TEST_F(DeviceDownloadTest, DeleteAllRenewsItsLockWhileItRuns)
{
    Card(47, {{QStringLiteral("Bridge.DIR/Alpha_1_1.krd"), CoverFile()},
              {QStringLiteral("Bridge.DIR/Beta_1_1.krd"), CoverFile()}});

    CDeviceDownload download(&frame, &doc);
    // A zero interval makes a renewal due before every step.
    download.SetLockRenewalInterval(0);
    download.DeleteAllOnDevice();

    // With every renewal due at once: one before each of the three deletions.
    QStringList sent = Log();
    // Only lock frames and deletions are kept: the listing's lock, then a renewal and a deletion
    // for each of the three entries, 1 + 2 × 3 = 7 lines, with renewals at the odd positions.
    sent.removeIf([](const QString &line) { return !line.startsWith(u"DELF") && line != u"C2 F4 10 3C"; });
    EXPECT_EQ(sent.size(), 1 + 2 * 3);
    for (qsizetype i = 1; i < sent.size(); i += 2) {
        EXPECT_EQ(sent[i], QStringLiteral("C2 F4 10 3C"));
        EXPECT_TRUE(sent[i + 1].startsWith(u"DELF"));
    }
    EXPECT_EQ(BoxTexts().last(), LoadResString(IdsDeleteAllDone));
}

} // namespace

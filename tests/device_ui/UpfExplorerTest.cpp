/*
 * Exercises the measurement-file browser over an instrument simulator. Each test connects the
 * fixture to a loopback address with a set of files, then opens CUpfExplorer on the resulting
 * listing and on a settings key. The simulator's command log shows the session the browser runs:
 * login (RLGI), a lock renewal (F4.10), the DELF deletions, and logout (RLGO). Faults can refuse
 * or silence a command, and log sinks timestamp commands on the simulator's thread. The tests
 * cover deletion order and failures, cancelling a silent command while the window keeps painting,
 * keep-alive renewals, navigation and filters, and the result handed back.
 */
#include "UiFixture.h"
#include "resources/StringIds.h"
#include "tests/device/UpfExplorerFixture.h"

#include "device/DeviceConnection.h"
#include "device/UpfExplorerModel.h"
#include "device/ZvDevice.h"
#include "device/ui/UpfExplorer.h"
#include "platform/Registry.h"
#include "platform/StringTable.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/PaintCounter.h"

#include <QCheckBox>
#include <QLabel>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <atomic>
#include <memory>

using namespace Device;

namespace {

// The expected full paths in the command log and in GetFullPath are built on this root.
const QString kRoot = QStringLiteral("\\SD Card\\0D020100\\measurements\\");

class UpfExplorerTest : public UpfExplorerOnInstrument
{
protected:
    // Reads the visible names from column 0 of the list's model, in row order.
    static QStringList RowTexts(const CUpfExplorer &dialog)
    {
        QStringList texts;
        const QAbstractItemModel *model = dialog.List()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            texts << model->index(row, 0).data().toString();
        }
        return texts;
    }

    // ClearAndSelect with Rows replaces any earlier selection with the whole of the given row.
    static void SelectRow(CUpfExplorer &dialog, int row)
    {
        dialog.List()->selectionModel()->select(dialog.List()->model()->index(row, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

    // Each F4.10 command the simulator received counts as one lock renewal.
    int Renewals() const { return int(sim->Commands(QStringLiteral("F4.10")).size()); }

    // The dialog reads its filter checkboxes from this key and writes them back on Download.
    const QString key = QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings");
};

TEST_F(UpfExplorerTest, DeleteKeyDeletesTheSelectedFolderDeepestFirstAndKeepsWhatFailed)
{
    const QString address = KvTest::LoopbackAddress(86);
    ConnectTo(address, {QStringLiteral("Bridge/Alpha_1_1.krd"), QStringLiteral("Bridge/Beta_1_1.krd")});
    const QString folder = kRoot + QStringLiteral("Bridge\\");
    const QString file1 = folder + QStringLiteral("Alpha_1_1.krd");
    const QString file2 = folder + QStringLiteral("Beta_1_1.krd");
    // The second file cannot be deleted. Because the folder then stays non-empty, the folder
    // deletion is refused too.
    sim->RefuseDeleteOf(file2);
    sim->SetFault(QStringLiteral("DELF"), InstrumentSim::Fault::RefuseNonEmpty);
    // The recorder answers Yes, which confirms the deletion.
    KvTest::MessageBoxRecorder boxes(IDYES);

    CUpfExplorer dialog(nullptr, listing, key);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    ASSERT_EQ(RowTexts(dialog), QStringList{QStringLiteral("Bridge")});
    dialog.List()->setFocus();
    SelectRow(dialog, 0);
    QTest::keyClick(dialog.List(), Qt::Key_Delete);

    // Deletion goes deepest first: both files, then the folder. A refused file does not stop the
    // rest, and the session still ends with RLGO.
    EXPECT_EQ(DeleteLog(),
              (QStringList{QStringLiteral("RLGI"), QStringLiteral("F4.10"), QStringLiteral("DELF ") + file1,
                           QStringLiteral("DELF ") + file2, QStringLiteral("DELF ") + folder, QStringLiteral("RLGO")}));
    // The confirmation box is recorded as well, so only boxes with the delete-error text are
    // counted: one error for the whole run.
    int errors = 0;
    for (const auto &box : boxes.Boxes()) {
        errors += box.text == LoadResString(IdsDeleteError) ? 1 : 0;
    }
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    EXPECT_EQ(RowTexts(dialog), QStringList{QStringLiteral("Bridge")});

    // Turning on the cover filter shows files; opening the folder shows that only the refused file
    // is left.
    dialog.CoverCheck()->click();
    dialog.OpenRow(0);
    EXPECT_EQ(RowTexts(dialog), QStringList{QStringLiteral("Beta")});
}

TEST_F(UpfExplorerTest, ASilentDeletionIsCancelledWithinASecondWhileTheBrowserPaints)
{
    ConnectTo(KvTest::LoopbackAddress(91),
              {QStringLiteral("Bridge/Alpha_1_1.krd"), QStringLiteral("Bridge/Beta_1_1.krd")});
    const QString folder = kRoot + QStringLiteral("Bridge\\");
    // DELF is set to go unanswered, so the first deletion waits.
    sim->SetFault(QStringLiteral("DELF"), InstrumentSim::Fault::Silence, 1);
    KvTest::MessageBoxRecorder boxes(IDYES);
    CUpfExplorer dialog(nullptr, listing, key);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.List()->setFocus();
    SelectRow(dialog, 0);

    KvTest::PaintCounter counter(&dialog, 20);
    int paintsAtDelete = -1;
    int paintsAtCancel = -1;
    QElapsedTimer sinceCancel;
    // The log sink runs on the simulator's thread. The shared atomic lets only the first DELF act,
    // and the queued call moves the work to the UI thread.
    auto seen = std::make_shared<std::atomic<bool>>(false);
    sim->SetLogSink([&, seen](const InstrumentSim::LogEntry &entry) {
        if (entry.command != u"DELF" || seen->exchange(true)) {
            return;
        }
        QMetaObject::invokeMethod(
            qApp,
            [&] {
                paintsAtDelete = counter.paints;
                // The user waits a little, then presses Cancel with the mouse.
                QTimer::singleShot(400, &dialog, [&] {
                    auto *progress = dialog.findChild<QProgressDialog *>();
                    ASSERT_NE(progress, nullptr);
                    auto *cancel = progress->findChild<QPushButton *>();
                    ASSERT_NE(cancel, nullptr);
                    paintsAtCancel = counter.paints;
                    sinceCancel.start();
                    QTest::mouseClick(cancel, Qt::LeftButton);
                });
            },
            Qt::QueuedConnection);
    });
    // The deletion runs within this key click. The sink is cleared after it returns, so later
    // commands are not watched.
    QTest::keyClick(dialog.List(), Qt::Key_Delete);
    sim->SetLogSink({});

    ASSERT_TRUE(sinceCancel.isValid());
    EXPECT_LT(sinceCancel.elapsed(), 1000);
    // At least 5 paints during the 400 ms wait show that the event loop kept running while DELF
    // went unanswered.
    EXPECT_GE(paintsAtCancel - paintsAtDelete, 5) << "the browser did not paint while the instrument was silent";
    // After Cancel, neither the second file nor the folder is attempted, but the session still
    // logs out.
    EXPECT_EQ(DeleteLog(), (QStringList{QStringLiteral("RLGI"), QStringLiteral("F4.10"),
                                        QStringLiteral("DELF ") + folder + QStringLiteral("Alpha_1_1.krd"),
                                        QStringLiteral("RLGO")}));
    // The only box is the confirmation box: a cancelled deletion shows no error.
    ASSERT_EQ(boxes.Boxes().size(), 1u) << "a cancelled deletion is no failure";
    EXPECT_EQ(RowTexts(dialog), QStringList{QStringLiteral("Bridge")});
}

TEST_F(UpfExplorerTest, KeepAliveRenewsTheLockOnlyWhileOpen)
{
    ConnectTo(KvTest::LoopbackAddress(87), {QStringLiteral("Deck_1_1.krd")});
    CUpfExplorer dialog(nullptr, listing, key);
    // With a 40 ms interval, renewals come quickly enough to count two within the wait.
    dialog.SetKeepAliveInterval(40);
    RunWhenShown<CUpfExplorer>([&](CUpfExplorer *shown) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return Renewals() >= 2; }, 5000));
        shown->CancelButton()->click();
    });
    // Closing with Cancel returns 2.
    EXPECT_EQ(dialog.DoModal(), 2);
    const int renewals = Renewals();
    EXPECT_GE(renewals, 2);
    // After 200 ms with the dialog closed, the renewal count must not have grown.
    QTest::qWait(200);
    EXPECT_EQ(Renewals(), renewals);
}

TEST_F(UpfExplorerTest, ASilentRenewalLeavesTheBrowserPaintingAndEndsWithinASecondOfClosing)
{
    ConnectTo(KvTest::LoopbackAddress(92), {QStringLiteral("Deck_1_1.krd")});
    // Every renewal goes unanswered, so the first one is left waiting for the whole test.
    sim->SetFault(QStringLiteral("F4.10"), InstrumentSim::Fault::Silence);
    CUpfExplorer dialog(nullptr, listing, key);
    dialog.SetKeepAliveInterval(50);
    int paints = -1;
    qint64 waited = -1;
    QElapsedTimer sinceClose;
    RunWhenShown<CUpfExplorer>([&](CUpfExplorer *shown) {
        KvTest::PaintCounter counter(shown, 20);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Renewals() >= 1; }, 5000));
        // The instrument stays silent for seconds; the user looks on, then closes.
        const int before = counter.paints;
        QElapsedTimer looking;
        looking.start();
        // The user waits 600 ms. The wait must not take longer than a second, and the window must
        // paint at least 10 times in it.
        QTest::qWait(600);
        waited = looking.elapsed();
        paints = counter.paints - before;
        sinceClose.start();
        QTest::mouseClick(shown->CancelButton(), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.DoModal(), 2);
    const qint64 closing = sinceClose.elapsed();
    EXPECT_LT(waited, 1000) << "a renewal held the window";
    EXPECT_GE(paints, 10) << "the browser did not paint while the instrument was silent";
    EXPECT_LT(closing, 1000);
    // No new renewal is sent while one is still waiting, so the count stays at 1.
    EXPECT_EQ(Renewals(), 1) << "a renewal still waiting is joined by no other";
}

TEST_F(UpfExplorerTest, ADeleteCutsOffASilentRenewalAndRunsAlone)
{
    ConnectTo(KvTest::LoopbackAddress(93), {QStringLiteral("Deck_1_1.krd")});
    // The silent fault is set on F4.10 here, so the first renewal gets no answer.
    sim->SetFault(QStringLiteral("F4.10"), InstrumentSim::Fault::Silence, 1);
    KvTest::MessageBoxRecorder boxes(IDYES);
    CUpfExplorer dialog(nullptr, listing, key);
    dialog.SetKeepAliveInterval(50);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.CoverCheck()->click();
    ASSERT_EQ(RowTexts(dialog), QStringList{QStringLiteral("Deck")});

    // When the silent renewal reached the instrument and when the delete's
    // login did, on the simulator's thread.
    QElapsedTimer clock;
    clock.start();
    auto renewalAtMs = std::make_shared<std::atomic<qint64>>(-1);
    auto loginAtMs = std::make_shared<std::atomic<qint64>>(-1);
    // compare_exchange keeps only the first time each command is seen. The clock is copied into
    // the sink, which runs on the simulator's thread.
    sim->SetLogSink([clock, renewalAtMs, loginAtMs](const InstrumentSim::LogEntry &entry) {
        qint64 none = -1;
        if (entry.command == u"F4.10") {
            renewalAtMs->compare_exchange_strong(none, clock.elapsed());
        } else if (entry.command == u"RLGI") {
            loginAtMs->compare_exchange_strong(none, clock.elapsed());
        }
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return Renewals() >= 1; }, 5000));
    dialog.List()->setFocus();
    SelectRow(dialog, 0);
    QTest::keyClick(dialog.List(), Qt::Key_Delete);
    sim->SetLogSink({});

    ASSERT_GE(renewalAtMs->load(), 0);
    ASSERT_GE(loginAtMs->load(), 0);
    // The delete's login must come within a second of the silent renewal, so the delete did not
    // wait for the renewal's answer.
    EXPECT_LT(loginAtMs->load() - renewalAtMs->load(), 1000) << "the delete waited for the silent renewal";
    // The log starts with the unanswered renewal, followed by a complete delete session that
    // includes its own renewal.
    EXPECT_EQ(DeleteLog().mid(0, 5),
              (QStringList{QStringLiteral("F4.10"), QStringLiteral("RLGI"), QStringLiteral("F4.10"),
                           QStringLiteral("DELF ") + kRoot + QStringLiteral("Deck_1_1.krd"), QStringLiteral("RLGO")}));
    // The deleted file was the only row, so the list is now empty.
    EXPECT_TRUE(RowTexts(dialog).isEmpty());
    // The lock is renewed again afterwards, over a new connection.
    const int renewals = Renewals();
    // Renewals start again after the delete.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Renewals() > renewals; }, 5000));
}

TEST_F(UpfExplorerTest, NavigatesFoldersAndHandsBackTheChosenFiles)
{
    ConnectTo(KvTest::LoopbackAddress(88),
              {QStringLiteral("Deck_1_1.krd"), QStringLiteral("Wall_2_5.kcd"), QStringLiteral("Bridge/Pier_1_1.krd")});
    // With the corrosion filter stored as on, the corrosion checkbox starts checked while the
    // cover checkbox starts unchecked.
    CRegistry(key).WriteBool(QStringLiteral("bOpenCorrosionFiles"), true);

    CUpfExplorer dialog(nullptr, listing, key);
    QStringList first;
    QStringList withCover;
    QString insideFolder;
    bool upInside = false;
    bool upAtRoot = true;
    int selectedByEnter = 0;
    RunWhenShown<CUpfExplorer>([&](CUpfExplorer *shown) {
        EXPECT_FALSE(shown->CoverCheck()->isChecked());
        EXPECT_TRUE(shown->CorrosionCheck()->isChecked());
        first = RowTexts(*shown);
        shown->CoverCheck()->click();
        // Without the cover filter, the .krd file at the root is hidden. Turning the filter on
        // adds Deck, and names appear sorted.
        withCover = RowTexts(*shown);
        shown->OpenRow(0);
        insideFolder = shown->FolderLabel()->text();
        upInside = shown->UpButton()->isEnabled();
        shown->UpButton()->click();
        // At the root, Up is disabled; inside a folder it is enabled.
        upAtRoot = shown->UpButton()->isEnabled();
        // Enter presses the default button, "Select All".
        QTest::keyClick(shown->List(), Qt::Key_Return);
        selectedByEnter = int(shown->List()->selectionModel()->selectedRows().size());
        // With the cover filter on, row 1 is Deck (Bridge, Deck, Wall).
        SelectRow(*shown, 1); // Deck
        shown->DownloadButton()->click();
    });
    // Download returns 1.
    EXPECT_EQ(dialog.DoModal(), 1);
    EXPECT_EQ(first, (QStringList{QStringLiteral("Bridge"), QStringLiteral("Wall")}));
    EXPECT_EQ(withCover, (QStringList{QStringLiteral("Bridge"), QStringLiteral("Deck"), QStringLiteral("Wall")}));
    EXPECT_EQ(insideFolder, QStringLiteral("\\Bridge\\"));
    EXPECT_TRUE(upInside);
    EXPECT_FALSE(upAtRoot);
    EXPECT_EQ(selectedByEnter, 3);
    QString folder;
    // GetFullPath returns the full paths of the chosen files and sets folder to their folder.
    EXPECT_EQ(dialog.GetFullPath(folder), QStringList{kRoot + QStringLiteral("Deck_1_1.krd")});
    EXPECT_EQ(folder, kRoot);

    // Download stored the filters as they were left.
    bool cover = false;
    ASSERT_TRUE(CRegistry(key).ReadBool(QStringLiteral("bOpenCoverFiles"), cover));
    EXPECT_TRUE(cover);
}

} // namespace

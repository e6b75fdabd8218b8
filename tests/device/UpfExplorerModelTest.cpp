/*
 * Tests of CUpfExplorerModel, the browser over an instrument's file listing. The plain tests feed
 * it a fixed listing from SampleListing and check the folder view, the kind filters, download
 * selection and the filters stored under a fresh registry key. The fixture tests connect to the
 * simulated instrument, take its real listing and check delete runs through the simulator's
 * command log, the message boxes recorded and the steps RecordingProgress kept. RowTexts reads
 * rows back as "display text/image" strings.
 */
#include "UpfExplorerFixture.h"

#include "device/UpfExplorerModel.h"
#include "platform/Registry.h"
#include "tests/support/MessageBoxRecorder.h"

#include <QDir>
#include <QFile>
#include <QUuid>

using namespace Device;

namespace {

// The model reports this third-level folder of the listing as its RootPath.
const QString kRoot = QStringLiteral("\\SD Card\\0D020100\\measurements");

QString Entry(const char *flags, const char *depth, const char *name)
{
    // For example, Entry("1000", "03", "Zeta.DIR") gives 1000;03;"Zeta.DIR"; in the sample, "1000"
    // marks folders and "0000" files.
    return QStringLiteral("%1;%2;\"%3\"").arg(QLatin1String(flags), QLatin1String(depth), QLatin1String(name));
}

QString SampleListing()
{
    // Entries are listed in tree order by depth. Zeta.DIR holds Z_1_1.krd; alpha.DIR holds
    // Inner.DIR (with I_2_5.kcd) and a_1_1.krd; Beam, Deck and apple sit directly under
    // measurements.
    return QStringList{
        Entry("1000", "00", "SD Card"),      Entry("1000", "01", "0D020100"),     Entry("1000", "02", "measurements"),
        Entry("1000", "03", "Zeta.DIR"),     Entry("0000", "04", "Z_1_1.krd"),    Entry("1000", "03", "alpha.DIR"),
        Entry("1000", "04", "Inner.DIR"),    Entry("0000", "05", "I_2_5.kcd"),    Entry("0000", "04", "a_1_1.krd"),
        Entry("0000", "03", "Beam_1_2.krd"), Entry("0000", "03", "Deck_2_5.kcd"), Entry("0000", "03", "apple_1_1.krd"),
    }
        .join(u';');
}

QString FreshKey()
{
    // A random UUID gives each test its own key, so no stored filters carry over from earlier
    // runs.
    return QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Test%1").arg(QUuid::createUuid().toString(QUuid::Id128));
}

QStringList RowTexts(const CUpfExplorerModel &model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row) {
        // In the sample, folders show image 0, .krd rows 7 and .kcd rows 8; names lose their
        // extension and underscore parts, so Beam_1_2.krd shows as Beam.
        texts << model.data(model.index(row), Qt::DisplayRole).toString() +
                     QStringLiteral("/%1").arg(model.data(model.index(row), CUpfExplorerModel::ImageRole).toInt());
    }
    return texts;
}

QString Delf(const QString &path)
{
    return QStringLiteral("DELF ") + path;
}

// Returns the first row with that text, or -1; with duplicate names the earlier row wins.
int RowOf(const CUpfExplorerModel &model, const QString &text)
{
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.data(model.index(row), Qt::DisplayRole).toString() == text) {
            return row;
        }
    }
    return -1;
}

// Keeps every delete-run step; never cancels unless told to.
class RecordingProgress : public IDeleteProgress
{
public:
    // Records the title and the range, for example "Deleting... 3".
    void Begin(const QString &title, const QString &, int range) override
    {
        steps << title + QStringLiteral(" %1").arg(range);
    }
    bool Step(const QString &text) override
    {
        steps << text;
        // The Begin line counts too: with cancelAfter 2, the first Step makes two entries and
        // continues, and the second makes three and returns false.
        return steps.size() <= cancelAfter;
    }
    void End() override { steps << QStringLiteral("end"); }

    QStringList steps;
    // A large default, so no run in these tests is cancelled unless a test lowers it.
    qsizetype cancelAfter = 1000;
};

} // namespace

TEST(UpfExplorerModel, ShowsOneFolderLevelFoldersFirstFilteredByKind)
{
    CUpfExplorerModel model(SampleListing(), FreshKey(), DeviceConnection);
    model.Open();
    EXPECT_EQ(model.RootPath(), kRoot);
    // A first run has no stored filters: only folders show.
    EXPECT_FALSE(model.ShowCover());
    EXPECT_FALSE(model.ShowCorrosion());
    // Folders come first, ordered without regard to case, so alpha precedes Zeta.
    EXPECT_EQ(RowTexts(model), Texts({"alpha/0", "Zeta/0"}));

    model.SetShowCover(true);
    // Cover shows the .krd files and corrosion adds the .kcd files; files are also ordered without
    // regard to case.
    EXPECT_EQ(RowTexts(model), Texts({"alpha/0", "Zeta/0", "apple/7", "Beam/7"}));
    model.SetShowCorrosion(true);
    EXPECT_EQ(RowTexts(model), Texts({"alpha/0", "Zeta/0", "apple/7", "Beam/7", "Deck/8"}));
    EXPECT_FALSE(model.CanGoUp());

    EXPECT_FALSE(model.OpenRow(RowOf(model, QStringLiteral("Beam")))) << "a file row does nothing";
    ASSERT_TRUE(model.OpenRow(RowOf(model, QStringLiteral("alpha"))));
    // CurrentFolder keeps the .DIR names, while FolderText drops them.
    EXPECT_EQ(model.CurrentFolder(), QStringLiteral("\\alpha.DIR\\"));
    EXPECT_EQ(model.FolderText(), QStringLiteral("\\alpha\\"));
    EXPECT_TRUE(model.CanGoUp());
    EXPECT_EQ(RowTexts(model), Texts({"Inner/0", "a/7"}));
    // Row 0 is Inner, because folders sort first.
    ASSERT_TRUE(model.OpenRow(0));
    EXPECT_EQ(RowTexts(model), Texts({"I/8"}));
    model.FolderUp();
    model.FolderUp();
    EXPECT_EQ(model.CurrentFolder(), QStringLiteral("\\"));
    EXPECT_FALSE(model.CanGoUp());
}

TEST(UpfExplorerModel, ASelectedFolderBringsEverythingBelowIt)
{
    const QString key = FreshKey();
    CUpfExplorerModel model(SampleListing(), key, DeviceConnection);
    model.Open();
    model.SetShowCorrosion(true);
    const int alpha = RowOf(model, QStringLiteral("alpha"));
    const int deck = RowOf(model, QStringLiteral("Deck"));
    // Paths come out in listing order, not in the order the rows were passed. The selected folder
    // brings all its contents, even a .krd file that the cover filter hides.
    ASSERT_TRUE(model.Download({deck, alpha}));
    QString folder;
    EXPECT_EQ(model.GetFullPath(folder), (QStringList{
                                             kRoot + QStringLiteral("\\alpha.DIR\\"),
                                             kRoot + QStringLiteral("\\alpha.DIR\\Inner.DIR\\"),
                                             kRoot + QStringLiteral("\\alpha.DIR\\Inner.DIR\\I_2_5.kcd"),
                                             kRoot + QStringLiteral("\\alpha.DIR\\a_1_1.krd"),
                                             kRoot + QStringLiteral("\\Deck_2_5.kcd"),
                                         }));
    EXPECT_EQ(folder, kRoot + QStringLiteral("\\"));
    // Here an entry's id equals its row, and marked is 1 only for selected rows.
    EXPECT_EQ(model.EntryAt(alpha)->id, alpha);
    EXPECT_EQ(model.EntryAt(deck)->marked, 1);
    EXPECT_EQ(model.EntryAt(RowOf(model, QStringLiteral("Zeta")))->marked, 0);

    // Download stored the filters; the next browser starts with them.
    CUpfExplorerModel next(SampleListing(), key, DeviceConnection);
    next.Open();
    EXPECT_FALSE(next.ShowCover());
    EXPECT_TRUE(next.ShowCorrosion());
    // The filters are stored as DWORD values.
    EXPECT_EQ(CRegistry(key).ReadValue(QStringLiteral("bOpenCorrosionFiles"))->kind, RegistryValue::Dword);

    // Nothing selected: the user is told, and nothing is chosen.
    KvTest::MessageBoxRecorder boxes;
    // An empty selection returns false after one message box.
    EXPECT_FALSE(next.Download({}));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Please select at least one measurement."));
}

TEST_F(UpfExplorerOnInstrument, DeletingAFolderGoesDeepestFirstAndReportsFailuresOnce)
{
    ConnectTo(KvTest::LoopbackAddress(71), {QStringLiteral("Site.DIR/A_1_1.krd"), QStringLiteral("Site.DIR/B_1_1.krd"),
                                            QStringLiteral("Top_1_1.krd")});
    const QString site = kRoot + QStringLiteral("\\Site.DIR\\");
    // B's delete is refused, and a folder that is not empty is refused as well, so the folder
    // delete fails too.
    sim->RefuseDeleteOf(site + QStringLiteral("B_1_1.krd"));
    sim->SetFault(QStringLiteral("DELF"), InstrumentSim::Fault::RefuseNonEmpty);

    CUpfExplorerModel model(listing, FreshKey(), DeviceConnection);
    model.Open();
    model.SetShowCover(true);
    ASSERT_EQ(RowTexts(model), Texts({"Site/0", "Top/7"}));

    KvTest::MessageBoxRecorder boxes(IDYES);
    RecordingProgress progress;
    model.DeleteSelection({RowOf(model, QStringLiteral("Site"))}, &progress);

    // Files go before their folder, and the run is bracketed by RLGI and RLGO, with one F4.10
    // after RLGI.
    EXPECT_EQ(DeleteLog(),
              (QStringList{QStringLiteral("RLGI"), QStringLiteral("F4.10"), Delf(site + QStringLiteral("A_1_1.krd")),
                           Delf(site + QStringLiteral("B_1_1.krd")), Delf(site), QStringLiteral("RLGO")}));
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text, QStringLiteral("Do you really want to delete the selected measurements?"));
    // Two failures, B and the folder, give a single error box.
    EXPECT_EQ(boxes.Boxes()[1].text, QStringLiteral("An error occurred while deleting files!"));
    EXPECT_EQ(boxes.Boxes()[1].flags, unsigned(MB_OK | MB_ICONERROR));
    EXPECT_EQ(progress.steps,
              Texts({"Deleting... 3", "Deleting file:\tA", "Deleting file:\tB", "Deleting file:\tSite", "end"}));

    // The folder row stays; the file that went is gone from the entries.
    EXPECT_EQ(RowTexts(model), Texts({"Site/0", "Top/7"}));
    QStringList paths;
    for (const auto &entry : model.Entries()) {
        paths << entry->fullPath;
    }
    // Only A is gone from the entries; the folder and B remain because their deletes failed.
    EXPECT_EQ(paths, (QStringList{site, site + QStringLiteral("B_1_1.krd"), kRoot + QStringLiteral("\\Top_1_1.krd")}));
}

TEST_F(UpfExplorerOnInstrument, TheRowOfTheDeletedEntryGoesNotAnotherOfTheSameName)
{
    // Two rows show "Deck": only the one deleted goes.
    ConnectTo(KvTest::LoopbackAddress(72), {QStringLiteral("Deck_1_1.krd"), QStringLiteral("Deck_1_2.krd")});
    CUpfExplorerModel model(listing, FreshKey(), DeviceConnection);
    model.Open();
    model.SetShowCover(true);
    ASSERT_EQ(RowTexts(model), Texts({"Deck/7", "Deck/7"}));
    // Both rows read "Deck", so the test tells them apart by path.
    const QString second = model.EntryAt(1)->fullPath;

    KvTest::MessageBoxRecorder boxes(IDYES);
    model.DeleteSelection({1}, nullptr);
    // Only the chosen entry's row goes, matched by entry and not by display name.
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.EntryAt(0)->fullPath, kRoot + QStringLiteral("\\Deck_1_1.krd"));
    EXPECT_NE(model.EntryAt(0)->fullPath, second);
    EXPECT_EQ(boxes.Boxes().size(), 1u) << "no failure to report";
}

TEST_F(UpfExplorerOnInstrument, NoDeletingWithoutYesAndACancelStopsTheRun)
{
    ConnectTo(KvTest::LoopbackAddress(73), {QStringLiteral("A_1_1.krd"), QStringLiteral("B_1_1.krd")});
    CUpfExplorerModel model(listing, FreshKey(), DeviceConnection);
    model.Open();
    model.SetShowCover(true);
    {
        // Scoped so this recorder answering No is gone before the Yes recorder below is created.
        KvTest::MessageBoxRecorder boxes(IDNO);
        model.DeleteSelection({0, 1}, nullptr);
    }
    // Answering No sends nothing at all, not even RLGI.
    EXPECT_TRUE(sim->CommandLog().empty());
    EXPECT_EQ(model.rowCount(), 2);

    // Cancelled in the progress window after the first file.
    KvTest::MessageBoxRecorder boxes(IDYES);
    RecordingProgress progress;
    progress.cancelAfter = 2;
    model.DeleteSelection({0, 1}, &progress);
    EXPECT_EQ(DeleteLog(), (QStringList{QStringLiteral("RLGI"), QStringLiteral("F4.10"),
                                        Delf(kRoot + QStringLiteral("\\A_1_1.krd")), QStringLiteral("RLGO")}));
    // B's Step returned false, so B was never sent and its row stays.
    EXPECT_EQ(model.rowCount(), 1);
}

TEST_F(UpfExplorerOnInstrument, TheLockIsRenewedWhileTheBrowserIsOpenOnly)
{
    ConnectTo(KvTest::LoopbackAddress(74), {QStringLiteral("A_1_1.krd")});
    // Counts F4.10 commands, taken here as lock renewals.
    auto renewals = [&] { return sim->Commands(QStringLiteral("F4.10")).size(); };
    auto wait = [](int ms) {
        // A real event loop runs during the pause, so the model's timers can fire.
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    {
        CUpfExplorerModel model(listing, FreshKey(), DeviceConnection);
        // With 40 passed to Open, a 400 ms wait is expected to see at least three renewals.
        model.Open(40);
        wait(400);
        EXPECT_GE(renewals(), 3u);
        EXPECT_TRUE(sim->RemoteLocked());
        EXPECT_EQ(sim->LockSeconds(), 60);
    }
    // The model was destroyed at the end of the block above; no renewal may follow it.
    const std::size_t atClose = renewals();
    wait(250);
    EXPECT_EQ(renewals(), atClose);
}

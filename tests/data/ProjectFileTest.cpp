/*
 * Tests opening, adding and saving project files through CDeviceDoc, with input built by
 * TProjectBytes and documents compared through the values FactsOf collects. Each test gets a fresh
 * temporary folder from the ProjectFiles fixture and a CScriptedUser that records every message
 * box and answers file dialogs from queues, so a test can check both the document and what the
 * user was told. The failure tests share one pattern: a project is opened first, the failing open
 * or save is tried, and then the facts, project path, modified flag and files on disk must match
 * what they were before. The read-only file system case runs in a child process, which reports
 * back as one line of JSON that the parent test checks.
 */
#include "data/DeviceDoc.h"
#include "data/DocumentHooks.h"
#include "data/ProjectFile.h"
#include "data/SafeSave.h"

#include "tests/data/ProjectBytes.h"
#include "tests/data/ProjectTestSupport.h"
#include "tests/streams/StreamFixture.h"
#include "tests/support/ChildBody.h"
#include "tests/support/TestEnv.h"
#include "tests/support/UnfedFifo.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

using namespace ProjectBytes;
using namespace ProjectTest;

namespace {

// Fixture holding a per-test folder and the scripted user; because user is a member, its hooks
// stay installed for the whole test body.
class ProjectFiles : public StreamLayerTest
{
protected:
    void SetUp() override
    {
        StreamLayerTest::SetUp();
        folder = KvTest::NewTempFolder(QStringLiteral("project"));
    }
    // Joins with a forward slash, so every path a test builds or compares lies directly inside the
    // test's folder.
    QString Path(const QString &name) const { return folder + u'/' + name; }

    // Tests that list the folder afterwards expect the default name in.zvm to be among the files.
    QString WriteProject(const TProjectBytes &project, const QString &name = QStringLiteral("in.zvm"))
    {
        const QString path = Path(name);
        WriteFile(path, ToQt(project.Build()));
        return path;
    }

    // Three folders, one of them empty, both kinds, display state set.
    static TProjectBytes Mixed()
    {
        TProjectBytes p;
        TFolderBytes root;
        root.sortMode = 3;
        root.series.push_back(Record(u"Wall", CoverBlock(3, 60)));
        root.series.back().expanded = 1;
        root.series.back().zoomX = 3;
        root.series.back().currentView = 2;
        root.series.back().source = u"\\SD Card\\Wall_0_2.krd";
        // The trailing 2 is the same argument every corrosion record in these tests passes.
        root.series.push_back(Record(u"Deck", CorrosionBlock(2, 30), 2));
        root.series.back().statMode = 0;
        TFolderBytes site;
        site.key = u"\\Site\\";
        site.series.push_back(Record(u"Slab", CorrosionBlock(4, 20, 5, 5), 2));
        TFolderBytes empty;
        empty.key = u"\\Site\\Empty\\";
        // The root, a subfolder and an empty subfolder, so a document opened from this has exactly
        // three folders.
        p.folders = {root, site, empty};
        return p;
    }

    QString folder;
    CScriptedUser user;
};

TEST_F(ProjectFiles, SavedProjectStartsWithMagicVersionAndWriterAndReopensAsItWas)
{
    CDeviceDoc doc;
    // The false argument opens the project in place of the current one; true, as used further
    // down, adds it into the open project.
    ASSERT_TRUE(doc.OpenProject(WriteProject(Mixed()), false));
    const TDocFacts opened = FactsOf(doc);
    ASSERT_EQ(opened.size(), 3u);
    ASSERT_EQ(opened.at(QStringLiteral("\\")).second.size(), 2u);

    // Two saves of the same document, so the test can check that saving is repeatable byte for
    // byte.
    ASSERT_TRUE(doc.SaveToFile(Path(QStringLiteral("first.zvm"))));
    ASSERT_TRUE(doc.SaveToFile(Path(QStringLiteral("second.zvm"))));
    const QByteArray second = ReadFile(Path(QStringLiteral("second.zvm")));

    BlockBytes::CByteWriter head;
    // Expected head of a saved file: the magic, version 5, the writer text and a 32-bit 3.
    head.Str(Magic).U16(5).Str(ProjectFile::WriterText().toStdU16String()).U32(3);
    // Fixes the head's length: the 4 taken off is the trailing U32, one 2 is the U16 version, and
    // the writer text costs two bytes per character.
    ASSERT_EQ(head.bytes.size() - 4, 57u + 2u + 3u + 2u * ProjectFile::WriterText().size());
    EXPECT_EQ(second.left(static_cast<qsizetype>(head.bytes.size())), ToQt(head.bytes));
    // Literal leading bytes, so the check does not rest only on CByteWriter encoding strings the
    // same way the document does.
    EXPECT_EQ(second.left(5), QByteArray::fromHex("fe1b005a00"));
    // Folders in key order, the empty one with its count 0.
    BlockBytes::CByteWriter emptyFolder;
    emptyFolder.Str(u"\\Site\\Empty\\").U32(0).U8(0);
    EXPECT_TRUE(second.contains(ToQt(emptyFolder.bytes)));

    CDeviceDoc reopened;
    ASSERT_TRUE(reopened.OpenProject(Path(QStringLiteral("second.zvm")), false));
    EXPECT_EQ(FactsOf(reopened), opened);
    ASSERT_TRUE(reopened.SaveToFile(Path(QStringLiteral("third.zvm"))));
    // first, second and third must all be equal: a save is deterministic, and reopening and saving
    // again gives the same bytes.
    EXPECT_EQ(ReadFile(Path(QStringLiteral("first.zvm"))), second);
    EXPECT_EQ(ReadFile(Path(QStringLiteral("third.zvm"))), second);
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(ProjectFiles, OlderVersionsLoadWithTheDefaultsOfTheMissingFields)
{
    // Every version up to the current 5 must load; fields newer than a file's version take their
    // defaults.
    for (const std::uint16_t version : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(version);
        TProjectBytes p;
        p.version = version;
        TFolderBytes f;
        f.key = u"\\Old\\";
        f.sortMode = 4;
        f.series.push_back(Record(u"A", CoverBlock()));
        f.series.push_back(Record(u"B", CoverBlock()));
        for (auto &s : f.series) {
            s.zoomX = 4;
            s.kind = 1;
            s.statMode = 7; // anything but 1 reads as 0
        }
        p.folders = {f};

        CDeviceDoc doc;
        ASSERT_TRUE(doc.OpenProject(WriteProject(p), false));
        // A version 1 file carries no folder key, so its one folder lands at the root key.
        const QString key = version == 1 ? QStringLiteral("\\") : QStringLiteral("\\Old\\");
        ASSERT_EQ(doc.GetFolders().size(), 1u);
        CDeviceData *folder = doc.LookupFolder(key);
        ASSERT_NE(folder, nullptr);
        EXPECT_EQ(folder->GetSortMode(), 4);
        ASSERT_EQ(folder->GetSeriesCount(), 2);
        EXPECT_EQ(folder->GetFileName(1), QStringLiteral("B"));
        const TMeasSeries &s = *folder->GetSeries(0);
        EXPECT_EQ(s.kind, 1);
        EXPECT_NE(s.Cover(), nullptr);
        // statMode is read only from version 5 on; before that it defaults to 1.
        EXPECT_EQ(s.statMode, version >= 5 ? 0 : 1);
        // zoomX is read from version 3 on; older files get 1.
        EXPECT_EQ(s.zoomX, version >= 3 ? 4 : 1);
        EXPECT_EQ(doc.GetFileVersion(), version);
        // Only files of version 2 and later carry the writer text; a version 1 file leaves it
        // empty.
        EXPECT_EQ(doc.GetWriterText(), version >= 2 ? QStringLiteral("KR-Vada 1.2.3") : QString());
        // Loading an older format does not mark the document modified.
        EXPECT_FALSE(doc.IsModified());
        EXPECT_TRUE(user.messages.empty());
    }
}

TEST_F(ProjectFiles, NewerVersionIsRefusedAndLeavesTheDocumentEmpty)
{
    TProjectBytes p = Mixed();
    // One above the highest supported version.
    p.version = 6;
    CDeviceDoc doc;
    EXPECT_FALSE(doc.OpenProject(WriteProject(p), false));
    EXPECT_EQ(user.messages, std::vector<StringId>{IdsNewerVersion});
    EXPECT_FALSE(doc.HasFolders());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.GetProjectPath().isEmpty());
    // A refused file is not added to the recent list.
    EXPECT_TRUE(user.recentFiles.empty());

    // With nowhere to save, a save asks for a name.
    EXPECT_FALSE(doc.Save());
    EXPECT_EQ(user.saveDialogNames.size(), 1u);
}

// The old program kept the folders read before a refused one, and read on
// from the middle of the refused block. Nothing of a damaged file arrives.
TEST_F(ProjectFiles, DamagedFileChangesNothing)
{
    // A case names what is broken, builds the bytes, and gives the one message id the open must
    // show.
    struct TCase
    {
        const char *what;
        std::function<QByteArray()> bytes;
        StringId message;
    };
    const std::vector<TCase> cases = {
        {"refused block in the second folder",
         [] {
             TProjectBytes p = Mixed();
             BlockBytes::TCorrosionBlockBytes bad;
             // A marker the reader refuses, placed in the second folder so the first folder has
             // already been read completely when the error comes.
             bad.channelMarker = 0x12345678;
             p.folders[1].series.push_back(Record(u"Bad", bad.Build(), 2));
             return ToQt(p.Build());
         },
         IdsFailedOpenProjectFile},
        {"series of an unknown kind",
         [] {
             TProjectBytes p = Mixed();
             p.folders[0].series[1].kind = 3;
             return ToQt(p.Build());
         },
         IdsFailedOpenProjectFile},
        {"series count beyond the records",
         [] {
             TProjectBytes p = Mixed();
             // Gives the empty folder a count of 2 while it still has no records.
             p.folders[2].count = 2;
             return ToQt(p.Build());
         },
         IdsFailedOpenProjectFile},
        {"truncated in a folder key",
         [] {
             const QByteArray all = ToQt(Mixed().Build());
             const QByteArray key = ToQt(BlockBytes::CByteWriter().Str(u"\\Site\\Empty\\").bytes);
             // Cuts the file five bytes into the encoded key of the empty folder.
             return all.left(all.indexOf(key) + 5);
         },
         IdsNotAProject},
        {"wrong magic",
         [] {
             TProjectBytes p = Mixed();
             // Only the case of the last letter differs from the real magic.
             p.magic = u"Zevrak KR-Vada project filE";
             return ToQt(p.Build());
         },
         IdsNotAProject},
        {"empty file", [] { return QByteArray(); }, IdsNotAProject},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The user lives for the whole test, so its log is cleared for each case, while the
        // document is rebuilt for each case.
        user.messages.clear();
        // Added into a project that is open already: it stays as it was.
        CDeviceDoc doc;
        const TProjectBytes before = OneFolder(u"\\Site\\", {Record(u"Own", CoverBlock())});
        ASSERT_TRUE(doc.OpenProject(WriteProject(before, QStringLiteral("before.zvm")), false));
        const TDocFacts facts = FactsOf(doc);

        const QString path = Path(QStringLiteral("damaged.zvm"));
        WriteFile(path, c.bytes());
        // Added into the open project rather than replacing it, so a partial read would show up in
        // the facts.
        EXPECT_FALSE(doc.OpenProject(path, true));
        EXPECT_EQ(user.messages, std::vector<StringId>{c.message});
        EXPECT_EQ(FactsOf(doc), facts);
        EXPECT_FALSE(doc.IsModified());
        // A failed add keeps the project path of the file that was already open.
        EXPECT_EQ(doc.GetProjectPath(), Path(QStringLiteral("before.zvm")));
    }
}

TEST_F(ProjectFiles, AddingPlacesFoldersBelowTheCurrentFolderAndMergesEqualKeys)
{
    CDeviceDoc doc;
    const TProjectBytes first = OneFolder(u"\\Site\\", {Record(u"One", CoverBlock())});
    ASSERT_TRUE(doc.OpenProject(WriteProject(first, QStringLiteral("first.zvm")), false));

    // No current folder: the keys stay as they are, and an equal key appends.
    TProjectBytes second = OneFolder(u"\\Site\\", {Record(u"Two", CorrosionBlock(), 2)});
    second.folders.push_back(OneFolder(u"\\Other\\", {Record(u"Three", CoverBlock())}).folders.front());
    const QString secondPath = WriteProject(second, QStringLiteral("second.zvm"));
    ASSERT_TRUE(doc.OpenProject(secondPath, true));
    // Adding marks the document modified, yet the project path stays that of the first file.
    EXPECT_TRUE(doc.IsModified());
    ASSERT_EQ(doc.GetFolders().size(), 2u);
    CDeviceData *merged = doc.LookupFolder(QStringLiteral("\\Site\\"));
    ASSERT_EQ(merged->GetSeriesCount(), 2);
    EXPECT_EQ(merged->GetFileName(1), QStringLiteral("Two"));
    EXPECT_EQ(doc.GetProjectPath(), Path(QStringLiteral("first.zvm")));
    // Both the opened and the added file are put on the recent list, in that order.
    EXPECT_EQ(user.recentFiles, (std::vector<QString>{Path(QStringLiteral("first.zvm")), secondPath}));

    // Below a current folder, the added folders become its subfolders.
    doc.SetCurrentFolder(doc.LookupFolder(QStringLiteral("\\Other\\")), QStringLiteral("\\Other\\"), true);
    ASSERT_TRUE(doc.OpenProject(secondPath, true));
    EXPECT_NE(doc.LookupFolder(QStringLiteral("\\Other\\Site\\")), nullptr);
    EXPECT_EQ(doc.LookupFolder(QStringLiteral("\\Other\\Other\\"))->GetFileName(0), QStringLiteral("Three"));
}

TEST_F(ProjectFiles, FailedSaveKeepsTheEarlierFileAndSaysSo)
{
    CDeviceDoc doc;
    ASSERT_TRUE(doc.OpenProject(WriteProject(Mixed()), false));
    const QString path = Path(QStringLiteral("kept.zvm"));
    ASSERT_TRUE(doc.SaveToFile(path));
    const QByteArray earlier = ReadFile(path);
    // The earlier file must be longer than 1000 bytes so the failing stream, given 1000, breaks
    // off inside the write.
    ASSERT_GT(earlier.size(), 1000);

    // Set so the test can see that a failed save leaves the document modified.
    doc.SetModified();
    {
        // Every temporary file the save opens becomes a failing stream; the override lasts only
        // until the end of this block.
        const auto failing = SafeSave::StreamOpenerSlot().Override([](const QString &temp) {
            return std::make_unique<CFailingFileStream>(
                temp, StreamIO::OpenRead | StreamIO::OpenWrite | StreamIO::CreateNew, 1000);
        });
        EXPECT_FALSE(doc.SaveToFile(path));
        EXPECT_EQ(user.messages, std::vector<StringId>{IdsSaveFailedWhy});
        // The reason shown is strerror of EIO, the error the failing stream reports; SaveToFile's
        // message carries no save-as offer.
        EXPECT_EQ(user.texts.back(), QStringLiteral("Failed to save the project file %1:\n%2")
                                         .arg(path, QString::fromLocal8Bit(std::strerror(EIO))));
        EXPECT_EQ(ReadFile(path), earlier);
        EXPECT_TRUE(doc.IsModified());
        // No temporary file is left beside the kept one.
        EXPECT_EQ(FilesBelow(folder), (QStringList{QStringLiteral("in.zvm"), QStringLiteral("kept.zvm")}));
    }

    // A folder that does not exist fails the same way; the path is shown as
    // it is, whatever it holds.
    user.messages.clear();
    // The %s inside the name checks that the path is inserted as plain text.
    const QString missing = Path(QStringLiteral("no%sfolder/x.zvm"));
    EXPECT_FALSE(doc.SaveToFile(missing));
    EXPECT_EQ(user.messages, std::vector<StringId>{IdsSaveFailedWhy});
    EXPECT_EQ(user.texts.back(), QStringLiteral("Failed to save the project file %1:\n%2")
                                     .arg(missing, QString::fromLocal8Bit(std::strerror(ENOENT))));
}

// The child's part of a save onto a read-only file system: alone in a user
// and mount namespace of its own, where one can be mounted without
// privileges. It opens the project, saves it onto the mounted system, makes
// that read-only and saves again, and says what happened as one line of JSON.
// Arguments: the project, the mount point, the target file, a path in a
// folder that is not there.
int SaveOntoReadOnly(const QStringList &arguments)
{
    const QString project = arguments.value(0);
    const QString mountPoint = arguments.value(1);
    const QString target = arguments.value(2);
    const QString missing = arguments.value(3);
    QJsonObject out;
    // Prints the JSON and returns 0 even after an error, so the parent reads the reason from the
    // error field rather than from the exit code.
    const auto finish = [&] {
        KvTest::Say(QJsonDocument(out).toJson(QJsonDocument::Compact));
        return 0;
    };
    // Before anything starts a thread: a process of more than one thread
    // cannot enter a user namespace.
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    // True only if the file opened and the whole text was written.
    const auto writeProc = [](const char *file, const QByteArray &text) {
        QFile f(QString::fromLatin1(file));
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    };
    // setgroups must be denied before gid_map is written; the own uid and gid are mapped to
    // themselves; making / recursively private keeps the tmpfs mount from spreading outside the
    // namespace.
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !writeProc("/proc/self/setgroups", "deny") ||
        !writeProc("/proc/self/uid_map", QByteArray::number(uid) + " " + QByteArray::number(uid) + " 1") ||
        !writeProc("/proc/self/gid_map", QByteArray::number(gid) + " " + QByteArray::number(gid) + " 1") ||
        ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=4m") != 0) {
        out[QStringLiteral("error")] =
            QStringLiteral("no namespace: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return finish();
    }
    // Stream IO starts only once the namespace is entered, and the inner block makes sure the
    // document and user are gone before it shuts down.
    StreamIO::InitStreamIO();
    {
        CScriptedUser user;
        CDeviceDoc doc;
        if (!doc.OpenProject(project, false)) {
            out[QStringLiteral("error")] = QStringLiteral("the project did not open");
            return finish();
        }
        // The target lies on the tmpfs, which is still writable, so this first save must succeed.
        doc.SetProjectPath(target);
        if (!doc.Save()) {
            out[QStringLiteral("error")] = QStringLiteral("the first save failed");
            return finish();
        }
        const QByteArray earlier = ReadFile(target);
        // Remounts the same tmpfs read-only, so the next save of target fails with EROFS.
        if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) !=
            0) {
            out[QStringLiteral("error")] =
                QStringLiteral("no remount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return finish();
        }
        // Yes to the first offer, which picks a folder that is not there;
        // No to the second.
        QJsonArray ids, texts, flags;
        int offers = 0;
        // Replaces the scripted user's box hook and logs each box's id, text and flags for the
        // report.
        SetMessageBoxHook([&](const MessageBoxRequest &box) {
            ids.append(ToNumber(box.stringId));
            texts.append(box.text);
            flags.append(int(box.flags));
            // Yes only to the first Yes/No box; every later box gets No, which ends the save.
            return (box.flags & MB_TYPEMASK) == MB_YESNO && offers++ == 0 ? IDYES : IDNO;
        });
        DocumentHooks hooks = GetDocumentHooks();
        // Save As always answers with the path in a folder that does not exist.
        hooks.saveFileDialog = [&](const QString &, const QString &, const QString &) { return missing; };
        SetDocumentHooks(hooks);
        // Without this, Save might have nothing to write.
        doc.SetModified();
        out[QStringLiteral("saved")] = doc.Save();
        out[QStringLiteral("ids")] = ids;
        out[QStringLiteral("texts")] = texts;
        out[QStringLiteral("flags")] = flags;
        // Also false if the first save left an empty file, so an empty read of a vanished file
        // cannot pass as unchanged.
        out[QStringLiteral("unchanged")] = !earlier.isEmpty() && ReadFile(target) == earlier;
        // Checks that Save As did not create the missing parent folder.
        out[QStringLiteral("missingMade")] = QFileInfo::exists(QFileInfo(missing).path());
    }
    StreamIO::ShutdownStreamIO();
    return finish();
}
// Registers the child body under the name StartChildBody uses below.
const KvTest::ChildBody saveOntoReadOnly("SaveOntoReadOnly", &SaveOntoReadOnly);

TEST_F(ProjectFiles, SavingOntoAReadOnlyFileSystemOrIntoAMissingFolderSaysWhyAndOffersSaveAs)
{
    const QString project = WriteProject(Mixed());
    const QString mountPoint = Path(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkpath(mountPoint));
    const QString target = mountPoint + QStringLiteral("/site.zvm");
    const QString missing = Path(QStringLiteral("missing/x.zvm"));

    KvTest::ChildProcess child;
    // Arguments in the order SaveOntoReadOnly reads them.
    ASSERT_TRUE(KvTest::StartChildBody(child, "SaveOntoReadOnly", {project, mountPoint, target, missing}));
    const QByteArray report = child.ReadLine(120000);
    EXPECT_EQ(child.Wait(30000), 0);
    const QJsonObject r = QJsonDocument::fromJson(report).object();
    ASSERT_FALSE(r.isEmpty()) << report.toStdString();
    // An error from the child is printed as the reason for the failure.
    ASSERT_FALSE(r.contains(QStringLiteral("error"))) << r.value(QStringLiteral("error")).toString().toStdString();

    // Expected sequence: the save fails with EROFS and offers Save As; Yes chooses the missing
    // folder, which fails with ENOENT and offers again; No ends with saved false.
    EXPECT_FALSE(r.value(QStringLiteral("saved")).toBool());
    const QJsonArray texts = r.value(QStringLiteral("texts")).toArray();
    const QJsonArray flags = r.value(QStringLiteral("flags")).toArray();
    ASSERT_EQ(r.value(QStringLiteral("ids")).toArray(),
              (QJsonArray{ToNumber(IdsSaveFailedWhy), ToNumber(IdsSaveFailedWhy)}));
    const QString offer = QStringLiteral("\n\nDo you want to save the project under another name?");
    EXPECT_EQ(texts[0].toString(), QStringLiteral("Failed to save the project file %1:\n%2")
                                           .arg(target, QString::fromLocal8Bit(std::strerror(EROFS))) +
                                       offer);
    EXPECT_EQ(texts[1].toString(), QStringLiteral("Failed to save the project file %1:\n%2")
                                           .arg(missing, QString::fromLocal8Bit(std::strerror(ENOENT))) +
                                       offer);
    for (const QJsonValue f : flags) {
        EXPECT_EQ(unsigned(f.toInt()), unsigned(MB_YESNO | MB_ICONERROR));
    }
    EXPECT_TRUE(r.value(QStringLiteral("unchanged")).toBool()) << "the file on the read-only system";
    // Save As into a missing folder must not create it.
    EXPECT_FALSE(r.value(QStringLiteral("missingMade")).toBool());
}

TEST_F(ProjectFiles, OpeningAFolderNamedLikeAProjectSaysItIsAFolder)
{
    const QString path = Path(QStringLiteral("site.zvm"));
    // A directory whose name ends in .zvm.
    ASSERT_TRUE(QDir().mkpath(path));
    CDeviceDoc doc;
    EXPECT_FALSE(doc.OpenProject(path, false));
    EXPECT_EQ(user.messages, std::vector<StringId>{IdsFolderNotProject});
    EXPECT_EQ(user.texts.front(), path + QStringLiteral(" is a folder, not a project file."));
}

TEST_F(ProjectFiles, APipeADeviceOrALinkLoopIsRefusedAtOnceNamedAndTheProjectStays)
{
    CDeviceDoc doc;
    const QString site = WriteProject(Mixed(), QStringLiteral("site.zvm"));
    ASSERT_TRUE(doc.OpenProject(site, false));
    const QString pipe = Path(QStringLiteral("pipe.zvm"));
    const KvTest::CUnfedFifo fifo(pipe);
    ASSERT_TRUE(fifo.Made());
    const QString loop = Path(QStringLiteral("loop.zvm"));
    // loop points to loop2 and loop2 back to loop; such a link loop is reported as a missing file.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("loop2.zvm")), loop));
    ASSERT_TRUE(QFile::link(loop, Path(QStringLiteral("loop2.zvm"))));

    const auto notAFile = [](const QString &path) {
        return path + QStringLiteral(" is not a regular file, not a project file.");
    };
    struct TCase
    {
        QString path;
        bool byDialog;
        StringId id;
        QString text;
    };
    const std::vector<TCase> cases{
        {pipe, false, IdsNotFileNotProject, notAFile(pipe)},
        {pipe, true, IdsNotFileNotProject, notAFile(pipe)},
        {QStringLiteral("/dev/zero"), true, IdsNotFileNotProject, notAFile(QStringLiteral("/dev/zero"))},
        {loop, false, IdsFileMissing, QStringLiteral("File '%1' does not exist.").arg(loop)},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.path.toStdString() + (c.byDialog ? " chosen in the dialog" : " named"));
        user.messages.clear();
        user.texts.clear();
        // Open, then Add.
        for (const bool add : {false, true}) {
            // Set before each attempt, because each dialog takes its answer off the queue.
            if (c.byDialog) {
                user.openAnswers = {c.path};
            }
            // An empty path makes the document ask through the open dialog.
            EXPECT_FALSE(doc.OpenProject(c.byDialog ? QString() : c.path, add));
        }
        // One message for the open and one for the add.
        EXPECT_EQ(user.messages, (std::vector<StringId>{c.id, c.id}));
        ASSERT_FALSE(user.texts.empty());
        EXPECT_EQ(user.texts.back(), c.text);
        // Neither failure touches the open project.
        EXPECT_EQ(doc.GetProjectPath(), site);
        EXPECT_EQ(doc.GetFolders().size(), 3u);
        EXPECT_FALSE(doc.IsModified());
    }
    EXPECT_FALSE(fifo.ReleasedAReader()) << "an open waited for a writer";
}

// Files of this process cannot grow past `bytes` while it lives, as on a
// disk that fills up on the way: a write beyond the limit fails with EFBIG
// (its signal ignored), through the same system call a full disk fails.
class CFileSizeLimit
{
public:
    explicit CFileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        // Ignored so a write past the limit returns EFBIG instead of the signal ending the
        // process.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit changes; the hard limit stays what it was.
        const rlimit limit{bytes, m_previous.rlim_max};
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~CFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    // Not copyable: each copy's destructor would restore the limits and signal handler again.
    CFileSizeLimit(const CFileSizeLimit &) = delete;
    CFileSizeLimit &operator=(const CFileSizeLimit &) = delete;
    bool IsSet() const { return m_set; }

private:
    rlimit m_previous{};
    void (*m_handler)(int) = SIG_DFL;
    bool m_set = false;
};

TEST_F(ProjectFiles, ALargeProjectThatFillsTheDiskOnTheWayNamesPathAndReasonAndOffersSaveAs)
{
    // Larger than the archive's 4 MiB buffer, whose first flush then falls
    // inside a series block.
    const TProjectBytes big = OneFolder(u"\\Site\\", {Record(u"Deck", CorrosionBlock(20, 16000), 2)});
    const QString bigPath = WriteProject(big, QStringLiteral("big.zvm"));
    // 5 << 20 is 5 MiB, so the file is larger than the 4 MiB buffer.
    ASSERT_GT(QFileInfo(bigPath).size(), 5 << 20);
    const QString target = WriteProject(Mixed(), QStringLiteral("site.zvm"));
    const QByteArray earlier = ReadFile(target);

    // Both ways of making the temporary file must fail the same way and leave nothing behind.
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed temporary file" : "named temporary file");
        SafeSave::SetUnnamedTemporaryAllowed(unnamed);
        CDeviceDoc doc;
        ASSERT_TRUE(doc.OpenProject(bigPath, false));
        doc.SetProjectPath(target);
        doc.SetModified();
        user.messages.clear();
        user.texts.clear();
        {
            // 1 << 20 sets a 1 MiB limit, well below the project's size; the limit is lifted at
            // the end of the block, before the file is read for comparison.
            const CFileSizeLimit full(1 << 20);
            ASSERT_TRUE(full.IsSet());
            EXPECT_FALSE(doc.Save());
        }
        EXPECT_EQ(user.messages, std::vector<StringId>{IdsSaveFailedWhy});
        ASSERT_FALSE(user.texts.empty());
        EXPECT_EQ(user.texts.back(), QStringLiteral("Failed to save the project file %1:\n%2\n\n"
                                                    "Do you want to save the project under another name?")
                                         .arg(target, QString::fromLocal8Bit(std::strerror(EFBIG))));
        EXPECT_EQ(ReadFile(target), earlier);
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(FilesBelow(folder), (QStringList{QStringLiteral("big.zvm"), QStringLiteral("site.zvm")}));
    }
    // Restores the default for the tests that follow.
    SafeSave::SetUnnamedTemporaryAllowed(true);
}

TEST_F(ProjectFiles, SaveAsTakesThePathOnlyForProjectFiles)
{
    CDeviceDoc doc;
    ASSERT_TRUE(doc.OpenProject(WriteProject(Mixed()), false));
    // Clears the path so that Save has to ask for a name.
    doc.SetProjectPath({});
    doc.SetModified();

    // Capital letters are not the instrument files' extension.
    const QString upper = Path(QStringLiteral("DATA.KRD"));
    // An upper-case .KRD name is taken as a project name: the file gets the project head and
    // becomes the project path.
    user.saveAnswers = {upper};
    ASSERT_TRUE(doc.Save());
    EXPECT_EQ(ReadFile(upper).left(5), QByteArray::fromHex("fe1b005a00"));
    EXPECT_EQ(doc.GetProjectPath(), upper);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(user.recentFiles.back(), upper);

    // Instrument files go beside the chosen name; the project path stays.
    const QString out = Path(QStringLiteral("out"));
    QDir().mkpath(out);
    // A lower-case .kcd name exports the series as instrument files into the chosen folder
    // instead.
    user.saveAnswers = {out + QStringLiteral("/anything.kcd")};
    ASSERT_TRUE(doc.SaveAs());
    EXPECT_EQ(doc.GetProjectPath(), upper);
    EXPECT_EQ(FilesBelow(out), (QStringList{QStringLiteral("Deck_1_5.kcd"), QStringLiteral("Site/Slab_5_5.kcd"),
                                            QStringLiteral("Wall_0_2.krd")}));
}

TEST_F(ProjectFiles, OpeningAMissingFileNamesIt)
{
    CDeviceDoc doc;
    const QString path = Path(QStringLiteral("nowhere.zvm"));
    EXPECT_FALSE(doc.OpenProject(path, false));
    EXPECT_EQ(user.messages, std::vector<StringId>{IdsFileMissing});
    EXPECT_EQ(user.texts.front(), QStringLiteral("File '%1' does not exist.").arg(path));

    // Without a path the dialog chooses; cancelling it opens nothing.
    EXPECT_FALSE(doc.OpenProject({}, false));
    user.openAnswers = {WriteProject(Mixed())};
    EXPECT_TRUE(doc.OpenProject({}, false));
    EXPECT_EQ(doc.GetFolders().size(), 3u);
}

TEST_F(ProjectFiles, OpeningAsksForTheFileBeforeClosingTheProject)
{
    CDeviceDoc doc;
    const QString site = WriteProject(Mixed(), QStringLiteral("site.zvm"));
    ASSERT_TRUE(doc.OpenProject(site, false));
    doc.SetModified();

    // Cancel in the dialog: no save question, the modified project stays.
    EXPECT_FALSE(doc.OpenProject({}, false));
    EXPECT_TRUE(user.messages.empty());
    EXPECT_EQ(doc.GetProjectPath(), site);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.GetFolders().size(), 3u);
    // The dialog starts in the current project's folder.
    ASSERT_EQ(user.openDialogNames.size(), 1u);
    // The dialog's name is the current project's folder plus *.zvm.
    EXPECT_EQ(user.openDialogNames.back(), Path(QStringLiteral("*.zvm")));

    // A missing file named by the recent list keeps the project too.
    EXPECT_FALSE(doc.OpenProject(Path(QStringLiteral("gone.zvm")), false));
    EXPECT_EQ(user.messages, std::vector<StringId>{IdsFileMissing});
    EXPECT_EQ(doc.GetProjectPath(), site);
    EXPECT_TRUE(doc.IsModified());

    // A file chosen: then the save question; cancelling it keeps the project.
    user.messages.clear();
    const QString other = WriteProject(Mixed(), QStringLiteral("other.zvm"));
    // IDCANCEL answers the Yes/No/Cancel save question.
    user.answer = IDCANCEL;
    user.openAnswers = {other};
    EXPECT_FALSE(doc.OpenProject({}, false));
    EXPECT_EQ(user.messages, std::vector<StringId>{IdsWouldYouLikeSave});
    // Zero messages had been shown when the dialog opened, so the file was asked for before the
    // save question.
    EXPECT_EQ(user.openDialogAfterMessages.back(), 0u);
    EXPECT_EQ(doc.GetProjectPath(), site);

    // No to saving: the changes are dropped and the other file opens.
    user.answer = IDNO;
    user.openAnswers = {other};
    EXPECT_TRUE(doc.OpenProject({}, false));
    EXPECT_EQ(doc.GetProjectPath(), other);
    EXPECT_FALSE(doc.IsModified());

    // A document without a file leaves the folder to the application.
    CDeviceDoc fresh;
    EXPECT_FALSE(fresh.OpenProject({}, false));
    // Without a project file, the dialog gets the bare pattern.
    EXPECT_EQ(user.openDialogNames.back(), QStringLiteral("*.zvm"));
}

} // namespace

/*
 * Tests how CDeviceDoc takes in instrument files and writes them back out. Device paths split into
 * a folder key, with ".DIR" dropped from each folder, and a file name whose trailing index parts
 * are trimmed to give the series name. AddFile picks the series kind from the extension, and
 * ExportDeviceFiles writes each folder's series under a target folder with distinct names. Export
 * checks every folder key and series name before it makes anything: unsafe parts, overlong names
 * or paths and links in the way all refuse the whole export with one message. Files written load
 * back as equal series, and a failing write through the SafeSave stream opener is reported.
 */
#include "data/DeviceDoc.h"
#include "data/InstrumentFiles.h"
#include "data/SafeSave.h"

#include "data/ByteArrayStream.h"
#include "tests/data/ProjectBytes.h"
#include "tests/data/ProjectTestSupport.h"
#include "tests/streams/StreamFixture.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

using namespace ProjectBytes;
using namespace ProjectTest;

namespace {

// The card prefix "\SD Card\0D020100\measurements" drops away and "Bridge.DIR" becomes the folder
// "\Bridge\"; the file keeps "Deck_1_5.kcd", and the series is named "Deck".
const QString DeckPath = QStringLiteral("\\SD Card\\0D020100\\measurements\\Bridge.DIR\\Deck_1_5.kcd");

TEST(DeviceFileNames, SplitAndTrim)
{
    struct TSplit
    {
        QString path, folder, parent, base, file;
    };
    // A file directly under the card's measurements folder lands in the root "\" with an empty
    // parent; a path ending in a backslash gives a folder and no file; a path without backslashes
    // gives only the file name.
    const std::vector<TSplit> splits = {
        {DeckPath, u"\\Bridge\\"_qs, u"Bridge"_qs, u"Deck_1_5"_qs, u"Deck_1_5.kcd"_qs},
        {u"\\Other\\A.DIR\\B.DIR\\x.krd"_qs, u"\\Other\\A\\B\\"_qs, u"B"_qs, u"x"_qs, u"x.krd"_qs},
        {u"\\SD Card\\0D020100\\measurements\\top.krd"_qs, u"\\"_qs, u""_qs, u"top"_qs, u"top.krd"_qs},
        {u"\\Site.DIR\\"_qs, u"\\Site\\"_qs, u"Site"_qs, u""_qs, u""_qs},
        {u"noext"_qs, u""_qs, u""_qs, u""_qs, u"noext"_qs},
    };
    for (const auto &s : splits) {
        SCOPED_TRACE(s.path.toStdString());
        QString folder, parent, base, file;
        SplitDevicePath(s.path, &folder, &parent, &base, &file);
        EXPECT_EQ(folder, s.folder);
        EXPECT_EQ(parent, s.parent);
        EXPECT_EQ(base, s.base);
        EXPECT_EQ(file, s.file);
    }

    // The rows are worked cases: one or two trailing "_number" parts go ("Site_5_3" gives "Site"),
    // "_-1" stays part of the name, a name without an underscore or with a backslash becomes one
    // space, and "_x" becomes empty.
    const std::vector<std::pair<QString, QString>> trims = {
        {u"Site_12"_qs, u"Site"_qs},
        {u"My_Site_3"_qs, u"My_Site"_qs},
        {u"Site_5_3"_qs, u"Site"_qs},
        {u"Site"_qs, u" "_qs},
        {u"_x"_qs, u""_qs},
        {u"Deck_-1_5"_qs, u"Deck_-1"_qs},
        {u"Deck_2_1_5"_qs, u"Deck_2"_qs},
        {u"a_b\\c"_qs, u" "_qs},
    };
    for (auto [name, trimmed] : trims) {
        TrimFileNameIndex(name);
        EXPECT_EQ(name, trimmed);
    }

    // IsCoverFileName tells the case of the extension apart, while DeviceFileKind ignores it: 1
    // for ".krd", 2 for ".kcd" and 0 for anything else.
    EXPECT_TRUE(IsCoverFileName(u"DATA.krd"_qs));
    EXPECT_FALSE(IsCoverFileName(u"DATA.KRD"_qs));
    EXPECT_TRUE(IsCorrosionFileName(u"x.kcd"_qs));
    EXPECT_EQ(DeviceFileKind(u"DATA.KRD"_qs), 1);
    EXPECT_EQ(DeviceFileKind(u"a.Kcd"_qs), 2);
    EXPECT_EQ(DeviceFileKind(u"a.txt"_qs), 0);
    // A bare file name has no folder part, so its target folder is ".".
    EXPECT_EQ(DeviceFileExport::TargetFolderOf(u"/home/u/out/x.kcd"_qs), u"/home/u/out"_qs);
    EXPECT_EQ(DeviceFileExport::TargetFolderOf(u"x.kcd"_qs), u"."_qs);
}

class InstrumentFiles : public StreamLayerTest
{
protected:
    void SetUp() override
    {
        StreamLayerTest::SetUp();
        root = KvTest::NewTempFolder(QStringLiteral("files"));
        target = root + QStringLiteral("/out");
        QDir().mkpath(target);
    }
    // Wraps the block in a byte-array stream and adds it with a fixed source text; on this path
    // AddFile takes the stream and leaves the pointer null, and the check fails the test
    // otherwise.
    static bool Add(CDeviceDoc &doc, const QString &devicePath, const QByteArray &block)
    {
        std::unique_ptr<StreamIO::CIoStream> stream = std::make_unique<CByteArrayStream>(block);
        const bool added = doc.AddFile(stream, devicePath, QStringLiteral("from the instrument"), false);
        EXPECT_EQ(stream, nullptr);
        return added;
    }

    QString root;
    QString target;
    CScriptedUser user;
    // Keeps the SafeSave stream opener slot under a scoped guard for each test, as
    // WriteFailureIsReported sets its own opener.
    const HookSlot<SafeSave::TStreamOpener>::Scoped m_keptOpener = SafeSave::StreamOpenerSlot().Keep();
};

TEST_F(InstrumentFiles, AddedFileComesBackUnderItsFolderAndName)
{
    const QByteArray block = ToQt(CorrosionBlock(3, 25, 5, 1));
    CDeviceDoc doc;
    ASSERT_TRUE(Add(doc, DeckPath, block));
    EXPECT_TRUE(doc.IsModified());
    // Two folders: the root, made first and current, and "\Bridge\", which holds the one series.
    ASSERT_EQ(doc.GetFolders().size(), 2u);
    EXPECT_EQ(doc.LookupFolder(u"\\"_qs)->GetSeriesCount(), 0);
    EXPECT_EQ(doc.GetCurrentFolder(), doc.LookupFolder(u"\\"_qs)); // the first one made
    CDeviceData *bridge = doc.LookupFolder(u"\\Bridge\\"_qs);
    ASSERT_EQ(bridge->GetSeriesCount(), 1);
    TMeasSeries &deck = *bridge->GetSeries(0);
    EXPECT_EQ(deck.name, u"Deck"_qs);
    // Kind 2 comes from the ".kcd" extension; mode 5 and reading type 1 come from
    // CorrosionBlock(3, 25, 5, 1).
    EXPECT_EQ(deck.kind, 2);
    EXPECT_EQ(deck.sourceText, u"from the instrument"_qs);
    EXPECT_EQ(deck.GetMeasurementMode(), 5);
    EXPECT_EQ(deck.GetPredominantReadingType(), 1);

    ASSERT_TRUE(doc.ExportDeviceFiles(target));
    // The export turns the key "\Bridge\" into the folder "Bridge" and writes the full file name
    // "Deck_1_5.kcd", though the series is named "Deck".
    EXPECT_EQ(FilesBelow(target), QStringList{u"Bridge/Deck_1_5.kcd"_qs});
    EXPECT_TRUE(user.messages.empty());

    // The file written is the block the instrument would have: adding it
    // again gives the same series.
    CDeviceDoc again;
    ASSERT_TRUE(Add(again, u"\\Bridge\\Deck_1_5.kcd"_qs, ReadFile(target + u"/Bridge/Deck_1_5.kcd"_qs)));
    TMeasSeries &back = *again.LookupFolder(u"\\Bridge\\"_qs)->GetSeries(0);
    EXPECT_EQ(FactsOf(back), FactsOf(deck));
}

TEST_F(InstrumentFiles, KindFollowsTheExtensionInAnyCase)
{
    CDeviceDoc doc;
    ASSERT_TRUE(Add(doc, u"\\Wall\\Scan_0_2.KRD"_qs, ToQt(CoverBlock())));
    EXPECT_EQ(doc.LookupFolder(u"\\Wall\\"_qs)->GetSeries(0)->kind, 1);

    // Neither kind: nothing read, nothing made.
    std::unique_ptr<StreamIO::CIoStream> stream = std::make_unique<CByteArrayStream>(ToQt(CoverBlock()));
    // A ".txt" path is neither kind: AddFile returns false, the caller keeps the stream and no
    // folder is made.
    EXPECT_FALSE(doc.AddFile(stream, u"\\Notes\\readme.txt"_qs, {}, false));
    EXPECT_NE(stream, nullptr);
    EXPECT_EQ(doc.LookupFolder(u"\\Notes\\"_qs), nullptr);

    // A block that does not load adds no series.
    CDeviceDoc other;
    // Ten zero bytes do not load, so AddFile fails; the folder "\Wall\" is still made, with no
    // series, and Add still sees the stream taken.
    EXPECT_FALSE(Add(other, u"\\Wall\\Broken_0_2.krd"_qs, QByteArray(10, 0)));
    EXPECT_EQ(other.LookupFolder(u"\\Wall\\"_qs)->GetSeriesCount(), 0);
}

TEST_F(InstrumentFiles, FoldersAloneAreMadeWithoutTouchingTheModifiedFlag)
{
    CDeviceDoc doc;
    std::unique_ptr<StreamIO::CIoStream> none;
    // Without a stream a folder path only makes folders, and the same path a second time returns
    // false; a file path without a stream makes its folder chain too.
    EXPECT_TRUE(doc.AddFile(none, u"\\a\\b\\"_qs, {}, false));
    EXPECT_FALSE(doc.AddFile(none, u"\\a\\b\\"_qs, {}, false));
    EXPECT_TRUE(doc.AddFile(none, u"\\a\\c\\x.krd"_qs, {}, false));
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetFolders().size(), 4u); // the root, a, a/b and a/c

    // A folder path with a stream makes the chain and leaves the stream.
    std::unique_ptr<StreamIO::CIoStream> stream = std::make_unique<CByteArrayStream>(ToQt(CoverBlock()));
    // With a stream, a folder path returns false and leaves the stream, but it still makes the
    // folder, with "d.DIR" becoming "\d\".
    EXPECT_FALSE(doc.AddFile(stream, u"\\d.DIR\\"_qs, {}, false));
    EXPECT_NE(stream, nullptr);
    EXPECT_NE(doc.LookupFolder(u"\\d\\"_qs), nullptr);
}

// Adding a file twice gave two series that the old export wrote to one
// file name, the second over the first.
TEST_F(InstrumentFiles, EqualNamesAreExportedUnderDistinctNames)
{
    const QByteArray block = ToQt(CorrosionBlock(2, 20, 5, 1));
    CDeviceDoc doc;
    ASSERT_TRUE(Add(doc, DeckPath, block));
    // Two adds of the same path give two series named "Deck", and the third is trimmed to
    // "Deck_2", so a name clash is possible on both sides.
    ASSERT_TRUE(Add(doc, DeckPath, block));
    ASSERT_TRUE(Add(doc, u"\\Bridge\\Deck_2_1_5.kcd"_qs, block)); // named "Deck_2" already
    ASSERT_TRUE(doc.ExportDeviceFiles(target));
    const QStringList files = FilesBelow(target);
    // The three files must differ; reading them back below gives the names Deck, Deck_2 and
    // Deck_2_2 in that order.
    EXPECT_EQ(files,
              (QStringList{u"Bridge/Deck_1_5.kcd"_qs, u"Bridge/Deck_2_1_5.kcd"_qs, u"Bridge/Deck_2_2_1_5.kcd"_qs}));

    CDeviceDoc again;
    for (const QString &file : files) {
        // file.mid(7) drops "Bridge/" (7 characters), so each file is added again under the
        // "\Bridge\" device folder.
        ASSERT_TRUE(Add(again, u"\\Bridge\\"_qs + file.mid(7), ReadFile(target + u'/' + file)));
    }
    const CDeviceData *bridge = again.LookupFolder(u"\\Bridge\\"_qs);
    EXPECT_EQ((QStringList{bridge->GetFileName(0), bridge->GetFileName(1), bridge->GetFileName(2)}),
              (QStringList{u"Deck"_qs, u"Deck_2"_qs, u"Deck_2_2"_qs}));
}

// Folder keys and series names come from instruments and project files.
TEST_F(InstrumentFiles, UnsafePathRefusesTheWholeExport)
{
    struct TCase
    {
        QString key;
        QString name;
    };
    // Keys with "..", ".", an empty part, a slash hidden inside a part or a control character, and
    // series names with path parts, a tab or 300 characters.
    const std::vector<TCase> cases = {
        {u"\\..\\evil\\"_qs, u"Deck"_qs}, {u"\\.\\x\\"_qs, u"Deck"_qs},       {u"\\a\\\\b\\"_qs, u"Deck"_qs},
        {u"\\a/..\\..\\"_qs, u"Deck"_qs}, {u"\\a\x01\\"_qs, u"Deck"_qs},      {u"\\ok\\"_qs, u"../../x"_qs},
        {u"\\ok\\"_qs, u"tab\there"_qs},  {u"\\ok\\"_qs, QString(300, u'n')},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " " + c.name.toStdString());
        user.messages.clear();
        CDeviceDoc doc;
        // A safe folder first in key order, to show that nothing is written
        // before the check.
        ASSERT_TRUE(Add(doc, u"\\-first\\Safe_1_5.kcd"_qs, ToQt(CorrosionBlock())));
        ASSERT_TRUE(Add(doc, u"\\ok\\Deck_1_5.kcd"_qs, ToQt(CorrosionBlock())));
        // MoveFolder gives the series' folder the unsafe key, except in the cases whose key is
        // "\ok\" already.
        ASSERT_TRUE(c.key == u"\\ok\\"_qs || doc.MoveFolder(u"\\ok\\"_qs, c.key));
        ASSERT_NE(doc.LookupFolder(c.key), nullptr);
        doc.LookupFolder(c.key)->SetName(0, c.name);

        EXPECT_FALSE(doc.ExportDeviceFiles(target));
        EXPECT_EQ(user.messages, std::vector<StringId>{IdsExportRefused});
        // FilesBelow lists files, so this shows that no file at all was made under the root, the
        // target included.
        EXPECT_EQ(FilesBelow(root), QStringList{});
    }

    // Through "Save as" the refusal is the result.
    CDeviceDoc doc;
    ASSERT_TRUE(Add(doc, u"\\..\\evil\\Deck_1_5.kcd"_qs, ToQt(CorrosionBlock())));
    user.saveAnswers = {target + u"/x.kcd"_qs};
    // "Save as" with a ".kcd" answer exports the instrument files, so the refusal makes SaveAs
    // return false.
    EXPECT_FALSE(doc.SaveAs());
    EXPECT_EQ(FilesBelow(root), QStringList{});
}

// Each refusal comes before the first folder or file is made, and names
// the folder or series it is about.
TEST_F(InstrumentFiles, RefusedExportsMakeNothingAndNameTheCulprit)
{
    // One part of 256 bytes is too long by itself, while the deep key's parts are 240 bytes each.
    const QString longPart(256, u'f');
    QString deepKey = u"\\"_qs;
    // The deep key is "\" plus 17 parts of 241 characters with their backslash: 4098 characters,
    // over 4096 even before the target path is added.
    for (int i = 0; i < 17; ++i) {
        deepKey += QString(240, QChar(u'a' + i)) + u'\\';
    }
    ASSERT_GT(QFile::encodeName(target + deepKey).size(), 4096);

    struct TCase
    {
        const char *what;
        QString key;        // where the series is moved; empty: it stays in ok
        QString devicePath; // added instead of the usual series when set
        std::function<void(const QString &outside)> prepare;
        QString culprit;
        QString reason;
    };
    const QString ok = u"\\ok\\"_qs;
    const std::vector<TCase> cases = {
        {"folder name of 256 bytes",
         u'\\' + longPart + u'\\',
         {},
         nullptr,
         u'\\' + longPart + u'\\',
         u"the name is too long"_qs},
        {"path of more than 4096 bytes", deepKey, {}, nullptr, deepKey, u"the path is too long"_qs},
        {"link to an outside folder",
         {},
         {},
         [&](const QString &outside) { ASSERT_TRUE(QFile::link(outside, target + u"/ok"_qs)); },
         ok,
         u"a link is in the way"_qs},
        {"link to an outside file",
         {},
         {},
         [&](const QString &outside) {
             ASSERT_TRUE(QDir().mkpath(target + u"/ok"_qs));
             ASSERT_TRUE(QFile::link(outside + u"/victim"_qs, target + u"/ok/Deck_1_5.kcd"_qs));
         },
         u"\\ok\\Deck"_qs,
         u"a link is in the way"_qs},
        {"card folder ...DIR",
         {},
         u"\\SD Card\\0D020100\\measurements\\...DIR\\Deck_1_5.kcd"_qs,
         nullptr,
         u"\\..\\"_qs,
         u"this name is not allowed"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty root: a fresh target, and an outside folder whose
        // "victim" file holds "keep".
        QDir(root).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(target));
        const QString outside = root + u"/outside"_qs;
        ASSERT_TRUE(QDir().mkpath(outside));
        WriteFile(outside + u"/victim"_qs, "keep");
        if (c.prepare) {
            c.prepare(outside);
        }
        // Taken after prepare, so the links made there are part of what must stay unchanged.
        const QStringList before = FilesBelow(root);
        user.messages.clear();
        user.texts.clear();

        CDeviceDoc doc;
        // A safe folder first in key order: nothing may be written before
        // the refusal.
        ASSERT_TRUE(Add(doc, u"\\-first\\Safe_1_5.kcd"_qs, ToQt(CorrosionBlock())));
        if (c.devicePath.isEmpty()) {
            ASSERT_TRUE(Add(doc, u"\\ok\\Deck_1_5.kcd"_qs, ToQt(CorrosionBlock())));
            ASSERT_TRUE(c.key.isEmpty() || doc.MoveFolder(ok, c.key));
        } else {
            // "...DIR" loses ".DIR" and leaves "..", so the folder key becomes "\..\".
            ASSERT_TRUE(Add(doc, c.devicePath, ToQt(CorrosionBlock())));
        }

        EXPECT_FALSE(doc.ExportDeviceFiles(target));
        EXPECT_EQ(FilesBelow(root), before);
        // The victim still reading "keep" shows that nothing was written through a link.
        EXPECT_EQ(ReadFile(outside + u"/victim"_qs), "keep");
        ASSERT_EQ(user.messages, std::vector<StringId>{IdsExportRefused});
        // The message text names the culprit, a folder key or a series as "key" plus name, and
        // then the reason.
        EXPECT_EQ(user.texts[0], u"The instrument files were not saved. "_qs + c.culprit + u": "_qs + c.reason + u'.');
    }
}

TEST_F(InstrumentFiles, WriteFailureIsReported)
{
    CDeviceDoc doc;
    ASSERT_TRUE(Add(doc, DeckPath, ToQt(CorrosionBlock())));
    // Every temporary file the save opens is given a stream built to fail.
    SafeSave::SetStreamOpener([](const QString &temp) {
        return std::make_unique<CFailingFileStream>(
            temp, StreamIO::OpenRead | StreamIO::OpenWrite | StreamIO::CreateNew, 100);
    });
    EXPECT_FALSE(doc.ExportDeviceFiles(target));
    EXPECT_EQ(user.messages, std::vector<StringId>{IdsFailedSaveProjectFile});
    // The failed write leaves no file under the target.
    EXPECT_EQ(FilesBelow(target), QStringList{});
}

} // namespace

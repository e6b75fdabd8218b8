/*
 * Tests copying series to the clipboard and pasting them back between documents. A copy stores a
 * little-endian 32-bit length word and then a one-folder project stream in the scripted user's
 * clipboard, under the clipboard format's MIME type. Paste checks the length word against the data
 * and appends the copied series to the shown folder, re-sorting them with that folder's own sort
 * mode. With no folder shown, paste adds the copied folder whole. Damaged streams leave the
 * document unchanged and unmodified, and report one message.
 */
#include "data/ClipboardFormat.h"
#include "data/DeviceDoc.h"
#include "data/ProjectFile.h"

#include "tests/data/ProjectBytes.h"
#include "tests/data/ProjectTestSupport.h"
#include "tests/streams/StreamFixture.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace ProjectBytes;
using namespace ProjectTest;

namespace {

class Clipboard : public StreamLayerTest
{
protected:
    void SetUp() override
    {
        StreamLayerTest::SetUp();
        // Each test writes its project files into its own fresh temp folder.
        folder = KvTest::NewTempFolder(QStringLiteral("clip"));
    }

    // A document showing folder `key` with series of these names.
    void Open(CDeviceDoc &doc, const std::u16string &key, const std::vector<std::u16string> &names,
              std::uint8_t sortMode = 0)
    {
        std::vector<TSeriesRecordBytes> series;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Even indexes get a cover block and odd indexes get a corrosion block, so in A..E the
            // series B and D are the corrosion ones.
            series.push_back(i % 2 == 0 ? Record(names[i], CoverBlock()) : Record(names[i], CorrosionBlock(), 2));
        }
        const TProjectBytes p = OneFolder(key, std::move(series), sortMode);
        // The running counter gives each opened project its own file (p1.zvm, p2.zvm, ...), so
        // several documents in one test never share a file.
        const QString path = folder + QStringLiteral("/p%1.zvm").arg(++m_files);
        WriteFile(path, ToQt(p.Build()));
        ASSERT_TRUE(doc.OpenProject(path, false));
        const QString k = QString::fromStdU16String(key);
        doc.SetCurrentFolder(doc.LookupFolder(k), k, true);
        // Clearing the flag here means later IsModified checks see only what a copy or paste did.
        doc.ClearModified();
    }

    static QStringList Names(const CDeviceDoc &doc)
    {
        QStringList names;
        for (int i = 0; i < doc.GetSeriesCount(); ++i) {
            names << doc.GetSeriesName(i);
        }
        return names;
    }

    // Returns a reference, so tests can read, overwrite or clear the clipboard entry directly.
    QByteArray &Entry() { return user.clipboard[ClipboardFormat::MimeType]; }

    QString folder;
    CScriptedUser user;

private:
    int m_files = 0;
};

TEST_F(Clipboard, CopyingTwoOfFiveGivesALengthAndAOneFolderStreamOfThoseTwo)
{
    CDeviceDoc doc;
    Open(doc, u"\\F\\", {u"A", u"B", u"C", u"D", u"E"}, 0);
    // The selection holds one flag per series in folder order, so {0,1,0,1,0} picks B and D.
    ASSERT_TRUE(doc.CopyToClipboard({0, 1, 0, 1, 0}));
    EXPECT_TRUE(doc.IsSeriesCopyPending());
    EXPECT_FALSE(doc.IsModified());

    const QByteArray entry = Entry();
    ASSERT_GT(entry.size(), 4);
    // The word counts the bytes after itself, which is the entry size minus 4.
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(entry.constData()), std::uint32_t(entry.size() - 4));
    BlockBytes::CByteWriter head;
    // The expected prefix: the stream header, then one folder `\F\` holding 2 series, a zero byte,
    // and the name of the first copied series. Only this prefix is compared because the record
    // bodies follow it.
    head.Str(Magic).U16(5).Str(ProjectFile::WriterText().toStdU16String()).U32(1).Str(u"\\F\\").U32(2).U8(0);
    head.Str(u"B");
    EXPECT_EQ(entry.mid(4, static_cast<qsizetype>(head.bytes.size())), ToQt(head.bytes));

    // The stream is a project file of one folder as it stands.
    const QString path = folder + QStringLiteral("/copied.zvm");
    // The file is written without the 4-byte length word.
    WriteFile(path, entry.mid(4));
    CDeviceDoc other;
    ASSERT_TRUE(other.OpenProject(path, false));
    ASSERT_EQ(other.GetFolders().size(), 1u);
    other.SetCurrentFolder(other.LookupFolder(QStringLiteral("\\F\\")), QStringLiteral("\\F\\"), true);
    EXPECT_EQ(Names(other), (QStringList{QStringLiteral("B"), QStringLiteral("D")}));
    // D came from index 3, so its corrosion record survives the round trip.
    EXPECT_TRUE(other.GetSeries(1)->IsCorrosion());

    // Nothing selected, or no folder shown: nothing copied.
    Entry().clear();
    // An all-zero selection, an empty selection and a document with no folder shown all refuse to
    // copy and leave the cleared entry empty.
    EXPECT_FALSE(doc.CopyToClipboard({0, 0, 0, 0, 0}));
    EXPECT_FALSE(doc.CopyToClipboard({}));
    EXPECT_FALSE(CDeviceDoc().CopyToClipboard({1}));
    EXPECT_TRUE(Entry().isEmpty());
}

TEST_F(Clipboard, PastingAppendsAndSortsWithTheFoldersOwnMode)
{
    CDeviceDoc source;
    Open(source, u"\\F\\", {u"A", u"B", u"C", u"D", u"E"});
    ASSERT_TRUE(source.CopyToClipboard({0, 1, 0, 1, 0}));

    CDeviceDoc unsorted;
    Open(unsorted, u"\\G\\", {u"Z", u"A"}, 0);
    ASSERT_TRUE(unsorted.CanPaste());
    ASSERT_TRUE(unsorted.Paste());
    // Sort mode 0 keeps the existing order and appends B and D in the order they were copied.
    EXPECT_EQ(Names(unsorted), (QStringList{u"Z"_qs, u"A"_qs, u"B"_qs, u"D"_qs}));
    EXPECT_EQ(unsorted.GetSortMode(), 0);
    EXPECT_TRUE(unsorted.IsModified());
    EXPECT_EQ(unsorted.GetFolders().size(), 1u);

    CDeviceDoc byName;
    Open(byName, u"\\G\\", {u"C", u"Z"}, 3);
    ASSERT_TRUE(byName.Paste());
    // Mode 3 orders the merged list by name.
    EXPECT_EQ(Names(byName), (QStringList{u"B"_qs, u"C"_qs, u"D"_qs, u"Z"_qs}));
    EXPECT_EQ(byName.GetSortMode(), 3);

    // Without a folder shown, the copied folder arrives as it was.
    CDeviceDoc empty;
    ASSERT_TRUE(empty.Paste());
    ASSERT_NE(empty.LookupFolder(QStringLiteral("\\F\\")), nullptr);
    EXPECT_EQ(empty.LookupFolder(QStringLiteral("\\F\\"))->GetSeriesCount(), 2);
    // None of the pastes above produced a user message.
    EXPECT_TRUE(user.messages.empty());
}

TEST_F(Clipboard, LengthWordIsCheckedAgainstTheData)
{
    CDeviceDoc source;
    Open(source, u"\\F\\", {u"A", u"B"});
    ASSERT_TRUE(source.CopyToClipboard({1, 1}));
    // The bare stream is reused below with hand-made length words.
    const QByteArray stream = Entry().mid(4);

    // Prepends n as a little-endian 32-bit word to the data.
    const auto withLength = [&](std::uint32_t n, const QByteArray &data) {
        QByteArray entry(4, '\0');
        qToLittleEndian(n, entry.data());
        return entry + data;
    };
    struct TCase
    {
        const char *what;
        QByteArray entry;
        bool pastes;
    };
    // A length larger than the data, or one near 4 GiB, is refused, and so is an entry shorter
    // than the word itself. Bytes past the stated length are ignored, so that case still pastes.
    const std::vector<TCase> cases = {
        {"one byte short", withLength(std::uint32_t(stream.size() + 1), stream), false},
        {"length near 4 GiB", withLength(0xFFFFFFFF, stream), false},
        {"no length word", QByteArray(3, '\0'), false},
        {"bytes after the stream", withLength(std::uint32_t(stream.size()), stream + QByteArray(12, '\x7f')), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        user.messages.clear();
        CDeviceDoc doc;
        Open(doc, u"\\G\\", {u"Z"});
        Entry() = c.entry;
        // Offered is enough for the command; the bytes are checked when the
        // user pastes.
        EXPECT_TRUE(doc.CanPaste());
        EXPECT_EQ(doc.Paste(), c.pastes);
        // Z plus the two pasted series gives 3.
        EXPECT_EQ(doc.GetSeriesCount(), c.pastes ? 3 : 1);
        EXPECT_EQ(doc.IsModified(), c.pastes);
        EXPECT_EQ(user.messages, c.pastes ? std::vector<StringId>{} : std::vector<StringId>{IdsNotAProject});
    }

    // An empty length word pastes nothing; an empty clipboard offers and
    // pastes nothing.
    CDeviceDoc doc;
    // A zero length word is still offered but pastes nothing. Once the clipboard is cleared,
    // nothing is offered and Paste returns true without adding a folder.
    Entry() = withLength(0, {});
    EXPECT_TRUE(doc.CanPaste());
    EXPECT_FALSE(doc.Paste());
    EXPECT_FALSE(doc.HasFolders());
    user.clipboard.clear();
    EXPECT_FALSE(doc.CanPaste());
    EXPECT_TRUE(doc.Paste());
    EXPECT_FALSE(doc.HasFolders());
}

// The old paste appended the series before a later record failed.
TEST_F(Clipboard, DamagedStreamPastesNothing)
{
    BlockBytes::TCoverBlockBytes bad;
    bad.lines = {BlockBytes::TCoverBlockBytes::Line(0, 10)};
    bad.lines[0].readings[4].position = 3; // two readings at one position
    // The first record is valid and the second is refused when it is read.
    const QByteArray damaged =
        ToQt(OneFolder(u"\\F\\", {Record(u"Good", CoverBlock()), Record(u"Bad", bad.Build())}).Build());

    struct TCase
    {
        const char *what;
        QByteArray stream;
        StringId message;
    };
    // Faults found after an accepted header report IdsFailedOpenProjectFile, while a cut header or
    // foreign bytes report IdsNotAProject.
    const std::vector<TCase> cases = {
        {"refused second record", damaged, IdsFailedOpenProjectFile},
        {"cut inside the first record", damaged.left(200), IdsFailedOpenProjectFile},
        {"cut in the header", damaged.left(20), IdsNotAProject},
        {"not a project stream", QByteArray(64, 'x'), IdsNotAProject},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        user.messages.clear();
        CDeviceDoc doc;
        Open(doc, u"\\G\\", {u"Z"});
        // Wrap gives the entry its clipboard framing, so only the stream itself is at fault.
        Entry() = ClipboardFormat::Wrap(c.stream);
        EXPECT_FALSE(doc.Paste());
        // The good first record must not be appended on its own.
        EXPECT_EQ(Names(doc), QStringList{u"Z"_qs});
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(user.messages, std::vector<StringId>{c.message});
    }
}

} // namespace

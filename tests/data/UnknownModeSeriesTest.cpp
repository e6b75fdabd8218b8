/*
 * Checks that a block whose measurement mode is 6 keeps all 200 readings and that mode through
 * every path that writes it out again: saving a project, reopening it, exporting device files, and
 * copying to the clipboard. Inspect reads each written byte array directly, counting reading
 * markers and taking the 32-bit little-endian word just before the first line marker, so the
 * checks do not rest on the reading code under test. The fixture gives each test a new temporary
 * folder and a scripted user whose clipboard the copy fills.
 */
#include "data/ClipboardFormat.h"
#include "data/DeviceDoc.h"

#include "data/ByteArrayStream.h"
#include "tests/data/BlockBytes.h"
#include "tests/data/ProjectBytes.h"
#include "tests/data/ProjectTestSupport.h"
#include "tests/streams/StreamFixture.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace ProjectBytes;
using namespace ProjectTest;

namespace {

// Encodes a marker as the four little-endian bytes it has inside a block, so QByteArray::count and
// indexOf can search for it.
QByteArray Le32(std::uint32_t value)
{
    QByteArray bytes(4, 0);
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// What a written block holds, read from its bytes alone: the readings by
// their markers and the measurement mode, the word just before the first
// line marker.
struct TWrittenBlock
{
    int readings = 0;
    std::int64_t mode = -1;
};

TWrittenBlock Inspect(const QByteArray &bytes)
{
    TWrittenBlock block;
    // Counts every occurrence of the marker's four bytes anywhere in the data, so the count is
    // read from the bytes and not from any parsed structure.
    block.readings = static_cast<int>(bytes.count(Le32(BlockBytes::ReadingMarker)));
    const qsizetype line = bytes.indexOf(Le32(BlockBytes::LineMarker));
    // Mode stays -1 when there is no line marker, or when it sits within the first four bytes, so
    // nothing is read before the buffer. A block without a line section then fails the mode
    // checks. Example: a line marker at offset 10 gives the word in bytes 6 to 9.
    if (line >= 4) {
        block.mode = qFromLittleEndian<std::uint32_t>(bytes.constData() + line - 4);
    }
    return block;
}

class UnknownModeSeries : public StreamLayerTest
{
protected:
    void SetUp() override
    {
        StreamLayerTest::SetUp();
        // A fresh folder per test keeps files from earlier runs out of the single-file count after
        // export.
        folder = KvTest::NewTempFolder(QStringLiteral("mode6"));
    }

    QString folder;
    CScriptedUser user;
};

// Mode 6 is not one the store takes over from a block; its series used to
// be written with mode 0, which has no line section.
TEST_F(UnknownModeSeries, KeepsEveryReadingThroughProjectExportAndClipboard)
{
    const QByteArray block = ToQt(CoverBlock(1, 200, 6));
    // The source block must already hold 200 readings, so each later count of 200 shows that
    // nothing was dropped on the way.
    ASSERT_EQ(Inspect(block).readings, 200);

    CDeviceDoc doc;
    std::unique_ptr<StreamIO::CIoStream> stream = std::make_unique<CByteArrayStream>(block);
    ASSERT_TRUE(doc.AddFile(stream, u"\\Wall\\Scan_0_6.krd"_qs, {}, false));

    const QString project = folder + u"/p.zvm"_qs;
    ASSERT_TRUE(doc.SaveToFile(project));
    EXPECT_EQ(Inspect(ReadFile(project)).readings, 200);
    EXPECT_EQ(Inspect(ReadFile(project)).mode, 6);

    CDeviceDoc reopened;
    ASSERT_TRUE(reopened.OpenProject(project, false));
    // The folder part of the added file's path is the folder looked up here after reopening.
    CDeviceData *wall = reopened.LookupFolder(u"\\Wall\\"_qs);
    ASSERT_NE(wall, nullptr);
    ASSERT_EQ(wall->GetSeriesCount(), 1);
    // Checked for null first, so a series reopened without a line section fails as an assertion
    // instead of crashing on size().
    ASSERT_NE(wall->GetSeries(0)->Cover()->LineReadings(0), nullptr);
    EXPECT_EQ(wall->GetSeries(0)->Cover()->LineReadings(0)->size(), 200u);

    const QString target = folder + u"/out"_qs;
    ASSERT_TRUE(QDir().mkpath(target));
    ASSERT_TRUE(reopened.ExportDeviceFiles(target));
    const QStringList files = FilesBelow(target);
    // One added series must give exactly one exported file, and that file is the one inspected.
    ASSERT_EQ(files.size(), 1);
    const TWrittenBlock exported = Inspect(ReadFile(target + u'/' + files[0]));
    EXPECT_EQ(exported.readings, 200);
    EXPECT_EQ(exported.mode, 6);

    // The copy works on the current folder, so the folder is made current before CopyToClipboard.
    reopened.SetCurrentFolder(wall, u"\\Wall\\"_qs, true);
    ASSERT_TRUE(reopened.CopyToClipboard({1}));
    const TWrittenBlock copied = Inspect(user.clipboard[ClipboardFormat::MimeType]);
    EXPECT_EQ(copied.readings, 200);
    EXPECT_EQ(copied.mode, 6);
}

} // namespace

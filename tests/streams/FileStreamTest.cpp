/*
 * Exercises CFileStream on files in a temporary folder made fresh for each test. The tests cover
 * short reads and end of file, seeking and truncating, opening a stream that is already open, open
 * flags, sharing between two streams, and the serial-port calls a file does not support. Failures
 * that throw are checked through the code CodeOf reports; failures that do not throw are checked
 * through GetLastError.
 */
#include "streams/FileStream.h"

#include "platform/FileException.h"
#include "tests/streams/StreamFixture.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

#include <functional>

using namespace StreamIO;

namespace {

constexpr std::uint32_t ReadWrite = OpenRead | OpenWrite;

} // namespace

class FileStreamTest : public StreamLayerTest
{
protected:
    QString Path(const char *name = "file.bin") const { return m_folder + QLatin1Char('/') + QLatin1String(name); }
    QString m_folder = KvTest::NewTempFolder();
};

TEST_F(FileStreamTest, ReadsToTheEndAndThenRecordsEofWithoutThrowing)
{
    CFileStream file(Path(), ReadWrite | CreateNew);
    EXPECT_EQ(file.Write("0123456789", 10), 10u);
    EXPECT_EQ(file.GetLength(), 10u);
    // Four bytes before the end of ten is position 6, so the read of 8 below gets only 4 bytes and
    // no error.
    EXPECT_EQ(file.Seek(-4, SeekEnd), 6u);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 8), 4u);
    EXPECT_EQ(file.GetLastError(), 0u);
    // At the end the read returns 0 and records code 38 instead of throwing; a zero-length read
    // then clears the error.
    EXPECT_EQ(file.Read(buffer, 8), 0u);
    EXPECT_EQ(file.GetLastError(), 38u);
    EXPECT_TRUE(file.IsTimeout());
    EXPECT_TRUE(file.HasError());
    EXPECT_EQ(file.Read(buffer, 0), 0u);
    EXPECT_EQ(file.GetLastError(), 0u);

    EXPECT_EQ(file.Seek(2, SeekBegin), 2u);
    EXPECT_EQ(file.Seek(1, SeekCurrent), 3u);
    // Truncate cuts at the current position, which is 2 + 1 = 3.
    file.Truncate();
    EXPECT_EQ(file.GetLength(), 3u);
    // 3 - 4 lands before the start, giving 131; origins 0 and 4 are refused with 25.
    EXPECT_EQ(CodeOf([&] { file.Seek(-4, SeekCurrent); }), 131u);
    EXPECT_EQ(CodeOf([&] { file.Seek(0, 0); }), 25u);
    EXPECT_EQ(CodeOf([&] { file.Seek(0, 4); }), 25u);
    EXPECT_EQ(file.GetPosition(), 3u) << "a refused seek does not move";
    // Beyond what a 32-bit position can name.
    file.SeekTo(0xFFFFFFF0u);
    // 0xFFFFFFF0 + 18 passes 2^32, so the write is refused with 223 and the length stays 3.
    EXPECT_EQ(CodeOf([&] { file.Write("0123456789abcdefgh", 18); }), 223u);
    EXPECT_EQ(file.GetLength(), 3u);
}

TEST_F(FileStreamTest, OpenOnAnOpenStreamFailsWith50AndKeepsTheFile)
{
    CFileStream file(Path(), ReadWrite | CreateAlways);
    // The failed second Open leaves the first file in use and never creates other.bin.
    EXPECT_FALSE(file.Open(Path("other.bin"), ReadWrite | CreateAlways));
    EXPECT_EQ(file.GetLastError(), 50u);
    EXPECT_EQ(file.GetName(), Path());
    EXPECT_EQ(file.Write("x", 1), 1u);
    EXPECT_FALSE(QFile::exists(Path("other.bin")));

    file.Close();
    EXPECT_FALSE(file.IsOpen());
    // After Close a write throws 6, and Reopen applies the stored CreateAlways, which empties the
    // file again.
    EXPECT_EQ(CodeOf([&] { file.Write("x", 1); }), 6u);
    ASSERT_TRUE(file.Reopen());
    EXPECT_EQ(file.GetLength(), 0u) << "reopened with the stored flags, which truncate";
}

TEST_F(FileStreamTest, OpenFlagsGovernAccessAndDisposition)
{
    // OpenRead alone on a missing file gives 2, while the OpenAlways below creates the file.
    EXPECT_EQ(CodeOf([&] { CFileStream f(Path(), OpenRead); }), 2u);
    {
        CFileStream created(Path(), OpenWrite | OpenAlways);
        created.Write("abc", 3);
    }
    EXPECT_EQ(CodeOf([&] { CFileStream f(Path(), OpenWrite | CreateNew); }), 80u);
    {
        CFileStream reader(Path(), OpenRead);
        // Writes and truncates on a read-only stream both throw 29 and leave it as the last error.
        EXPECT_EQ(CodeOf([&] { reader.Write("x", 1); }), 29u);
        EXPECT_EQ(CodeOf([&] { reader.Truncate(); }), 29u);
        EXPECT_EQ(reader.GetLastError(), 29u);
    }
    {
        CFileStream writer(Path(), OpenWrite);
        char c;
        EXPECT_EQ(CodeOf([&] { writer.Read(&c, 1); }), 30u);
        EXPECT_EQ(writer.GetLength(), 3u);
    }
    CFileStream emptied(Path(), OpenWrite | CreateAlways);
    EXPECT_EQ(emptied.GetLength(), 0u);
    EXPECT_EQ(CodeOf([&] { CFileStream f(m_folder, OpenRead); }), 5u) << "a folder is no file";
}

TEST_F(FileStreamTest, ShareModesHoldBetweenStreamsOfTheProgram)
{
    struct Case
    {
        // Holds the result code for the second stream while the first is still open. Every case
        // follows one rule: the second must share each access the first holds, and the first must
        // share each access the second asks for.
        std::uint32_t first, second, code;
    } cases[] = {
        {OpenRead | ShareRead, OpenRead | ShareRead, 0},
        {OpenRead, OpenRead | ShareRead, 32},                          // the first shares nothing
        {OpenRead | ShareRead, OpenWrite | ShareRead, 32},             // the first shares reading only
        {OpenRead | ShareRead | ShareWrite, OpenWrite | ShareRead, 0}, // denies writing, which the first does not do
        {OpenWrite | ShareRead, OpenRead | ShareRead, 32},             // a reader must share the writer's writing
        {OpenWrite | ShareRead, OpenRead | ShareRead | ShareWrite, 0},
        {ReadWrite | ShareRead | ShareWrite, ReadWrite | ShareRead | ShareWrite, 0},
        {OpenWrite | ShareRead, OpenWrite | CreateAlways | ShareRead | ShareWrite, 32},
    };
    for (const Case &c : cases) {
        // Each case starts with no file, and both opens use OpenAlways to create it.
        QFile::remove(Path());
        CFileStream first(Path(), c.first | OpenAlways);
        EXPECT_EQ(CodeOf([&] { CFileStream second(Path(), c.second | OpenAlways); }), c.code)
            << std::hex << c.first << " then " << c.second;
        first.Close();
        // Closing the first stream lifts its share mode.
        EXPECT_EQ(CodeOf([&] { CFileStream second(Path(), c.second | OpenAlways); }), 0u)
            << "free again once the first is closed";
    }
}

TEST_F(FileStreamTest, CommCallsOnAFileReport50WithoutThrowing)
{
    CFileStream file(Path(), ReadWrite | CreateAlways);
    std::int32_t readMs = 0, writeMs = 0;
    EXPECT_FALSE(file.GetTimeouts(readMs, writeMs));
    EXPECT_EQ(file.GetLastError(), 50u);
    // Time-outs and abort belong to the port streams; on a file only CancelIo succeeds.
    EXPECT_FALSE(file.SetTimeouts(100, -1));
    EXPECT_FALSE(file.Abort());
    EXPECT_EQ(file.GetLastError(), 50u);
    EXPECT_TRUE(file.CancelIo());
}

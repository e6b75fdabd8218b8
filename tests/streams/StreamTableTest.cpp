/*
 * Tests the registry that gives each live stream a handle and maps handles back to streams. A
 * handle's low ten bits are its slot in a table of MaxStreams entries and the bits above are a
 * generation, so a reused slot yields a new handle and an old handle finds nothing. CloseStream
 * closes by handle, turns failures into a code and deletes auto-delete streams, while
 * ShutdownStreamIO closes or deletes everything and InitStreamIO starts the numbering again. The
 * last tests check how a name picks the transport.
 */
#include "streams/StreamTable.h"

#include "platform/FileException.h"
#include "streams/ComPortMap.h"
#include "streams/FileStream.h"
#include "streams/RamStream.h"
#include "streams/StreamFactory.h"
#include "tests/streams/StreamFixture.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

using namespace StreamIO;

namespace {

// A spy whose close fails as told and that reports its deletion.
struct FailingStream : SpyStream
{
    std::function<void()> onClose;
    bool *deleted = nullptr;
    // Closes the spy first and only then runs onClose, so a stream whose close throws is already
    // marked closed.
    void Close() override
    {
        SpyStream::Close();
        if (onClose) {
            onClose();
        }
    }
    // Sets the flag so that a test can see the registry deleted a stream it owned.
    ~FailingStream() override
    {
        if (deleted) {
            *deleted = true;
        }
    }
};

} // namespace

class StreamTableTest : public StreamLayerTest
{};

TEST_F(StreamTableTest, HandlesCarrySlotAndGenerationSoStaleHandlesFindNothing)
{
    auto first = std::make_unique<SpyStream>();
    SpyStream second;
    // 0x400 is generation 1 in slot 0 and 0x801 is generation 2 in slot 1; each registration here
    // takes the next generation number.
    EXPECT_EQ(first->GetHandle(), 0x400u);
    EXPECT_EQ(second.GetHandle(), 0x801u);
    EXPECT_EQ(FindStream(0x400), first.get());
    EXPECT_EQ(FindStream(0x801), &second);

    first.reset();
    SpyStream third;
    EXPECT_EQ(third.GetHandle(), 0xC00u) << "slot 0 again, with the next generation";
    EXPECT_EQ(FindStream(0x400), nullptr);
    // A stale handle finds no stream, returns code 6 and leaves the stream now in that slot open.
    EXPECT_EQ(CloseStream(0x400), 6u);
    EXPECT_TRUE(third.IsOpen());
    EXPECT_EQ(FindStream(0), nullptr);
    EXPECT_EQ(FindStream(0x802), nullptr);
    EXPECT_EQ(FindStream(0xC00), &third);
}

TEST_F(StreamTableTest, TheStreamAfter1024LiveOnesIsNotRegisteredButWorks)
{
    std::vector<std::unique_ptr<SpyStream>> streams;
    for (std::uint32_t i = 0; i < MaxStreams; ++i) {
        streams.push_back(std::make_unique<SpyStream>());
        ASSERT_NE(streams.back()->GetHandle(), 0u);
    }
    {
        SpyStream extra(QByteArray("x"));
        // Handle 0 marks a stream that got no slot; it still reads its own bytes.
        EXPECT_EQ(extra.GetHandle(), 0u);
        EXPECT_EQ(extra.ReadByte(), 'x');
    }
    const std::uint32_t freed = streams[500]->GetHandle();
    streams[500].reset();
    SpyStream again;
    // The freed slot 500 is reused, but with a later generation, so the handle differs from the
    // freed one.
    EXPECT_EQ(again.GetHandle() & 0x3FF, 500u);
    EXPECT_NE(again.GetHandle(), freed);
}

TEST_F(StreamTableTest, CloseStreamReportsTheCloseAndDeletesAutoDeleteStreams)
{
    struct Case
    {
        std::function<void()> onClose;
        std::uint32_t code;
    } cases[] = {
        {nullptr, 0},
        {[] { throw FileException(5, QStringLiteral("spy")); }, 5},
        {[] { throw std::runtime_error("not a file failure"); }, 13},
    };
    for (const Case &c : cases) {
        bool deleted = false;
        auto *stream = new FailingStream;
        stream->onClose = c.onClose;
        stream->deleted = &deleted;
        stream->SetAutoDelete(true);
        // A close that succeeds gives 0, a FileException gives its own code, and any other
        // exception gives 13.
        EXPECT_EQ(CloseStream(stream->GetHandle()), c.code);
        EXPECT_TRUE(deleted) << "deleted also after a failed close";
    }
    SpyStream kept;
    EXPECT_EQ(CloseStream(kept.GetHandle()), 0u);
    EXPECT_FALSE(kept.IsOpen());
    // A stream without auto-delete stays registered after CloseStream, only closed.
    EXPECT_EQ(FindStream(kept.GetHandle()), &kept);
}

TEST_F(StreamTableTest, ShutdownClosesOrDeletesEveryStreamAndStartsAfresh)
{
    bool deleted = false;
    auto *orphan = new FailingStream;
    orphan->deleted = &deleted;
    orphan->SetAutoDelete(true);
    FailingStream kept;
    // Its close throws, yet shutdown must still leave it closed and unregistered.
    kept.onClose = [] { throw FileException(29); };
    CRamStream ram(QStringLiteral("RAM:left.open"), OpenRead | OpenWrite | CreateAlways);

    ShutdownStreamIO();
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(kept.IsOpen());
    EXPECT_FALSE(ram.IsOpen());
    EXPECT_EQ(RegisteredStreamCount(), 0u);
    EXPECT_EQ(FindStream(kept.GetHandle()), nullptr);
    // Shutdown also closes the RAM stream and drops the RAM disk.
    EXPECT_EQ(GetRamDisk(), nullptr);

    InitStreamIO();
    SpyStream fresh;
    // After InitStreamIO the numbering starts over: slot 0 with generation 1 again.
    EXPECT_EQ(fresh.GetHandle(), 0x400u);
    EXPECT_TRUE(ram.Reopen()) << "the RAM disk is back";
    ram.Close();
}

TEST_F(StreamTableTest, FactoryTellsTransportsByName)
{
    struct Case
    {
        const char16_t *name;
        StreamKind kind;
        unsigned port;
    } cases[] = {
        {u"COM3:", StreamKind::Serial, 3},
        {u"com256:", StreamKind::Serial, 256},
        {u"COM1:9600,n,8,1", StreamKind::Serial, 1},
        {u"COM003:", StreamKind::Serial, 3},
        {u"COM0:", StreamKind::Disk, 0},
        {u"COM257:", StreamKind::Disk, 0},
        {u"COM3", StreamKind::Disk, 0},
        {u"COM0003:", StreamKind::Disk, 0},
        {u"COM:", StreamKind::Disk, 0},
        {u"COM\u0663:", StreamKind::Disk, 0}, // only ASCII digits count
        {u"RAM:temp.usd", StreamKind::Ram, 0},
        {u"ram:clip", StreamKind::Ram, 0},
        {u"RAM", StreamKind::Disk, 0},
        {u"IP:192.168.1.20:3728", StreamKind::Ip, 0},
        {u"Ip:", StreamKind::Ip, 0},
        {u"/home/user/project.zvm", StreamKind::Disk, 0},
        {u"", StreamKind::Disk, 0},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        unsigned port = 0;
        // The port is set only for a serial name: one to three ASCII digits giving 1 to 256, then
        // a colon, with anything allowed after it; COM0:, COM257:, COM0003: and COM3 without a
        // colon all count as disk files. RAM: and IP: match in any case but need their colon.
        EXPECT_EQ(ClassifyStreamName(name, &port), c.kind) << name.toStdString();
        EXPECT_EQ(port, c.port) << name.toStdString();
    }
}

TEST_F(StreamTableTest, OpenStreamBuildsTheTransportForTheName)
{
    // A port number with no device behind it: the serial stream's failure,
    // under the port's own name. (Serial and socket streams opened through
    // the factory are tested with their transports.)
    SetComPortDevicePath(5, KvTest::NewTempFolder() + QStringLiteral("/ttyNone"));
    try {
        OpenStream(QStringLiteral("COM5:"), OpenRead | OpenWrite);
        ADD_FAILURE() << "COM5: opened";
    } catch (const FileException &e) {
        EXPECT_EQ(e.code(), 2u);
        EXPECT_EQ(e.name(), QStringLiteral("\\\\.\\COM5"));
    }
    SetComPortDevicePath(5, {});

    std::unique_ptr<CIoStream> ram = OpenStream(QStringLiteral("ram:clip"), OpenRead | OpenWrite | CreateAlways);
    EXPECT_NE(dynamic_cast<CRamStream *>(ram.get()), nullptr);
    EXPECT_TRUE(ram->IsOpen());

    // A user's path is a file whatever it looks like.
    const QString folder = KvTest::NewTempFolder();
    CFileStream file(folder + QStringLiteral("/IP:host:3728"), OpenWrite | CreateNew | ShareRead);
    EXPECT_TRUE(file.IsOpen());
    auto disk = OpenStream(folder + QStringLiteral("/IP:host:3728"), OpenRead | ShareRead | ShareWrite);
    EXPECT_NE(dynamic_cast<CFileStream *>(disk.get()), nullptr);
    // The RAM stream, the file and the file opened through the factory are the three registered;
    // the failed COM5 open left nothing behind.
    EXPECT_EQ(RegisteredStreamCount(), 3u);
}

/*
 * Exercises CZvCommands end to end against the instrument simulator over a TCP link, checking both
 * the results and what the simulator recorded: frames, paths, escaped strings, received blocks,
 * connections and socket options. The ZvCommandsSim fixture opens one link per test and sets the
 * line-end mode before anything is sent. Helpers record each write a stream makes, log progress
 * reports, and read TCP_NODELAY of a socket end, so tests can check how bytes are split into
 * writes and that both ends send without delay.
 */
#include "SimLink.h"
#include "MemoryStream.h"
#include "ScriptedStream.h"

#include "device/Callback.h"
#include "device/DeviceRecords.h"

#include <array>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

using Device::CZvCommands;
using InstrumentSim::Fault;
using InstrumentSim::Simulator;

namespace {

class ZvCommandsSim : public SimLinkTest
{
protected:
    void SetUp() override
    {
        SimLinkTest::SetUp();
        link = OpenLink();
        commands = std::make_unique<CZvCommands>(link.get());
        commands->SetLineEndMode(false, false);
    }
    void TearDown() override
    {
        // commands holds link.get() as a raw pointer, so it is destroyed first, and both go before
        // the base TearDown.
        commands.reset();
        link.reset();
        SimLinkTest::TearDown();
    }

    std::unique_ptr<StreamIO::CIpStream> link;
    std::unique_ptr<CZvCommands> commands;
};

QByteArray Raw(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes) {
        out.append(char(b));
    }
    return out;
}

} // namespace

TEST_F(ZvCommandsSim, RemoteLockWritesTheFrameAndTheWatchdogSeconds)
{
    ASSERT_TRUE(commands->SetRemoteMode(true, 60000));
    EXPECT_TRUE(sim->RemoteLocked());
    // 60000 ms reaches the simulator as 60 lock seconds.
    EXPECT_EQ(sim->LockSeconds(), 60);
    ASSERT_TRUE(commands->SetRemoteMode(false, 0));
    EXPECT_FALSE(sim->RemoteLocked());
    // Exactly one lock frame was sent.
    ASSERT_EQ(sim->Commands(QStringLiteral("F4.10")).size(), 1u);
    EXPECT_EQ(sim->Commands(QStringLiteral("F4.10"))[0], Raw({0xC2, 0xF4, 0x10, 0x3C}));
    EXPECT_EQ(sim->Commands(QStringLiteral("F4.11"))[0], Raw({0xC2, 0xF4, 0x11, 0x00}));
    // The link still answers binary exchanges after the lock is released.
    EXPECT_EQ(commands->GetHardwareId(), 0x0D020100);
}

TEST_F(ZvCommandsSim, ListingHeaderIsCheckedInUtf16UnitsOfTheRightEncoding)
{
    const QString name = QStringLiteral("M\u00fcller_1_5.krd");
    PutFile(name, "x");
    commands->SetUtf8Mode(true);
    QString listing;
    ASSERT_TRUE(commands->ListDirectory(0, listing));
    EXPECT_TRUE(listing.contains(QLatin1Char('"') + name + QLatin1Char('"'))) << listing.toStdString();
    // The listing's trailing separator is not passed on.
    EXPECT_FALSE(listing.endsWith(QLatin1Char(';')));

    sim->SetFault(QStringLiteral("DIRS"), Fault::BadHeader, 1);
    EXPECT_FALSE(commands->ListDirectory(0, listing));
    // A failed listing leaves the output empty, not partial.
    EXPECT_TRUE(listing.isEmpty());

    // UTF-8 bytes read as Windows-1252 make more units than the header says.
    commands->SetUtf8Mode(false);
    EXPECT_FALSE(commands->ListDirectory(0, listing));

    // Once the simulator also sends Windows-1252, the same non-UTF-8 mode succeeds.
    Configure([](InstrumentSim::Config &c) { c.utf8 = false; });
    ASSERT_TRUE(commands->ListDirectory(0, listing));
    EXPECT_TRUE(listing.contains(QLatin1Char('"') + name + QLatin1Char('"')));
}

TEST_F(ZvCommandsSim, BodiesComeBackByteIdentical)
{
    // 3,000,000 bytes, large enough to take many reads on both paths.
    const QByteArray body = PatternBytes(3'000'000);
    PutFile(QStringLiteral("big.krd"), body);
    SinkStream requested;
    ASSERT_TRUE(commands->RequestFile(DevicePath(QStringLiteral("big.krd")), &requested));
    EXPECT_TRUE(requested.data == body);

    SinkStream loaded;
    ASSERT_TRUE(commands->ReadFile(&loaded, DevicePath(QStringLiteral("big.krd"))));
    EXPECT_TRUE(loaded.data == body);

    // The path goes out with every backslash doubled.
    const QByteArray path = sim->Commands(QStringLiteral("REQF.path")).back();
    EXPECT_TRUE(path.endsWith("\\\\SD Card\\\\0D020100\\\\measurements\\\\big.krd")) << path.constData();
}

TEST_F(ZvCommandsSim, ExtendedAnswerWithBadChecksumIsReported)
{
    const QByteArray data("\x01\x02\x03", 3);
    std::uint8_t buffer[32] = {};
    sim->SetBinaryAnswer(QStringLiteral("F5"), Simulator::ExtendedAnswer(2, data, true));
    EXPECT_EQ(commands->BinaryCommand(0xF5, 0, buffer, sizeof buffer, 1000), CZvCommands::ResultChecksum);
    sim->SetBinaryAnswer(QStringLiteral("F5"), Simulator::ExtendedAnswer(2, data, false));
    EXPECT_EQ(commands->BinaryCommand(0xF5, 0, buffer, sizeof buffer, 1000), 3);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(buffer), 3), data);
    // An unhandled binary command comes back as the status 0xF3, which BinaryCommand returns as
    // 243.
    EXPECT_EQ(commands->BinaryCommand(0xF7, 0, buffer, sizeof buffer, 1000), 0xF3) << "unknown frame";
}

TEST_F(ZvCommandsSim, DeleteAndLoginEscapeWhatTheyCarry)
{
    const QString name = QStringLiteral("M\u00fcller_1_5.krd");
    PutFile(name, "x");
    commands->SetUtf8Mode(true);
    ASSERT_TRUE(commands->DeleteFile(DevicePath(name)));
    const QByteArray delf = sim->Commands(QStringLiteral("DELF")).back();
    // DLE, DELF, the quoted path with doubled backslashes and the name as UTF-8 bytes, then CR.
    EXPECT_EQ(delf, "\x10"
                    "DELF \"\\\\SD Card\\\\0D020100\\\\measurements\\\\" +
                        name.toUtf8() + "\"\r");
    QString listing;
    ASSERT_TRUE(commands->ListDirectory(0, listing));
    EXPECT_FALSE(listing.contains(name)) << "the instrument found the file by its UTF-8 name";

    TDeviceLogin login;
    login.user = QStringLiteral("In\"spector");
    login.password = QStringLiteral("pa\\ss\"");
    ASSERT_TRUE(commands->RemoteLogin(login));
    const QByteArray rlgi = sim->Commands(QStringLiteral("RLGI")).back();
    // Quotes and backslashes inside the quoted fields gain a backslash; the simulator removes them
    // and gets the original strings back.
    EXPECT_TRUE(rlgi.startsWith("\x10RLGI \"In\\\"spector\"; \"pa\\\\ss\\\"\"; 00000000")) << rlgi.constData();
    EXPECT_EQ(sim->LastLogin().user, QStringLiteral("In\"spector"));
    EXPECT_EQ(sim->LastLogin().password, QStringLiteral("pa\\ss\""));

    sim->ClearLog();
    // A 600-character path is refused before anything goes out.
    EXPECT_FALSE(commands->DeleteFile(QString(600, QLatin1Char('a'))));
    EXPECT_TRUE(sim->CommandLog().empty()) << "nothing was sent";
}

TEST_F(ZvCommandsSim, LineEndModeIsAskedAndSwitchedToCrOnly)
{
    Configure([](InstrumentSim::Config &c) { c.crlf = true; });
    // The simulator starts in CR LF and ends in CR-only mode.
    ASSERT_TRUE(commands->SetLineEndMode(false, true));
    EXPECT_FALSE(sim->CrLf());
    QString power;
    EXPECT_TRUE(commands->QueryPower(power));
    EXPECT_TRUE(power.startsWith(QLatin1String("4120;"))) << power.toStdString();
}

TEST_F(ZvCommandsSim, BlocksTravelWholeAndInChunks)
{
    const QByteArray block = PatternBytes(20000, 7);
    ScriptedStream source({}, QStringLiteral("pkg"));
    source.input = block + block;
    // Chunk size 0 sends one frame; 8192 splits the 20000 bytes into 8192, 8192 and 3616.
    ASSERT_EQ(commands->TransferBlock(&source, 20000, 2, 0, nullptr), 20000u);
    ASSERT_EQ(commands->TransferBlock(&source, 20000, 2, 8192, nullptr), 20000u);
    // The simulator records blocks on its own side, so the test polls for them instead of checking
    // right after the call returns.
    ASSERT_TRUE(KvTest::WaitUntil([&] { return sim->ReceivedBlocks().size() == 2; }));
    EXPECT_TRUE(sim->ReceivedBlocks()[0] == block);
    EXPECT_TRUE(sim->ReceivedBlocks()[1] == block);
    EXPECT_TRUE(commands->WriteDataBlock(nullptr, 2, true));
    EXPECT_TRUE(KvTest::WaitUntil([&] { return sim->ProgrammedBlocks() == 1; }));
}

namespace {

class ProgressLog : public Device::CCallback
{
public:
    ProgressLog() { m_stepProgress = true; }
    void OnDeviceFound(Device::CZvDevice *) override {}
    void OnMessage(const QString &) override {}
    void OnFinished(const QString &, int) override {}
    void OnProgress(int percent, int stage, int duration) override { reports.push_back({percent, stage, duration}); }
    std::vector<std::array<int, 3>> reports;
};

} // namespace

// Bit 0x10 asks for the link to be closed around the restart and opened
// again: the instrument sees a new connection, in the new mode, and the
// expected duration goes to the progress.
TEST_F(ZvCommandsSim, ModeSwitchWithReopenComesBackOnANewConnection)
{
    Configure([](InstrumentSim::Config &c) { c.switchTimeMs = 150; });
    ASSERT_EQ(commands->GetHardwareId(), 0x0D020100); // the link is counted
    const int before = sim->ConnectionCount();
    ProgressLog progress;
    bool switched = false;
    // 0x12 is the reopen bit 0x10 together with mode 2, and the simulator ends in mode 2 on a new
    // connection.
    ASSERT_TRUE(commands->SwitchMode(0x12, &switched, &progress, 100));
    EXPECT_TRUE(switched);
    EXPECT_EQ(sim->OperatingMode(), 2);
    EXPECT_EQ(sim->ConnectionCount(), before + 1);
    EXPECT_EQ(progress.reports, (std::vector<std::array<int, 3>>{{0, 1, 250}}));
    // The mode byte 02 is in the confirmation frame logged last, after the reconnect.
    EXPECT_EQ(sim->Commands(QStringLiteral("F4.01")).back(), Raw({0xC2, 0xF4, 0x01, 0x02}))
        << "confirmed on the new connection";

    // Already in the mode: no switch, but the link is still cycled.
    ASSERT_TRUE(commands->SwitchMode(0x12, &switched, &progress, 100));
    EXPECT_FALSE(switched);
    EXPECT_EQ(commands->GetHardwareId(), 0x0D020100) << "the link works afterwards";
    // A second connection even though the mode stayed the same.
    EXPECT_EQ(sim->ConnectionCount(), before + 2);
}

// A chunk the instrument asks for again is sent twice in the same attempt; a
// refused chunk resynchronises and the block starts over. Either way the
// instrument ends up with exactly the block.
TEST_F(ZvCommandsSim, TransferRetriesAChunkOrTheWholeBlockAfterAResync)
{
    const QByteArray block = PatternBytes(20000, 9);
    const struct
    {
        Fault fault;
        std::size_t resyncs;
        // resyncs and attempts are the F6 and F8.01 frames the simulator logged during one
        // transfer.
        std::size_t attempts;
    } cases[] = {
        {Fault::Resend, 0, 1},
        // Once after the refusal, once more before the second attempt.
        {Fault::Nak, 2, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(InstrumentSim::FaultName(c.fault).toStdString());
        // The log is cleared so that the counts are per case.
        sim->ClearLog();
        sim->SetFault(QStringLiteral("F8.01"), c.fault, 1);
        // Blocks from earlier cases remain, so the new block is looked up at index had.
        const std::size_t had = sim->ReceivedBlocks().size();
        MemoryStream source(block);
        ASSERT_EQ(commands->TransferBlock(&source, 20000, 2, 8192, nullptr), 20000u);
        ASSERT_TRUE(KvTest::WaitUntil([&] { return sim->ReceivedBlocks().size() == had + 1; }));
        EXPECT_TRUE(sim->ReceivedBlocks()[had] == block);
        EXPECT_EQ(sim->Commands(QStringLiteral("F6")).size(), c.resyncs);
        EXPECT_EQ(sim->Commands(QStringLiteral("F8.01")).size(), c.attempts);
    }
}

namespace {

// A socket stream that keeps every write the protocol makes, as it made it.
class RecordingLink : public StreamIO::CIoStream
{
public:
    // Forwards every call to inner, which must outlive this wrapper; only Write also copies its
    // bytes.
    explicit RecordingLink(StreamIO::CIoStream &inner) : CIoStream(inner.GetName()), m_inner(inner) {}

    bool Open(const QString &name, std::uint32_t flags) override { return m_inner.Open(name, flags); }
    void Close() override { m_inner.Close(); }
    bool IsOpen() const override { return m_inner.IsOpen(); }
    void PurgeInput() override { m_inner.PurgeInput(); }
    std::uint32_t GetInputCount() override { return m_inner.GetInputCount(); }
    std::uint32_t GetBytesPerSecond() override { return m_inner.GetBytesPerSecond(); }
    bool GetTimeouts(std::int32_t &r, std::int32_t &w) override { return m_inner.GetTimeouts(r, w); }
    bool SetTimeouts(std::int32_t r, std::int32_t w) override { return m_inner.SetTimeouts(r, w); }
    std::uint32_t GetLastError() const override { return m_inner.GetLastError(); }
    std::uint32_t Read(void *buffer, std::uint32_t count) override { return m_inner.Read(buffer, count); }
    std::uint32_t Write(const void *buffer, std::uint32_t count) override
    {
        writes.emplace_back(static_cast<const char *>(buffer), qsizetype(count));
        return m_inner.Write(buffer, count);
    }

    std::vector<QByteArray> writes;

private:
    StreamIO::CIoStream &m_inner;
};

// TCP_NODELAY of the connected TCP socket of this process whose local (or
// else remote) end is on port; -1 when there is none.
int NoDelayOfEnd(quint16 port, bool local)
{
    // Scans descriptors 0 to 4095; those that are not stream sockets fail or mismatch SO_TYPE and
    // are skipped.
    for (int fd = 0; fd < 4096; ++fd) {
        int type = 0;
        socklen_t length = sizeof type;
        if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0 || type != SOCK_STREAM) {
            continue;
        }
        sockaddr_in mine{};
        sockaddr_in peer{};
        socklen_t mineLength = sizeof mine;
        socklen_t peerLength = sizeof peer;
        // Sockets without a peer, or not IPv4, are skipped.
        if (::getsockname(fd, reinterpret_cast<sockaddr *>(&mine), &mineLength) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peerLength) != 0 || mine.sin_family != AF_INET) {
            continue;
        }
        // With local, the simulator's accepted socket matches on its own port; otherwise the
        // program's socket matches on the peer's port.
        if (ntohs(local ? mine.sin_port : peer.sin_port) != port) {
            continue;
        }
        int on = 0;
        length = sizeof on;
        // The first match decides, and a failed query gives -1.
        return ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &length) == 0 ? on : -1;
    }
    return -1;
}

} // namespace

// Each command line goes out with its CR, and the REQF path with its
// length, in one write, on sockets that send at once at both ends.
TEST_F(ZvCommandsSim, CommandLinesAndRequestPathsGoOutInOneWriteWithoutDelay)
{
    const QByteArray body = PatternBytes(1'000'000, 5);
    PutFile(QStringLiteral("big.krd"), body);
    RecordingLink recording(*link);
    CZvCommands recorded(&recording);
    recorded.SetLineEndMode(false, false);

    QString id;
    ASSERT_TRUE(recorded.QueryId(id, 2000));
    // DLE goes out as a write of its own, and the command with its CR as the next write.
    EXPECT_EQ(recording.writes, (std::vector<QByteArray>{"\x10", "@ID@\r"}));

    recording.writes.clear();
    SinkStream sink;
    const QString path = DevicePath(QStringLiteral("big.krd"));
    ASSERT_TRUE(recorded.RequestFile(path, &sink));
    EXPECT_TRUE(sink.data == body);
    const QByteArray wirePath = CZvCommands::EscapePath(path).toUtf8();
    // Only the low length byte is filled; the path is shorter than 256 bytes, so the other three
    // are 0.
    const char length[4] = {char(wirePath.size()), 0, 0, 0};
    EXPECT_EQ(recording.writes, (std::vector<QByteArray>{"\x10", "REQF\r", QByteArray(length, 4) + wirePath}));

    EXPECT_EQ(NoDelayOfEnd(sim->Port(), false), 1) << "the program's end";
    EXPECT_EQ(NoDelayOfEnd(sim->Port(), true), 1) << "the instrument's end";
}

TEST_F(ZvCommandsSim, ATricklingListingEndsAtALimitSizedFromItsHeader)
{
    // Twelve files give a listing of well over 300 units.
    for (int i = 0; i < 12; ++i) {
        PutFile(QStringLiteral("Series_%1_5.krd").arg(i), "x");
    }
    // 1.2 s to gather, then 0.1 ms a unit: far less than the trickle's 20 ms a
    // byte, though every byte comes well within the read time-out.
    ScaleTimeouts(0.01);
    QString listing;
    ASSERT_TRUE(commands->ListDirectory(0, listing));
    const qsizetype bytes = listing.size();
    ASSERT_GT(bytes, 300);

    sim->SetFault(QStringLiteral("DIRS"), Fault::Trickle, 1);
    const auto start = std::chrono::steady_clock::now();
    // At 20 ms a byte, over 300 units would take more than 6 s; the listing instead gives up
    // between 1.1 and 2.5 s with empty output.
    EXPECT_FALSE(commands->ListDirectory(0, listing));
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(listing.isEmpty());
    EXPECT_GE(took, std::chrono::milliseconds(1100));
    EXPECT_LT(took, std::chrono::milliseconds(2500)) << "the trickle takes " << bytes * 20 << " ms";
}

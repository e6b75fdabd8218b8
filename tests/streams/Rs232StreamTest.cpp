#include "streams/ComPortMap.h"
#include "streams/Rs232Stream.h"
#include "streams/StreamFactory.h"

#include "platform/FileException.h"
#include "tests/streams/StreamFixture.h"
#include "tests/streams/TransportTestUtil.h"
#include "tests/support/TestEnv.h"

#include <QFile>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace StreamIO;
using namespace TransportTest;

namespace {

constexpr unsigned kPort = 7;

// A pseudo-terminal pair: the stream opens the slave as COM7, the test
// plays the instrument on the master.
class Rs232StreamTest : public StreamLayerTest
{
protected:
    void SetUp() override
    {
        StreamLayerTest::SetUp();
        char name[128] = {};
        ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        SetComPortDevicePath(kPort, QString::fromLocal8Bit(name));
    }
    void TearDown() override
    {
        SetComPortDevicePath(kPort, {});
        ::close(master);
        ::close(slave);
        StreamLayerTest::TearDown();
    }

    // The line as the other end of the cable sees it.
    termios PeerView() const
    {
        termios t{};
        ::tcgetattr(master, &t);
        return t;
    }

    void PeerWrite(const char *bytes, size_t n) { ASSERT_EQ(::write(master, bytes, n), ssize_t(n)); }

    void WaitForInput(CRs232Stream &stream, std::uint32_t n)
    {
        const auto start = Clock::now();
        while (stream.GetInputCount() < n && MsSince(start) < 2000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    int master = -1;
    int slave = -1;
};

TRs232Settings Block(std::uint32_t parity, std::uint32_t stop, std::int32_t readMs, std::int32_t writeMs)
{
    TRs232Settings b;
    b.parity = parity;
    b.stopBits = stop;
    b.readTimeout = readMs;
    b.writeTimeout = writeMs;
    return b;
}

} // namespace

TEST_F(Rs232StreamTest, SettingsApplyToTheLineAndReadBack)
{
    CRs232Stream port(kPort, OpenRead | OpenWrite, nullptr);
    EXPECT_EQ(port.GetName(), QStringLiteral("\\\\.\\COM7"));

    const TRs232Settings block = Block(0, 0, 200, 10);
    ASSERT_TRUE(port.SetComSettings(block));
    TRs232Settings back = Rs232ZeroBlock;
    ASSERT_TRUE(port.GetComSettings(back));
    EXPECT_EQ(back, block);

    const termios peer = PeerView();
    EXPECT_EQ(cfgetospeed(&peer), B9600);
    EXPECT_EQ(peer.c_cflag & CSIZE, unsigned(CS8));
    EXPECT_EQ(peer.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(peer.c_lflag & ICANON, 0u);
    EXPECT_EQ(port.GetBytesPerSecond(), 960u);

    // A pseudo-terminal keeps no parity, but the stream times by its block.
    ASSERT_TRUE(port.SetComSettings(Block(1, 2, 200, 10)));
    EXPECT_TRUE(PeerView().c_cflag & CSTOPB);
    EXPECT_EQ(port.GetBytesPerSecond(), 800u);

    // Any rate, read back as the driver has it.
    TRs232Settings odd = block;
    odd.baudRate = 250000;
    ASSERT_TRUE(port.SetComSettings(odd));
    ASSERT_TRUE(port.GetComSettings(back));
    EXPECT_EQ(back.baudRate, 250000u);

    // Both time-outs 0 leave the port's time-outs alone.
    ASSERT_TRUE(port.SetComSettings(Block(0, 0, 0, 0)));
    std::int32_t readMs = 0;
    std::int32_t writeMs = 0;
    ASSERT_TRUE(port.GetTimeouts(readMs, writeMs));
    EXPECT_EQ(readMs, 200);
    EXPECT_EQ(writeMs, 10);

    // Reopen after Close puts the same line back.
    ASSERT_TRUE(port.SetComSettings(Block(0, 2, 300, 10)));
    port.Close();
    termios reset = PeerView();
    reset.c_cflag &= ~CSTOPB;
    ::tcsetattr(master, TCSANOW, &reset);
    ASSERT_TRUE(port.Reopen());
    EXPECT_TRUE(PeerView().c_cflag & CSTOPB);
}

TEST_F(Rs232StreamTest, ReadsFollowTheCommTimeouts)
{
    CRs232Stream port(kPort, OpenRead | OpenWrite, nullptr);
    ASSERT_TRUE(port.SetComSettings(Block(0, 0, 150, 10)));
    char buffer[16] = {};

    // Nothing comes: 0 with 38 after the read time-out.
    auto start = Clock::now();
    EXPECT_EQ(port.Read(buffer, 8), 0u);
    EXPECT_EQ(port.GetLastError(), 38u);
    EXPECT_TRUE(port.IsTimeout());
    EXPECT_GE(MsSince(start), 140);
    EXPECT_LT(MsSince(start), 1000);

    // Part of the count: what came, no error.
    PeerWrite("hello", 5);
    EXPECT_EQ(port.Read(buffer, 10), 5u);
    EXPECT_EQ(port.GetLastError(), 0u);
    EXPECT_EQ(QByteArray(buffer, 5), QByteArray("hello"));

    // Read time-out -1: waits for the full count, across several writes.
    ASSERT_TRUE(port.SetTimeouts(-1, 10));
    std::thread peer([this] {
        for (const char *piece : {"ab", "cd", "ef"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            PeerWrite(piece, 2);
        }
    });
    EXPECT_EQ(port.Read(buffer, 6), 6u);
    peer.join();
    EXPECT_EQ(QByteArray(buffer, 6), QByteArray("abcdef"));

    // Written bytes reach the other end.
    EXPECT_EQ(port.Write("xyz", 3), 3u);
    char got[3] = {};
    ASSERT_EQ(::read(master, got, 3), 3);
    EXPECT_EQ(QByteArray(got, 3), QByteArray("xyz"));
}

TEST_F(Rs232StreamTest, PurgeEmptiesPendingInput)
{
    CRs232Stream port(kPort, OpenRead | OpenWrite, nullptr);
    ASSERT_TRUE(port.SetComSettings(Block(0, 0, 50, 10)));
    PeerWrite("abc", 3);
    WaitForInput(port, 3);
    EXPECT_EQ(port.GetInputCount(), 3u);
    port.PurgeInput();
    EXPECT_EQ(port.GetInputCount(), 0u);
    char c = 0;
    EXPECT_EQ(port.Read(&c, 1), 0u);
    EXPECT_EQ(port.GetLastError(), 38u);
}

TEST_F(Rs232StreamTest, CancelFromAnotherThreadEndsAReadWithoutLimit)
{
    CRs232Stream port(kPort, OpenRead | OpenWrite, nullptr);
    ASSERT_TRUE(port.SetTimeouts(-1, -1));
    port.CancelIo(); // before the read: forgotten
    // Measured from before the canceller starts its wait: a busy machine may
    // run the canceller's sleep before this thread reads the clock.
    const auto start = Clock::now();
    std::thread canceller([&port] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        port.CancelIo();
    });
    char buffer[4] = {};
    EXPECT_EQ(port.Read(buffer, 4), 0u);
    canceller.join();
    EXPECT_EQ(port.GetLastError(), 1460u);
    EXPECT_GE(MsSince(start), 90);
    EXPECT_LT(MsSince(start), 2000);
}

TEST_F(Rs232StreamTest, OpeningRulesOfAPort)
{
    // A wrong marker is refused before the port is touched.
    CRs232Stream closed;
    TRs232Settings bad;
    bad.marker = 0;
    EXPECT_FALSE(closed.OpenPort(kPort, OpenRead | OpenWrite, &bad));
    EXPECT_EQ(closed.GetLastError(), 87u);
    EXPECT_FALSE(closed.IsOpen());

    // One user at a time.
    CRs232Stream first(kPort, OpenRead | OpenWrite, nullptr);
    EXPECT_EQ(CodeOf([] { CRs232Stream second(kPort, OpenRead | OpenWrite, nullptr); }), 5u);
    EXPECT_FALSE(first.Open(CRs232Stream::PortName(kPort), OpenRead));
    EXPECT_EQ(first.GetLastError(), 50u);

    // A missing port is never created, whatever the disposition asks.
    const QString missing = KvTest::NewTempFolder() + QStringLiteral("/ttyGone");
    SetComPortDevicePath(kPort + 1, missing);
    try {
        CRs232Stream gone(kPort + 1, OpenRead | OpenWrite | CreateAlways, nullptr);
        ADD_FAILURE() << "missing port opened";
    } catch (const FileException &e) {
        EXPECT_EQ(e.code(), 2u);
        EXPECT_EQ(e.name(), QStringLiteral("\\\\.\\COM8"));
    }
    EXPECT_FALSE(QFile::exists(missing));
    SetComPortDevicePath(kPort + 1, {});
}

TEST_F(Rs232StreamTest, FactoryOpensComNamesWithTheDefaultBlock)
{
    std::unique_ptr<CIoStream> stream = OpenStream(QStringLiteral("com7:"), OpenRead | OpenWrite);
    auto *port = dynamic_cast<CRs232Stream *>(stream.get());
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->GetName(), QStringLiteral("\\\\.\\COM7"));
    EXPECT_EQ(port->Settings(), TRs232Settings{});
    std::int32_t readMs = 0;
    std::int32_t writeMs = 0;
    ASSERT_TRUE(port->GetTimeouts(readMs, writeMs));
    EXPECT_EQ(readMs, 500);
    EXPECT_EQ(cfgetospeed(&static_cast<const termios &>(PeerView())), B9600);
}

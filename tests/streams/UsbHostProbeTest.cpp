/*
 * Tests the HID probe streams against a fake HID backend that plays one probe at /dev/hidraw7. The
 * control channel carries messages both ways through feature reports, the data channel reads input
 * reports by sequence number, and both share one device handle held by the probe manager. The
 * manager also reports attach and close events and lists the probes of the configured vendor id.
 */
#include "streams/TransportSettings.h"
#include "streams/UsbHostProbeControl.h"
#include "streams/UsbHostProbeData.h"

#include "tests/streams/FakeHid.h"
#include "tests/streams/StreamFixture.h"
#include "tests/streams/TransportTestUtil.h"

#include <chrono>
#include <thread>

using namespace StreamIO;
using namespace TransportTest;

namespace {

const QString kPath = QStringLiteral("/dev/hidraw7");

class ProbeTest : public StreamLayerTest
{
protected:
    void SetUp() override
    {
        StreamLayerTest::SetUp();
        // Clears that event before each test, so an event left set by an earlier test is not seen
        // by this one.
        ResetProbeEvent(QStringLiteral("ZuvCloseEvent"));
    }

    QByteArray ReadSome(CIoStream &stream, std::uint32_t n)
    {
        QByteArray buffer(int(n), '\0');
        // Shrinks the buffer to the count Read returned, so a short or empty read shows as a
        // shorter array.
        buffer.resize(int(stream.Read(buffer.data(), n)));
        return buffer;
    }

    FakeHidBackend backend;
    // Declared after backend, so the backend exists when the probe is plugged in; the vendor id
    // 0x1234 matters only to enumeration.
    std::shared_ptr<FakeHidProbe> probe = backend.Plug(kPath, 0x1234);
};

} // namespace

TEST_F(ProbeTest, MessageIsDeliveredAcrossReadsAndTheLastWaitsForMore)
{
    CUsbHostProbeControl control;
    ASSERT_TRUE(control.Open(kPath, OpenRead | OpenWrite));
    EXPECT_EQ(control.FeatureReportLength(), 23);
    ASSERT_TRUE(control.SetTimeouts(150, 100));
    const QByteArray message = Counting(20);
    probe->QueueMessage(message);

    EXPECT_EQ(ReadSome(control, 8), message.mid(0, 8));
    EXPECT_EQ(control.GetLastError(), 0u);
    EXPECT_EQ(ReadSome(control, 8), message.mid(8, 8));
    EXPECT_EQ(control.GetLastError(), 0u);
    const auto start = Clock::now();
    // The last four bytes of the message come back only after the read waits out its 150 ms
    // time-out for more, with code 1460.
    EXPECT_EQ(ReadSome(control, 8), message.mid(16, 4));
    EXPECT_EQ(control.GetLastError(), 1460u);
    EXPECT_GE(MsSince(start), 140);
}

TEST_F(ProbeTest, NextMessagePlacedWhileTheRestIsKeptIsNotLost)
{
    CUsbHostProbeControl control;
    ASSERT_TRUE(control.Open(kPath, OpenRead | OpenWrite));
    ASSERT_TRUE(control.SetTimeouts(150, 100));
    probe->QueueMessage(Counting(20));
    probe->QueueMessage(Counting(10, 100));

    QByteArray got;
    for (int i = 0; i < 4; ++i) {
        got += ReadSome(control, 8);
    }
    // Five reads of eight cover all 30 bytes of both messages; however the reads split them, none
    // of the second message may be dropped.
    got += ReadSome(control, 8);
    EXPECT_EQ(got, Counting(20) + Counting(10, 100));
}

TEST_F(ProbeTest, WriteHandsTheMessageOverOrGivesUpAfterTheWriteTimeout)
{
    CUsbHostProbeControl control;
    ASSERT_TRUE(control.Open(kPath, OpenRead | OpenWrite));
    ASSERT_TRUE(control.SetTimeouts(150, 100));
    EXPECT_EQ(control.Write("STATUS?", 7), 7u);
    EXPECT_EQ(control.GetLastError(), 0u);
    EXPECT_EQ(control.Write("NEXT", 4), 4u);
    {
        std::lock_guard lock(probe->mutex);
        ASSERT_EQ(probe->received.size(), 2u);
        EXPECT_EQ(probe->received[0], QByteArray("STATUS?"));
        EXPECT_EQ(probe->received[1], QByteArray("NEXT"));
    }
    // Too long for the report: nothing is sent.
    EXPECT_EQ(control.Write(Counting(21).constData(), 21), 0u);

    // A probe that never frees its mailbox.
    {
        std::lock_guard lock(probe->mutex);
        probe->neverFrees = true;
        probe->report[1] = 0;
        probe->sent.clear();
    }
    const auto start = Clock::now();
    // With the mailbox never freed, the write gives up after about its 100 ms write time-out,
    // returning 0 with code 1460.
    EXPECT_EQ(control.Write("PING", 4), 0u);
    EXPECT_EQ(control.GetLastError(), 1460u);
    EXPECT_GE(MsSince(start), 95);
    EXPECT_LT(MsSince(start), 1000);
    std::lock_guard lock(probe->mutex);
    ASSERT_FALSE(probe->sent.empty());
    EXPECT_TRUE(probe->sent.back()[1] & FakeHidProbe::MailboxFree);
    EXPECT_EQ(probe->sent.back()[2] & 0x3F, 0);
}

TEST_F(ProbeTest, ChannelsShareOneDeviceHandle)
{
    CUsbHostProbeControl control;
    CUsbHostProbeData data;
    ASSERT_TRUE(control.Open(kPath, OpenRead | OpenWrite));
    ASSERT_TRUE(data.Open(kPath, OpenRead));
    // Two channels on one path count as one device in the manager.
    EXPECT_EQ(GetUsbHostProbeManager().DeviceCount(), 1u);

    CUsbHostProbeControl second;
    EXPECT_FALSE(second.Open(kPath, OpenRead | OpenWrite));
    // A second control channel on the same device is refused with code 50 and stays closed.
    EXPECT_EQ(second.GetLastError(), 50u);
    EXPECT_FALSE(second.IsOpen());
    second.Close(); // must not release the first channel's hold
    EXPECT_TRUE(control.IsOpen());

    control.Close();
    EXPECT_FALSE(control.IsOpen());
    EXPECT_TRUE(data.IsOpen());
    // The device stays in the manager while its data channel is open; it leaves only when the last
    // channel closes, and the fake then has no open handle.
    EXPECT_EQ(GetUsbHostProbeManager().DeviceCount(), 1u);
    data.Close();
    EXPECT_EQ(GetUsbHostProbeManager().DeviceCount(), 0u);
    std::lock_guard lock(probe->mutex);
    EXPECT_EQ(probe->openHandles, 0);
}

TEST_F(ProbeTest, DataChannelDeliversEachNewReportOnce)
{
    CUsbHostProbeData data;
    ASSERT_TRUE(data.Open(kPath, OpenRead));
    ASSERT_TRUE(data.SetTimeouts(100, 100));
    probe->QueueInput(1, "abcdef");
    // Reports are told apart by sequence number, so a repeat of sequence 1 is skipped.
    probe->QueueInput(1, "abcdef"); // repeated: not new
    probe->QueueInput(2, "ghij");
    EXPECT_EQ(ReadSome(data, 4), QByteArray("abcd"));
    EXPECT_EQ(data.GetSequence(), 1);
    // One read may span reports: the two bytes left of the first and the four of the second.
    EXPECT_EQ(ReadSome(data, 6), QByteArray("efghij"));
    EXPECT_EQ(data.GetLastError(), 0u);
    EXPECT_EQ(ReadSome(data, 1), QByteArray());
    EXPECT_EQ(data.GetLastError(), 1460u);
    EXPECT_EQ(data.Write("x", 1), 0u);
}

TEST_F(ProbeTest, AbortFromAnotherThreadEndsAReadWithoutLimit)
{
    CUsbHostProbeControl control;
    ASSERT_TRUE(control.Open(kPath, OpenRead | OpenWrite));
    ASSERT_TRUE(control.SetTimeouts(-1, -1));
    std::thread aborter([&control] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        control.Abort();
    });
    char buffer[4];
    const auto start = Clock::now();
    // With no read time-out only the abort can end this read; the 2000 ms bound catches a read
    // that it failed to stop.
    EXPECT_EQ(control.Read(buffer, 4), 0u);
    aborter.join();
    EXPECT_LT(MsSince(start), 2000);
}

TEST_F(ProbeTest, EventsAnswerAttachOnceAndCloseForGood)
{
    CUsbHostProbeManager &manager = GetUsbHostProbeManager();
    std::uint32_t value = 7;
    EXPECT_EQ(manager.WaitForEvent(value, 0), ProbeEventNone);
    // A wait of 0 returns at once and sets value to 0 when no event is pending.
    EXPECT_EQ(value, 0u);
    SetProbeEvent(QStringLiteral("HidZuv-Attach"));
    EXPECT_EQ(manager.WaitForEvent(value, 0), ProbeEventAttach);
    EXPECT_EQ(manager.WaitForEvent(value, 0), ProbeEventNone); // reset by its only waiter

    std::thread closer([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        NotifyProbeManagerShutdown();
    });
    // The shutdown notice wakes a waiter well before its 2000 ms limit and, unlike attach, stays
    // set for later waits.
    EXPECT_EQ(manager.WaitForEvent(value, 2000), ProbeEventClose);
    closer.join();
    EXPECT_EQ(manager.WaitForEvent(value, 0), ProbeEventClose);
}

TEST_F(ProbeTest, EnumerationKeepsTheMakersProbes)
{
    backend.Plug(QStringLiteral("/dev/hidraw3"), 0x9999);
    QStringList paths{QStringLiteral("stale")};
    EXPECT_EQ(EnumHidProbes(paths), 0u);
    // The list is cleared and stays empty while no vendor id is set; once 0x1234 is set only its
    // probe is listed, not the one of 0x9999.
    EXPECT_TRUE(paths.isEmpty()); // no vendor id configured
    SetHidProbeVendorId(0x1234);
    EXPECT_EQ(EnumHidProbes(paths), 0u);
    EXPECT_EQ(paths, QStringList{kPath});
    SetHidProbeVendorId(0);
}

/*
 * Tests the two USB host streams against a fake USB backend with one device at usb:1-4.2, then the
 * real backends with ids no device carries. CWinUsbHostStream and CUsbHostStream share open, read
 * and write but differ in how they end reads and writes: on a silent device, on empty transfers
 * and after a write of whole 64-byte packets. Reads through CWinUsbHostStream request whole
 * packets from the bus and hand them out in the sizes asked for.
 */
#include "streams/HidBackend.h"
#include "streams/UsbHostStream.h"
#include "streams/WinUsbHostStream.h"

#include "platform/FileException.h"
#include "tests/streams/FakeUsb.h"
#include "tests/streams/StreamFixture.h"
#include "tests/streams/TransportTestUtil.h"

#include <chrono>
#include <thread>

using namespace StreamIO;
using namespace TransportTest;

namespace {

const QString kPath = QStringLiteral("usb:1-4.2");

class UsbStreamTest : public StreamLayerTest
{
protected:
    FakeUsbBackend backend;
    // Plugged before any test body runs, with the ids 0x1a2b and 0x0003 that the enumeration test
    // configures.
    std::shared_ptr<FakeUsbDevice> device = backend.Plug(kPath, {0x1a2b, 0x0003});
};

} // namespace

TEST_F(UsbStreamTest, SilentDeviceEndsAReadByEachStreamsRule)
{
    CWinUsbHostStream winUsb;
    ASSERT_TRUE(winUsb.Open(kPath, OpenRead | OpenWrite));
    ASSERT_TRUE(winUsb.SetTimeouts(150, 100));
    char buffer[64];
    auto start = Clock::now();
    EXPECT_EQ(winUsb.Read(buffer, 64), 0u);
    // CWinUsbHostStream ends a read with no data as code 1460, the bulk stream below as 38; both
    // count as a time-out and both wait out the 150 ms.
    EXPECT_EQ(winUsb.GetLastError(), 1460u);
    EXPECT_TRUE(winUsb.IsTimeout());
    EXPECT_GE(MsSince(start), 140);
    EXPECT_LT(MsSince(start), 1000);
    winUsb.Close();

    CUsbHostStream bulk;
    ASSERT_TRUE(bulk.Open(kPath, OpenRead | OpenWrite));
    ASSERT_TRUE(bulk.SetTimeouts(150, 100));
    start = Clock::now();
    EXPECT_EQ(bulk.Read(buffer, 64), 0u);
    EXPECT_EQ(bulk.GetLastError(), 38u);
    EXPECT_TRUE(bulk.IsTimeout());
    EXPECT_GE(MsSince(start), 140);
}

TEST_F(UsbStreamTest, WinUsbReadCancelledAfterPartOfTheDataReturnsWhatCame)
{
    CWinUsbHostStream stream;
    ASSERT_TRUE(stream.Open(kPath, OpenRead | OpenWrite));
    ASSERT_TRUE(stream.SetTimeouts(-1, 100));
    device->Send(Counting(10));
    // A cancel issued before any read is not kept, so the read below is not ended at once.
    stream.CancelIo(); // before the read: forgotten
    std::thread canceller([&stream] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stream.CancelIo();
    });
    QByteArray buffer(64, '\0');
    // The ten bytes already sent come back with code 1460 once the cancel lands 100 ms later;
    // without a read time-out the read would otherwise go on waiting for all 64.
    EXPECT_EQ(stream.Read(buffer.data(), 64), 10u);
    canceller.join();
    EXPECT_EQ(stream.GetLastError(), 1460u);
    EXPECT_EQ(buffer.left(10), Counting(10));

    // The same through the read time-out.
    ASSERT_TRUE(stream.SetTimeouts(100, 100));
    device->Send(Counting(10));
    EXPECT_EQ(stream.Read(buffer.data(), 64), 10u);
    EXPECT_EQ(stream.GetLastError(), 1460u);
}

TEST_F(UsbStreamTest, ByteWiseReadsGetWholePacketsFromTheBus)
{
    CWinUsbHostStream stream;
    ASSERT_TRUE(stream.Open(kPath, OpenRead | OpenWrite));
    const QByteArray message = Counting(70);
    device->SendMessage(message);
    QByteArray got;
    for (int i = 0; i < 70; ++i) {
        char c = 0;
        ASSERT_EQ(stream.Read(&c, 1), 1u) << "byte " << i;
        got.append(c);
    }
    EXPECT_EQ(got, message);
    std::lock_guard lock(device->mutex);
    for (int request : device->inRequests) {
        // Each IN request asks for a multiple of 64 bytes even though single bytes are read, so
        // the stream keeps the rest of a packet for later reads.
        EXPECT_EQ(request % 64, 0) << request;
    }
}

TEST_F(UsbStreamTest, WinUsbIgnoresShortAndEmptyPacketsUntilTheCountIsThere)
{
    CWinUsbHostStream stream;
    ASSERT_TRUE(stream.Open(kPath, OpenRead | OpenWrite));
    ASSERT_TRUE(stream.SetTimeouts(-1, 100));
    std::thread feeder([this] {
        for (const QByteArray &p : {QByteArray(), QByteArray("ab"), QByteArray(), QByteArray("cdef")}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            device->Send(p);
        }
    });
    char buffer[6];
    // The empty and short packets arrive 20 ms apart; the read without a time-out keeps going
    // until all six bytes are in, with no error.
    EXPECT_EQ(stream.Read(buffer, 6), 6u);
    feeder.join();
    EXPECT_EQ(stream.GetLastError(), 0u);
    EXPECT_EQ(QByteArray(buffer, 6), QByteArray("abcdef"));

    // The bulk-driver stream ends a read at a transfer that brought nothing.
    stream.Close();
    CUsbHostStream bulk;
    ASSERT_TRUE(bulk.Open(kPath, OpenRead | OpenWrite));
    device->Send(QByteArray());
    EXPECT_EQ(bulk.Read(buffer, 6), 0u);
    // An empty transfer ends the bulk stream's read at once with 0 bytes and code 38.
    EXPECT_EQ(bulk.GetLastError(), 38u);
}

TEST_F(UsbStreamTest, WritesEndFullPacketsWithAZeroLengthPacketOnWinUsbOnly)
{
    CWinUsbHostStream winUsb;
    ASSERT_TRUE(winUsb.Open(kPath, OpenRead | OpenWrite));
    EXPECT_EQ(winUsb.Write(Counting(64).constData(), 64), 64u);
    EXPECT_EQ(winUsb.Write(Counting(63).constData(), 63), 63u);
    winUsb.Close();
    CUsbHostStream bulk;
    ASSERT_TRUE(bulk.Open(kPath, OpenRead | OpenWrite));
    EXPECT_EQ(bulk.Write(Counting(128).constData(), 128), 128u);

    std::lock_guard lock(device->mutex);
    ASSERT_EQ(device->written.size(), 3u);
    EXPECT_EQ(device->written[0].data, Counting(64));
    // Only the WinUSB write of exactly one full packet is followed by a zero-length packet; 63
    // bytes need none, and the bulk stream sends none even for 128 bytes, which it hands over as a
    // single entry.
    EXPECT_TRUE(device->written[0].zeroPacket);
    EXPECT_FALSE(device->written[1].zeroPacket);
    EXPECT_FALSE(device->written[2].zeroPacket);
}

TEST_F(UsbStreamTest, WriteThatTheDeviceNeverTakesTimesOut)
{
    CWinUsbHostStream stream;
    ASSERT_TRUE(stream.Open(kPath, OpenRead | OpenWrite));
    device->acceptWrites = false;
    const auto start = Clock::now();
    EXPECT_EQ(stream.Write("cmd", 3), 0u);
    EXPECT_EQ(stream.GetLastError(), 1460u);
    EXPECT_GE(MsSince(start), 90);
    EXPECT_LT(MsSince(start), 1000);
}

TEST_F(UsbStreamTest, OpenFindsThePipesTheFlagsAskFor)
{
    CWinUsbHostStream readOnly;
    ASSERT_TRUE(readOnly.Open(kPath, OpenRead));
    // Opened for reading only, so no OUT pipe is set up and a write yields code 29 through CodeOf.
    EXPECT_EQ(CodeOf([&] { readOnly.Write("x", 1); }), 29u);
    // Opening a stream that is already open fails with code 50.
    EXPECT_FALSE(readOnly.Open(kPath, OpenRead));
    EXPECT_EQ(readOnly.GetLastError(), 50u);

    // Reopen after the instrument came back.
    readOnly.Close();
    EXPECT_FALSE(readOnly.IsOpen());
    EXPECT_TRUE(readOnly.Reopen());

    CWinUsbHostStream missing;
    EXPECT_EQ(CodeOf([&] { missing.Open(QStringLiteral("usb:9-9"), OpenRead | OpenWrite); }), 2u);
    EXPECT_FALSE(missing.IsOpen());

    // A device without a bulk OUT endpoint cannot be opened for writing.
    device->endpoints = {{0x81, 2, 64}, {0x82, 3, 8}};
    CWinUsbHostStream noOut;
    EXPECT_THROW(noOut.Open(kPath, OpenRead | OpenWrite), FileException);
    EXPECT_FALSE(noOut.IsOpen());
}

TEST_F(UsbStreamTest, EnumerationListsTheDevicesOfTheConfiguredIds)
{
    QStringList paths{QStringLiteral("stale")};
    EXPECT_EQ(EnumWinUsbDevices(paths), 0u);
    EXPECT_TRUE(paths.isEmpty());

    backend.Plug(QStringLiteral("usb:2-1"), {0x1a2b, 0x0099});
    SetWinUsbDeviceIds({{0x1a2b, 0x0003}});
    EXPECT_EQ(EnumWinUsbDevices(paths), 0u);
    // Only the device with the configured product id is listed, not usb:2-1.
    EXPECT_EQ(paths, QStringList{kPath});
    EXPECT_EQ(EnumBulkUsbDevices(paths), 0u);
    EXPECT_TRUE(paths.isEmpty());
    SetWinUsbDeviceIds({});
}

TEST(RealUsbBackends, AnswerForDevicesThatAreNotThere)
{
    // Whatever this machine has attached: no device carries these ids, and
    // the answer is a list or an error, never a crash or a leak.
    QStringList paths;
    // No device is expected to carry the ids 0xFFFF and 0xFFFE; the returned code is printed only
    // if a path shows up in the list.
    const std::uint32_t usb = GetUsbBackend().List({{0xFFFF, 0xFFFE}}, paths);
    EXPECT_TRUE(paths.isEmpty()) << usb;
    std::uint32_t error = 0;
    EXPECT_EQ(GetUsbBackend().Open(QStringLiteral("usb:250-9.9.9"), error), nullptr);
    // A failed open returns nullptr and must set a nonzero error.
    EXPECT_NE(error, 0u);

    const std::uint32_t hid = GetHidBackend().List(0xFFFF, paths);
    EXPECT_TRUE(paths.isEmpty()) << hid;
    EXPECT_EQ(GetHidBackend().Open(QStringLiteral("/dev/hidraw-none"), error), nullptr);
    EXPECT_NE(error, 0u);
}

/*
 * Plugs a fake HID probe, opens it through the USB host probe control and attaches the Galvastor2
 * driver to it, then checks ReadProbeData. Input queued before the first read is thrown away.
 * Eight bytes gathered from two reports come back with the last report's number as the status, and
 * fewer than eight bytes fail. Destroying the driver closes every handle it opened.
 */
#include "drivers/Galvastor2Device.h"
#include "drivers/RegisterDrivers.h"

#include "streams/UsbHostProbeControl.h"
#include "streams/UsbHostProbeManager.h"
#include "tests/streams/FakeHid.h"

#include <gtest/gtest.h>

using namespace Device;

TEST(Galvastor2Probe, ReadsEightBytesOfItsDataChannelWithTheReportStatus)
{
    RegisterClassicDrivers();
    StreamIO::ResetProbeEvent(QStringLiteral("ZuvCloseEvent"));
    const QString path = QStringLiteral("/dev/hidraw5");
    FakeHidBackend backend;
    const std::shared_ptr<FakeHidProbe> probe = backend.Plug(path, 0x1234);
    auto control = std::make_unique<StreamIO::CUsbHostProbeControl>();
    ASSERT_TRUE(control->Open(path, StreamIO::OpenRead | StreamIO::OpenWrite));
    std::unique_ptr<CZvDevice> driver(CreateDevice(DevGalvastor2));
    ASSERT_TRUE(driver->Attach(control.release(), PortUsb));
    auto &device = dynamic_cast<CGalvastor2Device &>(*driver);

    // Opening the channel throws away what the probe sent before.
    probe->QueueInput(2, "stale");
    std::array<std::uint8_t, 8> out{};
    int status = -1;
    // Only the stale report is queued, so this read finds nothing and fails after its 50 ms
    // timeout.
    EXPECT_FALSE(device.ReadProbeData(out, status, 50));
    probe->QueueInput(3, "12345");
    probe->QueueInput(4, "678");
    ASSERT_TRUE(device.ReadProbeData(out, status, 200));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(out.data()), 8), QByteArray("12345678"));
    // The status is that of the last report read, 4, not that of the first.
    EXPECT_EQ(status, 4);

    // The channel stays open; fewer than eight bytes fail.
    probe->QueueInput(5, "abc");
    EXPECT_FALSE(device.ReadProbeData(out, status, 100));
    {
        std::lock_guard lock(probe->mutex);
        EXPECT_EQ(probe->openHandles, 2); // the control stream's and the data channel's
    }
    // Destroying the driver must close both the control stream's handle and the data channel's
    // handle.
    driver.reset();
    std::lock_guard lock(probe->mutex);
    EXPECT_EQ(probe->openHandles, 0);
}

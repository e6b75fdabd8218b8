/*
 * Tests behaviour shared by drivers, through a small driver defined here and through the platform
 * driver. It covers the empty serial number before identification, the single-entry contents list,
 * logout without a link, which blocks the platform write programs, and the order of checks when
 * entering a mode with status text only. SmallDriver counts Identify calls and sets its signature
 * and version on each one, so a test can tell whether GetContents had to identify first.
 */
#include "DriverLink.h"

#include "device/Callback.h"
#include "device/DeviceThread.h"
#include "device/PackageHeader.h"
#include "device/PlatformDevice.h"

using namespace Device;

namespace {

// A driver with a one-entry contents list and the shared logout, counting
// how often it is asked to identify.
class SmallDriver : public CZvDevice
{
public:
    SmallDriver() : CZvDevice(DevGlossLive, QStringLiteral("Small"), PortSerial, 25) {}
    CZvDevice *CreateInstance() const override { return new SmallDriver; }
    // Sets the signature and version even when identifies is false, so a failing identification
    // still counts and fills the fields.
    bool Identify(TDeviceIdent &) override
    {
        ++identified;
        signature = QStringLiteral("19000001");
        version = QStringLiteral("2.3.4");
        return identifies;
    }
    QString GetInfoText() override { return {}; }
    QString GetSerialNumber() const override { return {}; }
    // Hands the current signature and version to the shared helper, which decides from them
    // whether to call Identify.
    bool GetContents(CContents &out) override { return SingleEntryContents(out, signature, version); }
    bool RemoteLogout() override { return LogoutAndClear(); }
    // Writes m_login directly so the logout test can start from a filled login.
    void SetLogin(const TDeviceLogin &login) { m_login = login; }

    QString signature;
    QString version;
    bool identifies = true;
    int identified = 0;
};

} // namespace

using SharedOperations = DriverLink;

TEST_F(SharedOperations, SerialNumberIsEmptyBeforeTheFirstIdentification)
{
    Device::RegisterModuleDrivers();
    // Each type comes from the driver registry filled above and must report an empty serial number
    // before any Identify.
    for (NTypes type : {DevPlatform, DevHarvoltDID, DevRikoschLive, DevUCILive, DevSilverRikoschLive,
                        DevPaperRikoschLive, DevRockRikoschLive, DevKardoCorrosion}) {
        SCOPED_TRACE(type);
        std::unique_ptr<CZvDevice> device(CreateDevice(type));
        ASSERT_NE(device, nullptr);
        EXPECT_TRUE(device->GetSerialNumber().isEmpty());
    }
}

TEST_F(SharedOperations, SingleEntryContentsIdentifiesOnlyWithoutSignature)
{
    SmallDriver driver;
    driver.signature = QStringLiteral("19000001");
    driver.version = QStringLiteral("1.0");
    CContents contents;
    // Three entries beforehand show that the helper trims the list to one.
    contents.entries.resize(3);
    ASSERT_TRUE(driver.GetContents(contents));
    EXPECT_EQ(driver.identified, 0);
    ASSERT_EQ(contents.Count(), 1);
    EXPECT_EQ(contents.entries[0].kind, KindApplication);
    EXPECT_EQ(contents.entries[0].presentFlags, 1);
    EXPECT_EQ(contents.entries[0].order, 1);
    EXPECT_EQ(contents.entries[0].version, CVersion(QStringLiteral("1.0")));

    // Without a signature it identifies first and takes the version it got.
    SmallDriver fresh;
    ASSERT_TRUE(fresh.GetContents(contents));
    EXPECT_EQ(fresh.identified, 1);
    EXPECT_EQ(contents.entries[0].version, CVersion(QStringLiteral("2.3.4")));

    SmallDriver failing;
    failing.identifies = false;
    // The failed call leaves the one-entry list from the previous call as it was.
    EXPECT_FALSE(failing.GetContents(contents));
    EXPECT_EQ(contents.Count(), 1);
}

TEST_F(SharedOperations, LogoutWithoutLinkClearsTheLoginAndFails)
{
    SmallDriver driver;
    // A filled login, accepted flag included, must compare equal to a default-constructed one
    // after the failed logout.
    driver.SetLogin({QStringLiteral("user"), QStringLiteral("secret"), TDeviceLogin::FlagAccepted, 7});
    EXPECT_FALSE(driver.RemoteLogout());
    EXPECT_EQ(driver.GetLogin(), TDeviceLogin{});

    CPlatformDevice platform;
    EXPECT_FALSE(platform.RemoteLogout());
    EXPECT_EQ(platform.GetLogin(), TDeviceLogin{});
}

TEST_F(SharedOperations, PlatformWriteProgramsOnlyBlocksWithTheProgramBit)
{
    // C1F802 is answered with one zero byte, and any other binary message with 03102700.
    peer.SetFallback([](const KvTest::PeerMessage &m) -> std::optional<QByteArray> {
        if (m.bytes == QByteArray::fromHex("C1F802"))
            return QByteArray(1, '\0');
        if (m.kind == KvTest::PeerMessage::Binary)
            return QByteArray::fromHex("03102700");
        return std::nullopt;
    });
    struct Case
    {
        std::uint8_t leave;
        std::uint8_t kind;
        bool callback;
        bool programs;
        int stage;
    };
    // Rows: leave 0x00 sends nothing at all; leave 0x40 programs with or without a callback. With
    // a callback, kind 0x62 reports stage 3 and kind 0x61 reports stage 2.
    const Case cases[] = {
        {0x00, 0x61, true, false, 0},
        {0x40, 0x61, false, true, 0},
        {0x40, 0x62, true, true, 3},
        {0x40, 0x61, true, true, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        // The value returned by the scaling is held in shortTimeouts for the body of each pass.
        const auto shortTimeouts = CZvCommands::ScaleTimeoutsForTesting(0.25);
        auto device = std::make_unique<CPlatformDevice>();
        auto serial = std::make_unique<StreamIO::CRs232Stream>();
        // Each pass opens the fixture's port with the platform driver's own port settings and
        // hands the stream to the device.
        ASSERT_TRUE(serial->OpenPort(Port, StreamIO::OpenRead | StreamIO::OpenWrite, device->GetPortSettings()));
        ASSERT_TRUE(device->Attach(serial.release(), PortSerial));
        StepRecorder recorder;
        recorder.m_stepProgress = true;
        if (c.callback)
            device->SetCallback(&recorder);
        peer.ClearLog();
        SBlockDescriptor block;
        block.leaveMode = c.leave;
        block.payloadKind = c.kind;
        EXPECT_EQ(device->UpdateWrite(block), ErrOk);
        EXPECT_EQ(peer.Log().contains(QByteArray::fromHex("C1F802")), c.programs);
        if (!c.programs)
            EXPECT_TRUE(peer.Log().isEmpty());
        if (c.stage != 0)
            EXPECT_NE(std::find(recorder.stages.begin(), recorder.stages.end(), c.stage), recorder.stages.end());
        // Detaches the recorder before it goes out of scope, so the device no longer points at it.
        device->DetachCallback();
    }
}

TEST_F(SharedOperations, StatusOnlyEnterModeChecksTheLinkBeforeTheAbortFlag)
{
    auto &device = Attach(DevRikoschLive);
    StepRecorder recorder;
    device.SetCallback(&recorder);
    CPackageHeader package;
    SBlockDescriptor block;
    // The suffix is appended to the status message, as the expected text shows.
    device.SetStatusSuffix(QStringLiteral(" [1/2]"));
    EXPECT_EQ(device.UpdateEnterMode(package, block), ErrOk);
    EXPECT_EQ(recorder.messages,
              QStringList{QStringLiteral("Set the device into the appropriate operation mode. [1/2]")});

    recorder.messages.clear();
    AbortDeviceThread(0);
    // With the abort flag set and the link present, the call returns ErrAborted before showing any
    // message.
    EXPECT_EQ(device.UpdateEnterMode(package, block), ErrAborted);
    EXPECT_TRUE(recorder.messages.isEmpty());

    // Without its stream the driver is not ready, aborted or not.
    std::unique_ptr<StreamIO::CIoStream> detached(device.Detach());
    // ErrNotReady wins over the abort flag, so the link is checked first.
    EXPECT_EQ(device.UpdateEnterMode(package, block), ErrNotReady);
    // The abort flag is cleared here so it does not carry over into later calls.
    ClearDeviceThreadAbort();
    // None of the three calls sends anything to the peer.
    EXPECT_TRUE(peer.Log().isEmpty());
    device.DetachCallback();
}

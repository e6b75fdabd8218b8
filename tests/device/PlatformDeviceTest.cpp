/*
 * Tests CPlatformDevice against the instrument simulator through the SimLinkTest fixture, and
 * against a ScriptedStream when exact bytes matter. The tests cover parsing the
 * semicolon-separated identity answer, login and logout, the state check, file transfer in remote
 * mode, and the update checks. They also cover the update steps, which run in the order
 * UpdateEnterMode, UpdateTransfer, UpdateWrite, UpdateLeaveMode, UpdateFinish. Configure changes
 * the simulator's behaviour between calls, SetFault makes one command fail, and ScaleTimeouts
 * shortens the protocol time-outs so that failures come quickly.
 */
#include "SimLink.h"
#include "ScriptedStream.h"

#include "device/Callback.h"
#include "device/DeviceThread.h"
#include "device/PackageHeader.h"
#include "device/PlatformDevice.h"
#include "platform/StringTable.h"

using namespace Device;
using InstrumentSim::Fault;

namespace {

class PlatformDeviceSim : public SimLinkTest
{
protected:
    // A driver attached to the simulator over Ethernet, as the search leaves it.
    std::unique_ptr<CPlatformDevice> Attached()
    {
        // release gives up the test's hold on the link before the raw pointer is passed to Attach.
        auto driver = std::make_unique<CPlatformDevice>();
        EXPECT_TRUE(driver->Attach(OpenLink().release(), PortEthernet));
        return driver;
    }
};

// Keeps each message and each (percent, stage) progress pair. The m_stepProgress flag checked
// later comes from CCallback, not from this class.
class RecordingCallback : public CCallback
{
public:
    void OnDeviceFound(CZvDevice *) override {}
    void OnMessage(const QString &text) override { messages << text; }
    void OnFinished(const QString &, int) override {}
    void OnProgress(int percent, int stage, int) override { progress.emplace_back(percent, stage); }
    QStringList messages;
    std::vector<std::pair<int, int>> progress;
};

} // namespace

TEST_F(PlatformDeviceSim, IdentifyStoresTheTenFieldsAndChecksTheFamily)
{
    // The identity answer has ten fields. The signature field is parsed as hex and also kept as
    // text, and an empty field can come back as "-", as the OS version shows.
    Configure(
        [](InstrumentSim::Config &c) { c.identityAnswer = QByteArray("Raveruda;A3;SN1;0D020100;2.3.0.0;;B1;-;de;"); });
    auto driver = Attached();
    TDeviceIdent ident;
    ASSERT_TRUE(driver->Identify(ident));
    EXPECT_EQ(ident, (TDeviceIdent{QStringLiteral("Raveruda"), QStringLiteral("2.3.0.0"), QStringLiteral("SN1")}));
    TDeviceInfo info;
    driver->GetDeviceInfo(info);
    EXPECT_EQ(info.hwRevision, QStringLiteral("A3"));
    EXPECT_EQ(info.signature, 0x0D020100u);
    EXPECT_EQ(info.signatureText, QStringLiteral("0D020100"));
    EXPECT_EQ(info.osVersion, QStringLiteral("-"));
    EXPECT_EQ(info.bootloaderVersion, QStringLiteral("B1"));
    EXPECT_EQ(info.multimediaVersion, QStringLiteral("-"));
    EXPECT_EQ(info.localization, QStringLiteral("de"));
    EXPECT_EQ(info.timezoneId, QString());
    EXPECT_EQ(driver->GetSerialNumber(), QStringLiteral("SN1"));

    // A multimedia version "-" is listed as 0.0.0.0.
    CContents contents;
    ASSERT_TRUE(driver->GetContents(contents));
    // Three entries come back: the operating system, the firmware version from the identity
    // answer, and the multimedia entry.
    ASSERT_EQ(contents.Count(), 3);
    EXPECT_EQ(contents.entries[0].kind, KindOperatingSystem);
    EXPECT_EQ(contents.entries[1].version, CVersion(QStringLiteral("2.3.0.0")));
    EXPECT_EQ(contents.entries[2].kind, KindMultimedia);
    EXPECT_EQ(contents.entries[2].version, CVersion(QStringLiteral("0.0.0.0")));
    EXPECT_EQ(contents.entries[2].order, 0);

    // The signature's top byte changes from 0x0D, which is the family code 13 checked at the end
    // of this file, to 0x0E.
    Configure(
        [](InstrumentSim::Config &c) { c.identityAnswer = QByteArray("Raveruda;A3;SN1;0E020100;2.3.0.0;;B1;-;de;"); });
    EXPECT_FALSE(driver->Identify(ident)) << "another family";
}

TEST_F(PlatformDeviceSim, IdentifyTurnsACrLfInstrumentToCrOnly)
{
    // The simulator starts out ending its lines with CR LF. After Identify it should be using CR
    // only, while the info text the driver builds still uses CR LF between lines.
    Configure([](InstrumentSim::Config &c) { c.crlf = true; });
    auto driver = Attached();
    TDeviceIdent ident;
    ASSERT_TRUE(driver->Identify(ident));
    EXPECT_EQ(ident.serialNumber, QStringLiteral("RV10-0042"));
    EXPECT_FALSE(sim->CrLf());
    EXPECT_TRUE(
        driver->GetInfoText().startsWith(QLatin1String("Device type:\tRaveruda\r\nSerial number:\tRV10-0042\r\n")));
    EXPECT_TRUE(driver->GetInfoText().endsWith(QLatin1String("Signature:\t0D020100")));

    // The identity command gets no answer. With time-outs cut to 2% the failure arrives almost at
    // once.
    sim->SetFault(QStringLiteral("@ID@"), Fault::Silence);
    ScaleTimeouts(0.02);
    EXPECT_FALSE(driver->Identify(ident));
}

TEST_F(PlatformDeviceSim, LoginSucceedsWithoutPasswordOrWithAnAcceptedOne)
{
    auto driver = Attached();
    // Login flags 0 and 5 are accepted and 1 is refused. In every case the stored flags gain
    // FlagWorkspace and the password is kept.
    for (int flags : {0, 5, 1}) {
        Configure([flags](InstrumentSim::Config &c) { c.loginFlags = flags; });
        TDeviceLogin login;
        login.user = QStringLiteral("Inspector");
        login.password = QStringLiteral("secret");
        EXPECT_EQ(driver->RemoteLogin(login), flags != 1) << flags;
        EXPECT_EQ(driver->GetLogin().flags, flags | TDeviceLogin::FlagWorkspace) << flags;
        EXPECT_EQ(driver->GetLogin().password, QStringLiteral("secret")) << "kept for the login check";
    }
    // Logout resets the stored login to its defaults and sends RLGO exactly once.
    EXPECT_TRUE(driver->RemoteLogout());
    EXPECT_EQ(driver->GetLogin(), TDeviceLogin{});
    EXPECT_EQ(sim->Commands(QStringLiteral("RLGO")).size(), 1u);

    // A driver with no link refuses both calls.
    CPlatformDevice unattached;
    TDeviceLogin login;
    EXPECT_FALSE(unattached.RemoteLogin(login));
    EXPECT_FALSE(unattached.RemoteLogout());
}

TEST_F(PlatformDeviceSim, StateCheckIdentifiesAndLogsInAgain)
{
    auto driver = Attached();
    TDeviceLogin login;
    login.user = QStringLiteral("Inspector");
    login.password = QStringLiteral("secret");
    ASSERT_TRUE(driver->RemoteLogin(login));
    TDeviceIdent ident;
    int wait = -1;
    // Pass 1 identifies, logs in again with the stored password and asks for no wait. Pass 2 fails
    // and asks the caller to wait 70000 ms, and pass 3 succeeds.
    EXPECT_TRUE(driver->CheckState(ident, 1, &wait));
    EXPECT_EQ(wait, 0);
    EXPECT_EQ(ident.serialNumber, QStringLiteral("RV10-0042"));
    EXPECT_EQ(sim->LastLogin().password, QStringLiteral("secret")) << "the stored login is sent again";
    EXPECT_FALSE(driver->CheckState(ident, 2, &wait));
    EXPECT_EQ(wait, 70000);
    EXPECT_TRUE(driver->CheckState(ident, 3, &wait));
}

TEST_F(PlatformDeviceSim, DownloadRoadLocksListsAndReads)
{
    // A 5000-byte body is placed on the simulated instrument so the download can be compared byte
    // for byte.
    const QByteArray body = PatternBytes(5000);
    PutFile(QStringLiteral("s1.krd"), body);
    auto driver = Attached();
    driver->SetUtf8Mode(true);
    TDeviceIdent ident;
    ASSERT_TRUE(driver->Identify(ident));
    // Remote mode locks the instrument; it must be on before the directory listing and file
    // requests that follow.
    ASSERT_TRUE(driver->SetRemoteMode(true, 60000));
    QString listing;
    ASSERT_TRUE(driver->ListDirectory(0, listing));
    EXPECT_TRUE(listing.contains(QLatin1String("\"s1.krd\"")));
    SinkStream sink;
    // RequestFile writes the file body into the sink stream.
    ASSERT_TRUE(driver->RequestFile(DevicePath(QStringLiteral("s1.krd")), &sink));
    EXPECT_TRUE(sink.data == body);
    ASSERT_TRUE(driver->DeleteFile(DevicePath(QStringLiteral("s1.krd"))));
    ASSERT_TRUE(driver->SetRemoteMode(false, 0));
    // Leaving remote mode releases the lock on the instrument.
    EXPECT_FALSE(sim->RemoteLocked());
}

TEST_F(PlatformDeviceSim, UpdateCheckRefusesALowBatteryAndAForeignOs)
{
    auto driver = Attached();
    CPackageHeader package;
    package.m_deviceType = 0x0D020100;
    // A device type equal to the instrument's signature passes when no OS version is set in the
    // package.
    EXPECT_EQ(driver->UpdateCheck(package), ErrOk);

    // A battery reading of 3650 is refused only while the instrument runs on battery. The same
    // reading passes on mains power.
    Configure([](InstrumentSim::Config &c) {
        c.battery = QStringLiteral("3650");
        c.powerSource = QStringLiteral("BATTERY");
    });
    EXPECT_EQ(driver->UpdateCheck(package), ErrLowBattery);
    Configure([](InstrumentSim::Config &c) { c.powerSource = QStringLiteral("AC_LINE_ONLINE"); });
    EXPECT_EQ(driver->UpdateCheck(package), ErrOk);

    // The instrument runs OS 6.0.2.0: a newer one, or another major, is refused.
    for (const char *os : {"6.0.3.0", "5.0.0.0"}) {
        package.m_osVersion = CVersion(QLatin1String(os));
        EXPECT_EQ(driver->UpdateCheck(package), ErrOsVersion) << os;
    }
    package.m_osVersion = CVersion(QStringLiteral("6.0.1.0"));
    EXPECT_EQ(driver->UpdateCheck(package), ErrOk);

    package.m_deviceType = 0x0E020100;
    // The device type differs only in the top byte, 0x0E instead of 0x0D, and is still refused.
    EXPECT_EQ(driver->UpdateCheck(package), ErrDeviceType);
}

TEST_F(PlatformDeviceSim, UpdateStepsTransferInChunksProgramAndRestart)
{
    // At 8192 bytes per chunk, 20000 bytes go over as 8192 + 8192 + 3616.
    const QByteArray data = PatternBytes(20000, 3);
    ScriptedStream package({}, QStringLiteral("pkg"));
    package.input = data;
    auto driver = Attached();
    // Block data is read from this stream, which must be set before UpdateTransfer.
    ASSERT_TRUE(driver->SetUpdateFile(&package));

    SBlockDescriptor block;
    block.dataLength = 20000;
    block.enterMode = 2;
    block.leaveMode = 0x40 | 0x10; // program, then switch to mode 0: a restart
    block.payloadKind = 0x02;
    CPackageHeader header;
    // A package with one block has fewer than ten, so UpdateEnterMode turns on step-wise progress.
    header.m_blockCount = 1;

    RecordingCallback callback;
    ASSERT_TRUE(driver->SetCallback(&callback));
    EXPECT_EQ(driver->UpdateEnterMode(header, block), ErrOk);
    EXPECT_TRUE(callback.m_stepProgress) << "fewer than ten blocks";
    EXPECT_EQ(driver->UpdateTransfer(block), ErrOk);
    ASSERT_TRUE(KvTest::WaitUntil([&] { return sim->ReceivedBlocks().size() == 1; }));
    EXPECT_TRUE(sim->ReceivedBlocks()[0] == data);
    const QByteArray head = sim->Commands(QStringLiteral("F8.01")).back();
    // 00 20 00 encodes 0x2000 = 8192 whichever way the three bytes are read.
    EXPECT_EQ(head.mid(8, 3), QByteArray("\x00\x20\x00", 3)) << "8192-byte chunks";

    // With the callback gone, UpdateWrite must still program the block.
    driver->DetachCallback();
    EXPECT_EQ(driver->UpdateWrite(block), ErrOk) << "programmed without a callback too";
    EXPECT_TRUE(KvTest::WaitUntil([&] { return sim->ProgrammedBlocks() == 1; }));

    EXPECT_EQ(driver->UpdateLeaveMode(header, block), ErrOk);
    // The switch to mode 0 gets no answer, so the test polls the simulator's mode instead.
    EXPECT_TRUE(KvTest::WaitUntil([&] { return sim->OperatingMode() == 0; })) << "the switch has no answer";
    EXPECT_NE(driver->GetStream(), nullptr);
    // Because the instrument restarts, UpdateFinish releases both the stream and the command
    // layer.
    EXPECT_EQ(driver->UpdateFinish(), ErrOk);
    EXPECT_EQ(driver->GetStream(), nullptr) << "the instrument restarts: the link is dropped";
    EXPECT_EQ(driver->GetCommands(), nullptr);
    driver->DetachUpdateFile();
}

// A switch the instrument cannot time, or a sub-command it refuses or leaves
// unanswered, ends the step with the mode-change failure.
TEST_F(PlatformDeviceSim, EnterModeFailsWithTheModeChangeCodeWhenTheSwitchFails)
{
    // Time-outs run at 5% so the unanswered sub-command fails quickly.
    ScaleTimeouts(0.05);
    const struct
    {
        const char *command;
        Fault fault;
        unsigned switchTimeMs;
    } cases[] = {
        {"", Fault::None, 0},
        {"F4.00", Fault::Status, 50},
        {"F4.01", Fault::BadCount, 50},
        {"F4.03", Fault::Silence, 50},
    };
    // Each case either reports a switch time of 0 or makes one F4 sub-command fail once. Each must
    // give ErrModeChange with the instrument still in mode 12.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " switch time " + std::to_string(c.switchTimeMs));
        Configure([&](InstrumentSim::Config &config) { config.switchTimeMs = c.switchTimeMs; });
        sim->ClearFaults();
        // An empty command name marks the case that only sets the switch time to zero.
        if (*c.command) {
            sim->SetFault(QLatin1String(c.command), c.fault, 1);
        }
        auto driver = Attached();
        SBlockDescriptor block;
        block.enterMode = 2;
        CPackageHeader header;
        header.m_blockCount = 1;
        EXPECT_EQ(driver->UpdateEnterMode(header, block), ErrModeChange);
        EXPECT_EQ(sim->OperatingMode(), 12) << "no switch was performed";
    }
}

TEST_F(PlatformDeviceSim, AnAbortedFinishReportsTheAbortAndStillDropsARestartingLink)
{
    auto driver = Attached();
    SBlockDescriptor block;
    block.enterMode = 2;
    block.leaveMode = 0; // mode 0: the instrument restarts
    CPackageHeader header;
    // Leaving to mode 0 flags a restart, which UpdateFinish must act on.
    EXPECT_EQ(driver->UpdateLeaveMode(header, block), ErrOk);

    AbortDeviceThread(0);
    // The abort is reported, yet the restarting link is still dropped.
    EXPECT_EQ(driver->UpdateFinish(), ErrAborted);
    // The abort flag stays set until it is cleared, and it would otherwise cut short the tests
    // that follow.
    ClearDeviceThreadAbort();
    EXPECT_EQ(driver->GetStream(), nullptr);
    EXPECT_EQ(driver->GetCommands(), nullptr);
}

TEST(PlatformDevice, PowerInfoNeedsSevenFields)
{
    auto make = [](const char *answer) {
        // Expects the wake-up byte first, then answers GPOW with the given text.
        auto *stream = new ScriptedStream({ScriptedStream::Wake(), {"GPOW\r", QByteArray(answer) + '\r'}});
        auto driver = std::make_unique<CPlatformDevice>();
        EXPECT_TRUE(driver->Attach(stream, PortUsb));
        return driver;
    };
    TPowerInfo power;
    // Seven fields are accepted, and the empty third field is stored as "-".
    EXPECT_TRUE(make("3650;a;;c;d;e;BATTERY")->GetPowerInfo(power));
    EXPECT_EQ(power.Battery(), QStringLiteral("3650"));
    EXPECT_EQ(power.fields[2], QStringLiteral("-"));
    EXPECT_EQ(power.PowerSource(), QStringLiteral("BATTERY"));
    // Six fields are refused.
    EXPECT_FALSE(make("3650;a;b;c;d;e")->GetPowerInfo(power));
    // A trailing semicolon makes a seventh field but leaves it empty, and that is refused too.
    EXPECT_FALSE(make("3650;a;b;c;d;e;")->GetPowerInfo(power));
}

TEST(PlatformDevice, BuiltAsTypeTenOverUsbAndEthernet)
{
    CPlatformDevice driver;
    EXPECT_EQ(driver.GetTypeId(), DevPlatform);
    EXPECT_EQ(driver.GetDisplayName(), QStringLiteral("Raveruda"));
    EXPECT_EQ(driver.GetPortMask(), 6u);
    EXPECT_EQ(driver.GetFamilyCode(), 13);
    EXPECT_EQ(driver.GetPortSettings()->baudRate, 19200u);
    EXPECT_TRUE(driver.GetClassFlag());
    // CreateInstance returns a new CPlatformDevice that the caller owns.
    std::unique_ptr<CZvDevice> copy(driver.CreateInstance());
    EXPECT_NE(dynamic_cast<CPlatformDevice *>(copy.get()), nullptr);
    TDeviceIdent ident;
    EXPECT_FALSE(driver.Identify(ident)) << "nothing attached";
}

/*
 * Drives the global DeviceConnection against a simulated instrument on a loopback address. A fake
 * wizard searches over Ethernet for that address, and a fake firmware check counts how often it is
 * created, started and destroyed. The tests cover connecting through the wizard and the
 * firmware-version comparison, reusing an instrument already held, dropping it when verification
 * fails, and a cancelled wizard. Each test uses its own loopback address, so simulators cannot
 * answer for one another. The fixture's TearDown disconnects after every test.
 */
#include "ConnectionFixture.h"

#include "device/ConnWizardSettings.h"

using namespace Device;

namespace {

using DeviceConnectionTest = ConnectionTest;

// The registry key that the connection gives the wizard for loading and saving; the first test
// also checks that it equals CConnWizardSettings::Key.
const QString kWizardKey = QStringLiteral("Software\\Zevrak\\ZvUpgrade\\Settings\\ConnWizard");

} // namespace

TEST_F(DeviceConnectionTest, ConnectRunsTheWizardForTheOwnInstrumentAndNotesNewFirmware)
{
    UseInstrumentAt(KvTest::LoopbackAddress(61));
    struct Case
    {
        const char *version;
        bool newFirmware;
    };
    // "2.3" packs as two 32-bit halves, below 2.2.0.0.
    const Case cases[] = {{"2.2.0.0", false}, {"2.2.0.1", true}, {"2.3.0", true}, {"2.3", false}};
    // Counts the connections made so far; after each Connect, started must equal it, and after
    // each Disconnect, destroyed must equal it. So every connection gets one check, and every
    // disconnect ends it.
    int connections = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        InstrumentSim::Config config = sim->GetConfig();
        config.appVersion = QString::fromLatin1(c.version);
        // The version is changed in the simulator between connections; each Connect reads it
        // again, and IsNewFirmware reflects the new value.
        sim->SetConfig(config);

        ASSERT_TRUE(DeviceConnection.Connect(false));
        ++connections;
        ASSERT_NE(DeviceConnection.GetDevice(), nullptr);
        EXPECT_EQ(DeviceConnection.IsNewFirmware(), c.newFirmware);
        // Each new connection after a disconnect starts one firmware check
        // for the driver it holds.
        EXPECT_EQ(firmwareLog.started, connections);
        EXPECT_EQ(firmwareLog.device, DeviceConnection.GetDevice());
        DeviceConnection.Disconnect();
        EXPECT_EQ(DeviceConnection.GetDevice(), nullptr);
        EXPECT_FALSE(DeviceConnection.IsNewFirmware());
        EXPECT_EQ(firmwareLog.destroyed, connections);
    }
    // Only the first five calls are compared, since each later connection appends its own. They
    // show the order: load settings, set type 10, turn express off, run modal, save.
    EXPECT_EQ(wizardLog.calls.mid(0, 5),
              (QStringList{QStringLiteral("load ") + kWizardKey, QStringLiteral("type 10"), QStringLiteral("express 0"),
                           QStringLiteral("modal"), QStringLiteral("save ") + kWizardKey}));
    EXPECT_EQ(CConnWizardSettings::Key, kWizardKey);
}

TEST_F(DeviceConnectionTest, AHeldInstrumentIsKeptTrustedOrAfterItAnswers)
{
    UseInstrumentAt(KvTest::LoopbackAddress(62));
    ASSERT_TRUE(DeviceConnection.Connect(false));
    CZvDevice *held = DeviceConnection.GetDevice();

    sim->ClearLog();
    // Connect(true) trusts the held instrument and sends no command; Connect(false) asks it once
    // with @ID@, keeps the same driver object and does not run the wizard again.
    EXPECT_TRUE(DeviceConnection.Connect(true));
    EXPECT_TRUE(sim->CommandLog().empty()) << "trusted: nothing is asked";
    EXPECT_TRUE(DeviceConnection.Connect(false));
    EXPECT_EQ(sim->Commands(QStringLiteral("@ID@")).size(), 1u);
    EXPECT_EQ(DeviceConnection.GetDevice(), held);
    EXPECT_EQ(wizardLog.runs, 1);

    // KeepAlive holds a remote lock on the instrument for 60 seconds; once disconnected, KeepAlive
    // fails and the lock is gone.
    EXPECT_TRUE(DeviceConnection.KeepAlive());
    EXPECT_TRUE(sim->RemoteLocked());
    EXPECT_EQ(sim->LockSeconds(), 60);
    DeviceConnection.Disconnect();
    EXPECT_FALSE(sim->RemoteLocked()) << "the lock is released on disconnect";
    EXPECT_FALSE(DeviceConnection.KeepAlive());
}

TEST_F(DeviceConnectionTest, AFailedVerificationDropsTheInstrumentButKeepsTheFirmwareCheck)
{
    UseInstrumentAt(KvTest::LoopbackAddress(63));
    ASSERT_TRUE(DeviceConnection.Connect(false));
    // With the simulator stopped, Verify fails and drops the driver, but the firmware check object
    // stays.
    sim->Stop();
    EXPECT_FALSE(DeviceConnection.Verify());
    EXPECT_EQ(DeviceConnection.GetDevice(), nullptr);
    EXPECT_TRUE(DeviceConnection.HasFirmwareCheck());

    // Restarted on the same address, reconnecting runs the wizard a second time but reuses the
    // kept firmware check: one created, one started.
    ASSERT_TRUE(sim->Start(KvTest::LoopbackAddress(63), InstrumentTcpPort)) << sim->ErrorString().toStdString();
    ASSERT_TRUE(DeviceConnection.Connect(false));
    EXPECT_EQ(wizardLog.runs, 2);
    EXPECT_EQ(firmwareLog.created, 1) << "no second firmware check";
    EXPECT_EQ(firmwareLog.started, 1);
}

TEST_F(DeviceConnectionTest, ACancelledWizardLeavesNoInstrumentAndStillStoresItsSettings)
{
    // Nothing listens at the address: the search ends empty and the wizard cancels.
    SetDeviceWizardFactory([this](StringId caption, int mode, std::uint16_t requirements) {
        // The factory checks the caption, the mode and the requirements that the connection passes
        // when it opens the wizard.
        EXPECT_EQ(caption, IdsSelectConnectDevice);
        EXPECT_EQ(mode, 2);
        EXPECT_EQ(requirements, 0);
        // Nothing listens at this address, so the search ends empty, the wizard returns its cancel
        // code, and Connect fails.
        return std::make_unique<SearchingWizard>(KvTest::LoopbackAddress(64), wizardLog);
    });
    SetFirmwareCheckFactory(
        [this](QObject *, const QString &) { return std::make_unique<RecordingFirmwareCheck>(firmwareLog); });
    EXPECT_FALSE(DeviceConnection.Connect(false));
    EXPECT_EQ(DeviceConnection.GetDevice(), nullptr);
    // The wizard's settings are saved even when it was cancelled, and no firmware check is created
    // without an instrument.
    EXPECT_EQ(wizardLog.calls.last(), QStringLiteral("save ") + kWizardKey);
    EXPECT_EQ(firmwareLog.created, 0);

    // Without a wizard there is nothing to connect.
    SetDeviceWizardFactory({});
    // With an empty factory no wizard can be built, so Connect fails.
    EXPECT_FALSE(DeviceConnection.Connect(false));
}

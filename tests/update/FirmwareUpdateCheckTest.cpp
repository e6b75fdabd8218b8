/*
 * Exercises the firmware update check end to end: a simulated instrument reached over a loopback
 * IP stream supplies the hardware id, a spawned FTP server holds the packages, and a message sink
 * collects what the check posts. The fixture clears both settings keys in SetUp and TearDown, so
 * the fail counters start absent unless a test writes them. A check is started with a device and
 * two message ids, and then Wait blocks for its result. Drain must run afterwards so that posted
 * messages reach the sink before they are compared. The last test drives the fail counters alone,
 * without any server or instrument.
 */
#include "FtpServer.h"
#include "MessageSink.h"
#include "tests/device_ui/RealBoxWatcher.h"

#include "device/PlatformDevice.h"
#include "platform/Registry.h"
#include "platform/StringTable.h"
#include "streams/IpStream.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TestEnv.h"
#include "tools/instrument-sim/Simulator.h"
#include "update/FirmwareUpdateCheck.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <atomic>

namespace {

// The key whose values FwUpdateFailCount and FwUpdateFailCountMax hold the fail counters; the
// check reports it as its RegistryKey.
const QString kSettingsKey = QStringLiteral("Software\\Zevrak\\Kardometer Vada\\Settings");

class FirmwareUpdateCheckTest : public ::testing::Test
{
protected:
    // Loopback address the simulator listens on, apart from the FTP server's 127.0.0.1.
    static constexpr const char *Address = "127.0.0.91";

    void SetUp() override
    {
        // Without the FTP server every check would only fail to connect, so the test is stopped
        // here.
        ASSERT_TRUE(server.Running());
        // Counters left by an earlier test would change when reminders come.
        ClearSettings();
        config.appVersion = QStringLiteral("2.3.0.0");
        config.osVersion = QStringLiteral("1.0.0");
        // The id the simulator reports; the check writes it as the lowercase hex folder name
        // "0a1b2c3d" below ZvUpgrade.
        config.hardwareId = 0x0A1B2C3D;
    }

    void TearDown() override
    {
        // sim is null when a test never made an instrument or RunCheck already released it.
        if (sim) {
            sim->Stop();
        }
        ClearSettings();
    }

    static void ClearSettings()
    {
        // Both the fail counters' key and the update server key are emptied; each maps to an INI
        // file and a group, and removing the group drops all its values.
        for (const QString &key : {kSettingsKey, UpdateSettingsKey()}) {
            const auto where = CRegistry::LocationOf(key);
            QSettings ini(where->file, QSettings::IniFormat);
            ini.remove(where->group);
        }
    }

    // The instrument's driver, identified over the simulator.
    std::unique_ptr<Device::CPlatformDevice> Instrument()
    {
        // The simulator is kept in the member so TearDown can stop it if the test ends early. Port
        // 0 lets the system pick a free port, which Port() reads back.
        sim = std::make_unique<InstrumentSim::Simulator>(config);
        EXPECT_TRUE(sim->Start(QLatin1String(Address), 0));
        auto driver = std::make_unique<Device::CPlatformDevice>();
        const QString name = QStringLiteral("IP:%1:%2").arg(QLatin1String(Address)).arg(sim->Port());
        EXPECT_TRUE(driver->Attach(new StreamIO::CIpStream(name, StreamIO::OpenRead | StreamIO::OpenWrite),
                                   Device::PortEthernet));
        return driver;
    }

    // Runs one check to its end with the given server settings.
    int RunCheck(const SUpdateSettings &settings)
    {
        auto device = Instrument();
        // Passing settings points the check at them directly, so a test can aim it at a closed
        // port or an empty host without touching the update key.
        CFirmwareUpdateCheck check(&sink, {}, settings);
        check.Start(device.get(), UM_DEVICE_APP_VERSION, UM_DEVICE_OS_VERSION, 0);
        const int result = check.Wait();
        // The check's messages are posted, so they reach the sink only once the event loop runs.
        sink.Drain();
        // Stopping and releasing here lets a test call RunCheck again, each time with a fresh
        // simulator.
        sim->Stop();
        sim.reset();
        return result;
    }

    static QStringList Counters()
    {
        const CRegistry registry(kSettingsKey);
        QStringList out;
        for (const char *name : {"FwUpdateFailCount", "FwUpdateFailCountMax"}) {
            const auto value = registry.ReadValue(QLatin1String(name));
            // A missing value, or one stored as something other than text, shows as "-".
            out << (value && value->kind == RegistryValue::String ? value->text : QStringLiteral("-"));
        }
        return out;
    }

    static void SetCounters(const QString &count, const QString &limit)
    {
        const CRegistry registry(kSettingsKey);
        registry.WriteString(QStringLiteral("FwUpdateFailCount"), count);
        registry.WriteString(QStringLiteral("FwUpdateFailCountMax"), limit);
    }

    FtpServer server;
    InstrumentSim::Config config;
    std::unique_ptr<InstrumentSim::Simulator> sim;
    MessageSink sink;
};

TEST_F(FirmwareUpdateCheckTest, OffersTheNewestPackageOfEachWatchedKind)
{
    const QString folder = QStringLiteral("ZvUpgrade/0a1b2c3d/");
    // Of the application packages 2.5.0 APP beats 2.4.0 FW, while both 2.9.0 names are refused for
    // the lowercase "fw" and the uppercase ".LOD". Of the OS packages 1.1.0 beats 1.0.0. The MFW
    // package and the installer fit no watched kind.
    for (const char *name : {"X-V2.5.0.APP.lod", "X-V2.4.0.FW.lod", "X-V1.1.0.OS.lod", "X-V2.9.0.fw.lod",
                             "X-V2.9.0.FW.LOD", "X-V3.0.0.MFW.lod", "Setup_V_9_0_0.exe", "X-V1.0.0.OS.lod"}) {
        server.Put(folder + QLatin1String(name), "package");
    }
    // The server and account come from the settings, as the application's
    // connections find them.
    const CRegistry update(UpdateSettingsKey());
    update.WriteString(QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    update.WriteString(QStringLiteral("Port"), QString::number(server.port));
    update.WriteString(QStringLiteral("User"), QLatin1String(FtpServer::User));
    update.WriteString(QStringLiteral("Password"), QLatin1String(FtpServer::Password));

    auto device = Instrument();
    // Built without settings, so it uses the Host, Port, User and Password just written.
    CFirmwareUpdateCheck check(&sink, {});
    check.Start(device.get(), UM_DEVICE_APP_VERSION, UM_DEVICE_OS_VERSION, 0);
    // Both are known right after Start, before the check ends.
    EXPECT_EQ(check.HardwareIdText(), QStringLiteral("0a1b2c3d"));
    EXPECT_EQ(check.RegistryKey(), kSettingsKey);
    device.reset(); // the check works on its own copies
    EXPECT_EQ(check.Wait(), CFirmwareUpdateCheck::ResultDone);
    sink.Drain();

    // One message for each watched kind, the OS message first, each under the id given to Start.
    const std::vector<MessageSink::Message> expected{{UM_DEVICE_OS_VERSION, 0x00010001, 0},
                                                     {UM_DEVICE_APP_VERSION, 0x00050002, 0}};
    EXPECT_EQ(sink.messages, expected);
    // Reaching the server sets the count to 0 and the limit to 100.
    EXPECT_EQ(Counters(), (QStringList{QStringLiteral("0"), QStringLiteral("100")}));
}

TEST_F(FirmwareUpdateCheckTest, AReachedServerWithoutTheFolderMeansNothingNewer)
{
    // Only the top folder exists, not the subfolder for the hardware id.
    server.MakeFolder(QStringLiteral("ZvUpgrade"));
    // Counters set beforehand show that reaching the server resets them even when nothing is
    // offered.
    SetCounters(QStringLiteral("7"), QStringLiteral("25"));
    KvTest::MessageBoxRecorder boxes;
    EXPECT_EQ(RunCheck(server.Settings()), CFirmwareUpdateCheck::ResultDone);
    // Both kinds are still posted, with zero parameters for nothing newer.
    const std::vector<MessageSink::Message> zeros{{UM_DEVICE_OS_VERSION, 0, 0}, {UM_DEVICE_APP_VERSION, 0, 0}};
    EXPECT_EQ(sink.messages, zeros);
    EXPECT_EQ(Counters(), (QStringList{QStringLiteral("0"), QStringLiteral("100")}));
    // A missing folder on a reached server raises no message box.
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(FirmwareUpdateCheckTest, AnUnknownHardwareIdOrNoServerChecksNothing)
{
    SetCounters(QStringLiteral("3"), QStringLiteral("50"));
    SUpdateSettings noHost = server.Settings();
    noHost.host.clear();
    SUpdateSettings closed = server.Settings();
    closed.port = FtpServer::ClosedPort();

    // With this id the check never starts, although the port would fail, so nothing is counted.
    config.hardwareId = 0xFFFFFFFF;
    {
        auto device = Instrument();
        CFirmwareUpdateCheck check(&sink, {}, closed);
        check.Start(device.get(), UM_DEVICE_APP_VERSION, UM_DEVICE_OS_VERSION, 0);
        EXPECT_FALSE(check.Started());
        // An unstarted check waits for nothing and gives ResultNone.
        EXPECT_EQ(check.Wait(), CFirmwareUpdateCheck::ResultNone);
        sim->Stop();
        sim.reset();
    }
    config.hardwareId = 0x0A1B2C3D;
    // An empty host fails the check but posts neither message and, unlike a closed port, leaves
    // the counters at 3 and 50.
    EXPECT_EQ(RunCheck(noHost), CFirmwareUpdateCheck::ResultFailed);
    sink.Drain();
    EXPECT_TRUE(sink.messages.empty());
    EXPECT_EQ(Counters(), (QStringList{QStringLiteral("3"), QStringLiteral("50")}));
}

TEST_F(FirmwareUpdateCheckTest, UnreachableServersAreCountedAndRemindedOf)
{
    SUpdateSettings closed = server.Settings();
    closed.port = FtpServer::ClosedPort();
    KvTest::MessageBoxRecorder boxes;

    // Without the key the first reminder comes at the second failure.
    EXPECT_EQ(RunCheck(closed), CFirmwareUpdateCheck::ResultFailed);
    // With neither value stored, the first failure writes a count of 1 and a limit of 1.
    EXPECT_EQ(Counters(), (QStringList{QStringLiteral("1"), QStringLiteral("1")}));
    EXPECT_TRUE(boxes.Boxes().empty());
    // A count of 2 is above the limit of 1, so this failure reminds, restarts the count at 0 and
    // sets the limit to 10.
    EXPECT_EQ(RunCheck(closed), CFirmwareUpdateCheck::ResultReminded);
    EXPECT_EQ(Counters(), (QStringList{QStringLiteral("0"), QStringLiteral("10")}));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_TRUE(boxes.Boxes()[0].text.startsWith(
        QStringLiteral("Repeatedly it was not possible to connect the PC to the Internet to check for newer "
                       "firmware or OS for the Raveruda device.\n")));
    // An information box with only an OK button.
    EXPECT_EQ(boxes.Boxes()[0].flags, unsigned(MB_OK | MB_ICONINFORMATION));

    // At 100 of 100 the next failure reminds and halves the limit.
    SetCounters(QStringLiteral("100"), QStringLiteral("100"));
    EXPECT_EQ(RunCheck(closed), CFirmwareUpdateCheck::ResultReminded);
    // 101 is above 100, so the limit halves to 50 and the count restarts at 0.
    EXPECT_EQ(Counters(), (QStringList{QStringLiteral("0"), QStringLiteral("50")}));

    // A limit stored as a number rather than as text counts as missing.
    const CRegistry registry(kSettingsKey);
    // The DWORD 3 is not read as a limit. The failure then counts 1 against a limit of 100 and
    // does not remind, unlike the empty key, where the limit became 1.
    registry.WriteDword(QStringLiteral("FwUpdateFailCountMax"), 3);
    EXPECT_EQ(RunCheck(closed), CFirmwareUpdateCheck::ResultFailed);
    EXPECT_EQ(Counters(), (QStringList{QStringLiteral("1"), QStringLiteral("100")}));
    // Failed checks post no version messages.
    EXPECT_TRUE(sink.messages.empty());
}

TEST_F(FirmwareUpdateCheckTest, TheReminderNeverHoldsUpADisconnect)
{
    SUpdateSettings closed = server.Settings();
    closed.port = FtpServer::ClosedPort();
    SetCounters(QStringLiteral("1"), QStringLiteral("1")); // this failure reminds
    RealBoxWatcher boxes;
    auto device = Instrument();
    // Held through a pointer so it can be destroyed while its box is due, as the instrument's
    // disconnect would do.
    auto check = std::make_unique<CFirmwareUpdateCheck>(&sink, QString(), closed);
    check->Start(device.get(), UM_DEVICE_APP_VERSION, UM_DEVICE_OS_VERSION, 0);
    // The counters are saved just before the box is due: the instrument
    // goes at that moment, and its checker with it.
    ASSERT_TRUE(KvTest::WaitUntil([] { return Counters().value(0) == QStringLiteral("0"); }));
    // Destroying the check here must not wait for the box to be closed.
    check.reset();
    // The box still appears afterwards; processing events lets the watcher see it.
    EXPECT_TRUE(KvTest::WaitUntil([&] {
        QCoreApplication::processEvents();
        return !boxes.texts.isEmpty();
    }));
    sink.Drain();
    ASSERT_EQ(boxes.texts.size(), 1);
    EXPECT_TRUE(boxes.texts[0].startsWith(QStringLiteral("Repeatedly it was not possible")));
}

TEST_F(FirmwareUpdateCheckTest, AFailedSettingsWriteNeverHoldsUpADisconnect)
{
    SUpdateSettings closed = server.Settings();
    closed.port = FtpServer::ClosedPort();
    auto device = Instrument();
    // A file where the settings' folder should be makes every write fail.
    const QString folder = QFileInfo(CRegistry::LocationOf(kSettingsKey)->file).absolutePath();
    const QString kept = folder + QStringLiteral(".kept");
    // An existing folder is moved aside so it can be put back at the end.
    ASSERT_TRUE(!QFileInfo::exists(folder) || QDir().rename(folder, kept));
    QFile blocker(folder);
    // An empty file now takes the folder's path.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    RealBoxWatcher boxes;
    // The real hook, noting a box asked for on the check's own thread.
    std::atomic<bool> askedByWorker{false};
    // The current hook is kept so the spy can forward every request to it, and the box is really
    // shown.
    const MessageBoxHook real = MessageBoxSlot().Get();
    const auto spy = MessageBoxSlot().Override([&](const MessageBoxRequest &box) {
        // Any thread but the application's main thread counts as the check's own.
        if (QThread::currentThread() != qApp->thread()) {
            askedByWorker = true;
        }
        return real(box);
    });
    auto check = std::make_unique<CFirmwareUpdateCheck>(&sink, QString(), closed);
    check->Start(device.get(), UM_DEVICE_APP_VERSION, UM_DEVICE_OS_VERSION, 0);
    // The counters' write fails at once against the closed port; the
    // instrument goes while its box is due, and its checker with it.
    KvTest::WaitUntil([&] { return askedByWorker.load(); }, 1000);
    check.reset();
    EXPECT_TRUE(KvTest::WaitUntil([&] {
        QCoreApplication::processEvents();
        return boxes.texts.size() == 2;
    }));
    sink.Drain();
    // One box for each of the two counters.
    const QString failed = QStringLiteral("The registry entry could not be written.");
    // With no counters stored, the failure writes both values, and each failed write shows its own
    // box.
    EXPECT_EQ(boxes.texts, (QStringList{failed, failed}));

    // The blocking file is removed and the kept folder moved back.
    QFile::remove(folder);
    ASSERT_TRUE(!QFileInfo::exists(kept) || QDir().rename(kept, folder));
}

TEST(FwFailCountersTest, RemindersThinOutOverFourHundredFailures)
{
    // RegisterSuccess starts from a count of 0 and a limit of 100, as a reached server does.
    SFwFailCounters counters;
    counters.RegisterSuccess();
    std::vector<int> reminders;
    std::vector<int> limits;
    for (int failure = 1; failure <= 400; ++failure) {
        // True when this failure reminds; the limit read right after is the new one.
        if (counters.RegisterFailure()) {
            reminders.push_back(failure);
            limits.push_back(counters.limit);
        }
    }
    // The first reminder comes at failure 101, just above the limit of 100. The next gaps are 51,
    // 26, 13, 7, 11 and 6, each one more than the limit set at the reminder before.
    const std::vector<int> firstReminders{101, 152, 178, 191, 198, 209, 215};
    ASSERT_GE(reminders.size(), firstReminders.size());
    EXPECT_EQ(std::vector<int>(reminders.begin(), reminders.begin() + 7), firstReminders);
    // The limits halve from 100 through 50, 25 and 12 to 6. After 6 comes 10 rather than 3, and
    // after 5 comes 10 again.
    EXPECT_EQ(std::vector<int>(limits.begin(), limits.begin() + 7), (std::vector<int>{50, 25, 12, 6, 10, 5, 10}));
    // From then on the limit alternates between 5 and 10.
    for (std::size_t i = 7; i < limits.size(); ++i) {
        EXPECT_EQ(limits[i], i % 2 ? 5 : 10) << i;
    }
    // The last gap again equals the limit set at the reminder before it, plus one.
    EXPECT_EQ(reminders.back() - reminders[reminders.size() - 2], limits[limits.size() - 2] + 1);
}

} // namespace

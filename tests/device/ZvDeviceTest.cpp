/*
 * Tests the CZvDevice base driver through TestDriver, a subclass whose identify result, hardware
 * id and revisions each test sets, using ScriptedStream or MemoryStream as the link and
 * RecordingCallback to capture messages and progress. The tests cover attaching and detaching
 * streams, argument checks made before any traffic, login state, state checks and info queries.
 * They also cover each update step: check, init, entering and leaving a mode, writing,
 * transferring, skipping and finishing. Binary traffic is scripted as exact frames. The abort flag
 * raised by AbortDeviceThread is lowered around every test, so one test's abort cannot reach
 * another.
 */
#include "device/Callback.h"
#include "device/DeviceThread.h"
#include "device/PackageHeader.h"
#include "device/ZvCommands.h"
#include "device/ZvDevice.h"

#include "MemoryStream.h"
#include "ScriptedStream.h"
#include "streams/Crc.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <vector>

using namespace Device;

namespace {

// Keeps only the low 8 bits of each value through the char conversion.
QByteArray Raw(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out.append(char(b));
    return out;
}

// A driver of the base alone, whose instrument-specific answers a test sets.
class TestDriver : public CZvDevice
{
public:
    // "Test" is the name GetInfoQuery reports when no stream is attached.
    TestDriver() : CZvDevice(DevHarvolt3Se, QStringLiteral("Test"), 7, 3) {}

    CZvDevice *CreateInstance() const override { return new TestDriver; }
    bool Identify(TDeviceIdent &) override
    {
        // Counts calls so that CheckState's retry can be seen.
        ++identifies;
        return identifyResult;
    }
    QString GetInfoText() override { return {}; }
    QString GetSerialNumber() const override { return {}; }
    bool GetContents(CContents &) override { return false; }
    // When hardwareId is unset this falls back to the base, which gives -1 when there is no
    // command object.
    std::int32_t GetHardwareId() override { return hardwareId ? *hardwareId : CZvDevice::GetHardwareId(); }
    void GetHardwareRevision(QString &out) const override { out = revision; }
    void GetModuleHardwareRevision(QString &out) const override { out = moduleRevision; }

    std::optional<std::int32_t> hardwareId;
    QString revision;
    QString moduleRevision;
    bool identifyResult = false;
    int identifies = 0;
};

class RecordingCallback : public CCallback
{
public:
    void OnDeviceFound(CZvDevice *) override {}
    void OnMessage(const QString &text) override { messages.append(text); }
    void OnFinished(const QString &, int) override {}
    // Stores each report in call order, so tests can compare the last one.
    void OnProgress(int percent, int stage, int duration) override { progress.push_back({percent, stage, duration}); }

    QStringList messages;
    std::vector<std::array<int, 3>> progress;
};

// Each test starts and ends with the abort flag lowered.
class ZvDeviceTest : public ::testing::Test
{
protected:
    // The abort flag is raised and cleared through free functions rather than a driver, so it
    // outlives any single driver and must be reset before and after each test.
    void SetUp() override { ClearDeviceThreadAbort(); }
    void TearDown() override { ClearDeviceThreadAbort(); }
};

// Builds the expected key transmission: three header bytes, the 128 key bytes, then their CRC-32
// (started at 0xFFFFFFFF, result inverted) least significant byte first.
QByteArray KeyFrame(const CPackageHeader &package)
{
    QByteArray frame = Raw({0xC1, 0xF8, 0x00});
    frame.append(reinterpret_cast<const char *>(package.m_keyBlock.data()), 128);
    const std::uint32_t crc = Crc32Update(package.m_keyBlock.data(), 128, 0xFFFFFFFF) ^ 0xFFFFFFFF;
    return frame + Raw({int(crc & 0xFF), int((crc >> 8) & 0xFF), int((crc >> 16) & 0xFF), int(crc >> 24)});
}

} // namespace

TEST_F(ZvDeviceTest, AttachTakesOneOpenStreamOnAPortKindTheClassSupports)
{
    TestDriver driver;
    bool deleted = false;
    auto *stream = new MemoryStream({}, true, &deleted);

    // Refused: a null stream, WLAN on this base driver, no port kind, and a closed stream.
    EXPECT_FALSE(driver.Attach(nullptr, PortUsb));
    EXPECT_FALSE(driver.Attach(stream, PortWlan)); // live drivers only
    EXPECT_FALSE(driver.Attach(stream, PortNone));
    stream->open = false;
    EXPECT_FALSE(driver.Attach(stream, PortUsb));
    stream->open = true;

    ASSERT_TRUE(driver.Attach(stream, PortEthernet));
    EXPECT_EQ(driver.GetStream(), stream);
    EXPECT_EQ(driver.GetPortType(), PortEthernet);
    EXPECT_EQ(driver.GetPortName(), QStringLiteral("mem"));
    ASSERT_NE(driver.GetCommands(), nullptr);
    EXPECT_FALSE(driver.GetCommands()->IsCrLfMode());

    MemoryStream other;
    // A second stream is refused while one is attached.
    EXPECT_FALSE(driver.Attach(&other, PortUsb));

    // Detach hands the stream back still open and not deleted, and clears the command object and
    // the port type.
    EXPECT_EQ(driver.Detach(), stream);
    EXPECT_EQ(driver.GetCommands(), nullptr);
    EXPECT_EQ(driver.GetPortType(), PortNone);
    EXPECT_TRUE(stream->IsOpen());
    EXPECT_FALSE(deleted);

    ASSERT_TRUE(driver.Attach(stream, PortUsb));
    {
        std::unique_ptr<CZvDevice> live(CreateDevice(DevGPRLive, 0));
        MemoryStream wlan;
        // The live driver made by CreateDevice does accept WLAN.
        EXPECT_TRUE(live->Attach(&wlan, PortWlan));
        live->Detach();
    }
    auto owner = std::make_unique<TestDriver>();
    bool ownedDeleted = false;
    // A driver destroyed while attached deletes its stream.
    ASSERT_TRUE(owner->Attach(new MemoryStream({}, true, &ownedDeleted), PortSerial));
    owner.reset();
    EXPECT_TRUE(ownedDeleted);
}

TEST_F(ZvDeviceTest, OperationsWithoutACommandObjectFail)
{
    TestDriver driver;
    QString text;
    std::uint8_t buffer[8] = {};
    char answer[8] = {};
    int received = 0;
    TDeviceIdent ident;
    MemoryStream dest;
    // Without an attached stream, boolean calls fail, GetHardwareId gives -1, QueryText and
    // SendBinaryCommand give 0, and RequestData gives 1.
    EXPECT_FALSE(driver.SetRemoteMode(true, 60000));
    EXPECT_FALSE(driver.ListDirectory(0, text));
    EXPECT_FALSE(driver.RequestFile(QStringLiteral("a"), &dest));
    EXPECT_FALSE(driver.ReadFile(&dest, QStringLiteral("a")));
    EXPECT_FALSE(driver.DeleteFile(QStringLiteral("a")));
    EXPECT_FALSE(driver.GetIdentity(ident));
    EXPECT_FALSE(driver.RecoverConnection());
    EXPECT_EQ(driver.GetHardwareId(), -1);
    EXPECT_EQ(driver.QueryText("ID", answer, 8, -1), 0);
    EXPECT_EQ(driver.SendBinaryCommand(0xF1, 0, buffer, 8, -1), 0);
    EXPECT_EQ(driver.RequestData(0xF1, buffer, 0, &received, 8, -1, -1), 1);

    // With a link, the arguments are still checked first.
    ScriptedStream *link = new ScriptedStream;
    ASSERT_TRUE(driver.Attach(link, PortEthernet));
    EXPECT_EQ(driver.QueryText(nullptr, answer, 8, -1), 0);
    EXPECT_EQ(driver.SendBinaryCommand(0xF1, 0, nullptr, 8, -1), 0);
    EXPECT_EQ(driver.SendBinaryCommand(0xF1, 0, buffer, 0, -1), 0);
    EXPECT_EQ(driver.RequestData(0xF1, buffer, 0, &received, 0, -1, -1), 1);
    // The null pointers and zero sizes are rejected before anything reaches the link.
    EXPECT_TRUE(link->written.isEmpty());
}

TEST_F(ZvDeviceTest, UpdateFileAndCallbackAreTakenOnceAndHandedBack)
{
    TestDriver driver;
    MemoryStream package;
    MemoryStream closed;
    closed.open = false;
    // A null or closed stream is refused, and a second file is refused while one is held; after a
    // detach, a second detach gives null.
    EXPECT_FALSE(driver.SetUpdateFile(nullptr));
    EXPECT_FALSE(driver.SetUpdateFile(&closed));
    EXPECT_TRUE(driver.SetUpdateFile(&package));
    EXPECT_FALSE(driver.SetUpdateFile(&package));
    EXPECT_EQ(driver.DetachUpdateFile(), &package);
    EXPECT_EQ(driver.DetachUpdateFile(), nullptr);

    RecordingCallback a, b;
    // The callback follows the same rule, and after DetachCallback a new callback is taken.
    EXPECT_FALSE(driver.SetCallback(nullptr));
    EXPECT_TRUE(driver.SetCallback(&a));
    EXPECT_FALSE(driver.SetCallback(&b));
    EXPECT_EQ(driver.DetachCallback(), &a);
    EXPECT_TRUE(driver.SetCallback(&b));
}

TEST_F(ZvDeviceTest, BaseLoginRecordsAWorkspaceLoginWithoutAskingTheInstrument)
{
    TestDriver driver;
    TDeviceLogin login;
    // Succeeds with no stream attached, so nothing is asked of the instrument.
    ASSERT_TRUE(driver.RemoteLogin(login));
    EXPECT_EQ(login.user, QStringLiteral("No remote login implemented."));
    EXPECT_TRUE(login.password.isEmpty());
    EXPECT_EQ(login.flags, 0x16);
    EXPECT_EQ(driver.GetLogin(), login);

    driver.SetWorkspaceLogin(false);
    // SetWorkspaceLogin only toggles the 0x10 bit: 0x16 becomes 0x06 and back.
    EXPECT_EQ(driver.GetLogin().flags, 0x06);
    driver.SetWorkspaceLogin(true);
    EXPECT_EQ(driver.GetLogin().flags, 0x16);

    EXPECT_TRUE(driver.RemoteLogout());
    // Logout resets the login to a default-built one.
    EXPECT_EQ(driver.GetLogin(), TDeviceLogin());
}

TEST_F(ZvDeviceTest, CheckStateByPurpose)
{
    TestDriver driver;
    TDeviceIdent ident;
    // The value is preset to -5 to show it gets overwritten: 70000 for purpose 2, 0 for purpose 3.
    int wait = -5;
    EXPECT_FALSE(driver.CheckState(ident, 2, &wait));
    EXPECT_EQ(wait, 70000);
    EXPECT_TRUE(driver.CheckState(ident, 3, &wait));
    EXPECT_EQ(wait, 0);
    // With nothing attached, the check fails without calling Identify.
    EXPECT_FALSE(driver.CheckState(ident, 1, nullptr)); // nothing attached
    EXPECT_EQ(driver.identifies, 0);

    ASSERT_TRUE(driver.Attach(new MemoryStream, PortUsb));
    EXPECT_FALSE(driver.CheckState(ident, 12, &wait));
    // Once attached, a failing Identify is called twice; a succeeding one is called once, taking
    // the count from 2 to 3.
    EXPECT_EQ(driver.identifies, 2); // a second try after the first failed
    driver.identifyResult = true;
    EXPECT_TRUE(driver.CheckState(ident, 13, &wait));
    EXPECT_EQ(driver.identifies, 3);
}

TEST_F(ZvDeviceTest, InfoQueryNamesTheProbe)
{
    TestDriver driver;
    QString query;
    driver.GetInfoQuery(query);
    EXPECT_EQ(query, QStringLiteral("probeName=Test"));

    // The ID answer is split at ';' into the name, the version and the serial number.
    auto *link = new ScriptedStream({ScriptedStream::Wake(), {"ID\r", "Raveruda;2.3.0.0;SN1\r"}});
    ASSERT_TRUE(driver.Attach(link, PortEthernet));
    driver.GetInfoQuery(query);
    EXPECT_EQ(query, QStringLiteral("probeName=Raveruda&probeAppVersion=2.3.0.0&probeSN=SN1"));

    // Separators inside values cannot split the pairs.
    EXPECT_EQ(EscapeInfoValue(QStringLiteral("a%b&c=d#e\tf")), QStringLiteral("a%25b%26c%3Dd%23e%09f"));
}

TEST_F(ZvDeviceTest, UpdateStepsHonourAnAbortBeforeLookingForTheCommandObject)
{
    TestDriver driver;
    CPackageHeader package;
    SBlockDescriptor block;
    block.leaveMode = SBlockDescriptor::ModeProgram;

    AbortDeviceThread(0);
    // With the flag up, these six steps return ErrAborted before they notice there is no command
    // object.
    EXPECT_EQ(driver.UpdateCheck(package), ErrAborted);
    EXPECT_EQ(driver.UpdateInit(package), ErrAborted);
    EXPECT_EQ(driver.UpdateEnterMode(package, block), ErrAborted);
    EXPECT_EQ(driver.UpdateWrite(block), ErrAborted);
    EXPECT_EQ(driver.UpdateLeaveMode(package, block), ErrAborted);
    EXPECT_EQ(driver.UpdateFinish(), ErrAborted);
    // The transfer and the skip look only at what they need.
    EXPECT_EQ(driver.UpdateTransfer(block), ErrNotReady);
    EXPECT_EQ(driver.UpdateSkipBlock(block), ErrNotReady);

    ClearDeviceThreadAbort();
    // The base hardware id is -1 without a stream, so the check cannot even start.
    EXPECT_EQ(driver.UpdateCheck(package), ErrCommunication); // no hardware id
    EXPECT_EQ(driver.UpdateInit(package), ErrNotReady);
    EXPECT_EQ(driver.UpdateEnterMode(package, block), ErrNotReady);
    EXPECT_EQ(driver.UpdateWrite(block), ErrNotReady);
    EXPECT_EQ(driver.UpdateLeaveMode(package, block), ErrNotReady);
    // Finish needs no link and succeeds.
    EXPECT_EQ(driver.UpdateFinish(), ErrOk);
}

TEST_F(ZvDeviceTest, UpdateCheckComparesDeviceTypeAndHardwareRevisionRange)
{
    struct Case
    {
        std::int32_t id;
        std::uint16_t low, high;
        const char *revision;
        bool moduleFirst;
        NError_code expected;
    };
    // "B12" reads as 1 * 256 + 12 = 268.
    const Case cases[] = {
        {-1, 0, 0, "B12", false, ErrCommunication},
        {0x42, 0, 0, "B12", false, ErrDeviceType},
        {0x0D000042, 0, 0, "garbage", false, ErrOk}, // no range: not read
        {0x0D000042, 268, 0, "B12", false, ErrOk},   // no upper limit
        {0x0D000042, 269, 0, "B12", false, ErrHardwareRevision},
        {0x0D000042, 1, 267, "b12", false, ErrHardwareRevision},
        {0x0D000042, 1, 268, " b12", false, ErrHardwareRevision},      // no letter first
        {0x0D000042, 0xE000 | 268, 0xE000 | 268, "B12", false, ErrOk}, // low 13 bits
        {0x0D000042, 1, 300, "B 12x", false, ErrOk},
        {0x0D000042, 1, 300, "B256", false, ErrHardwareRevision},
        {0x0D000042, 1, 300, "B", false, ErrHardwareRevision},
        {0x0D000042, 1, 300, "", false, ErrOk},                 // nothing to check
        {0x0D000042, 1, 300, "B12", true, ErrHardwareRevision}, // the module's is "Z1"
    };
    for (const Case &c : cases) {
        TestDriver driver;
        // Each row gets a fresh driver; 0x42 differs from the package type 0x0D000042, hence
        // ErrDeviceType.
        driver.hardwareId = c.id;
        driver.revision = QString::fromLatin1(c.revision);
        driver.moduleRevision = QStringLiteral("Z1");
        CPackageHeader package;
        package.m_deviceType = 0x0D000042;
        package.m_hwRevisionLow = c.low;
        package.m_hwRevisionHigh = c.high;
        SContentEntry entry;
        // The kind of the first content entry decides which revision is checked: KindModule2 makes
        // the check use the module's "Z1" instead of "B12".
        entry.kind = c.moduleFirst ? KindModule2 : KindApplication;
        package.m_contents.Add(entry);
        EXPECT_EQ(driver.UpdateCheck(package), c.expected) << c.revision << " " << c.low << "-" << c.high;
    }
}

TEST_F(ZvDeviceTest, WriteProgramsTheBlockWithOrWithoutACallback)
{
    SBlockDescriptor block;
    {
        TestDriver driver;
        auto *link = new ScriptedStream;
        ASSERT_TRUE(driver.Attach(link, PortUsb));
        // A block that is not marked ModeProgram succeeds without any traffic.
        EXPECT_EQ(driver.UpdateWrite(block), ErrOk); // not to be programmed
        EXPECT_TRUE(link->written.isEmpty());
    }
    block.leaveMode = SBlockDescriptor::ModeProgram;
    for (int answer : {0, 1}) {
        TestDriver driver;
        // The C1 F8 04 frame is answered with four bytes, then C1 F8 02 with one status byte: 0
        // means success and 1 gives ErrProgram.
        auto *link = new ScriptedStream(
            {{Raw({0xC1, 0xF8, 0x04}), Raw({3, 0x10, 0x27, 0x00})}, {Raw({0xC1, 0xF8, 0x02}), Raw({answer})}});
        ASSERT_TRUE(driver.Attach(link, PortUsb));
        EXPECT_EQ(driver.UpdateWrite(block), answer == 0 ? ErrOk : ErrProgram);
        // Either way, the last frame written is the C1 F8 02 request.
        EXPECT_TRUE(link->written.endsWith(Raw({0xC1, 0xF8, 0x02})));
    }
}

TEST_F(ZvDeviceTest, EnterModeSendsTheKeyOnceUnlessTheModeChanged)
{
    TestDriver driver;
    RecordingCallback callback;
    callback.m_stepProgress = true;
    ASSERT_TRUE(driver.SetCallback(&callback));
    // The suffix is appended to status messages, as the first message shows.
    driver.SetStatusSuffix(QStringLiteral(" [1/2]"));
    CPackageHeader package;
    for (int i = 0; i < 128; ++i)
        package.m_keyBlock[std::size_t(i)] = std::uint8_t(i * 7);
    SBlockDescriptor block;
    block.enterMode = 0x01; // mode 1; its low bit also asks for the key

    const QByteArray yes = Raw({0x01, 0x01});
    // Each step pairs an expected write with its reply. In the third block the 01 query answers 01
    // 00, which means the mode is not yet set, so the driver sends the 03 and 02 frames, then asks
    // again and sends the key once more.
    auto *link = new ScriptedStream({
        {Raw({0xC2, 0xF4, 0x00, 0x01}), yes},
        {Raw({0xC2, 0xF4, 0x01, 0x01}), yes},
        {KeyFrame(package), Raw({0x00})},
        // Second block: still in the mode, the key went already.
        {Raw({0xC2, 0xF4, 0x00, 0x01}), yes},
        {Raw({0xC2, 0xF4, 0x01, 0x01}), yes},
        // Third block: the instrument switches (in 1 ms), so the key goes again.
        {Raw({0xC2, 0xF4, 0x00, 0x01}), yes},
        {Raw({0xC2, 0xF4, 0x01, 0x01}), Raw({0x01, 0x00})},
        {Raw({0xC2, 0xF4, 0x03, 0x01}), Raw({0x03, 0x01, 0x00, 0x00})},
        {Raw({0xC2, 0xF4, 0x02, 0x01}), {}},
        {Raw({0xC2, 0xF4, 0x01, 0x01}), yes}, // in the mode after the wait
        {KeyFrame(package), Raw({0x00})},
    });
    ASSERT_TRUE(driver.Attach(link, PortUsb));

    EXPECT_EQ(driver.UpdateEnterMode(package, block), ErrOk);
    EXPECT_EQ(driver.UpdateEnterMode(package, block), ErrOk);
    // After two blocks the key has gone out once, and after the third it has gone out twice.
    EXPECT_EQ(link->written.count(KeyFrame(package)), 1);
    EXPECT_EQ(driver.UpdateEnterMode(package, block), ErrOk);
    EXPECT_EQ(link->written.count(KeyFrame(package)), 2);
    // All steps have been consumed, so no scripted exchange was skipped.
    EXPECT_TRUE(link->steps.empty());

    ASSERT_EQ(callback.messages.size(), 3);
    EXPECT_EQ(callback.messages[0], QStringLiteral("Set the device into the appropriate operation mode. [1/2]"));
    ASSERT_FALSE(callback.progress.empty());
    EXPECT_EQ(callback.progress.back(), (std::array<int, 3>{100, 1, 0}));
}

TEST_F(ZvDeviceTest, LeaveModeSwitchesOnlyWhenTheModeDiffersOrAReopenIsAsked)
{
    CPackageHeader package;
    const QByteArray already = Raw({0x01, 0x01});
    struct Case
    {
        std::uint8_t enter, leave;
        bool switches;
    };
    // leave & 0x0F is the mode asked for. 0x42 keeps enter mode 2 and sends nothing; 0x44 asks for
    // mode 4; 0x12 keeps mode 2 yet still switches.
    for (const Case &c : {Case{0x02, 0x42, false}, Case{0x02, 0x44, true}, Case{0x02, 0x12, true}}) {
        TestDriver driver;
        auto *link = new ScriptedStream(
            {{Raw({0xC2, 0xF4, 0x00, c.leave & 0x0F}), already}, {Raw({0xC2, 0xF4, 0x01, c.leave & 0x0F}), already}});
        ASSERT_TRUE(driver.Attach(link, PortUsb));
        SBlockDescriptor block;
        block.enterMode = c.enter;
        block.leaveMode = c.leave;
        EXPECT_EQ(driver.UpdateLeaveMode(package, block), ErrOk);
        EXPECT_EQ(!link->written.isEmpty(), c.switches) << int(c.leave);
    }
    // A failed switch is a mode error.
    TestDriver driver;
    ASSERT_TRUE(driver.Attach(new ScriptedStream, PortUsb));
    SBlockDescriptor block;
    block.leaveMode = 0x05;
    // With an empty script the switch gets no reply, which gives ErrModeChange.
    EXPECT_EQ(driver.UpdateLeaveMode(package, block), ErrModeChange);
}

TEST_F(ZvDeviceTest, TransferFailureIsAnAbortWhenTheFlagIsUp)
{
    TestDriver driver;
    MemoryStream package(QByteArray(64, 'x'));
    ASSERT_TRUE(driver.Attach(new ScriptedStream, PortUsb));
    SBlockDescriptor block;
    block.dataLength = 64;
    // Without an update file the step returns ErrNotReady.
    EXPECT_EQ(driver.UpdateTransfer(block), ErrNotReady); // no package
    ASSERT_TRUE(driver.SetUpdateFile(&package));
    // With a package but a silent link, the transfer fails.
    EXPECT_EQ(driver.UpdateTransfer(block), ErrTransfer);
    package.position = 0;
    AbortDeviceThread(0);
    // The same failure reads as ErrAborted while the flag is up; the position was reset first so
    // the third try starts at the beginning again.
    EXPECT_EQ(driver.UpdateTransfer(block), ErrAborted);
}

TEST_F(ZvDeviceTest, SkipMovesThePackagePastTheBlock)
{
    TestDriver driver;
    MemoryStream package(QByteArray(10, 'x'));
    package.position = 2;
    SBlockDescriptor block;
    // The package starts at 2, so skipping a 5-byte block moves it to 2 + 5 = 7.
    block.dataLength = 5;
    ASSERT_TRUE(driver.SetUpdateFile(&package));
    // An update file alone is not enough; a stream must be attached as well.
    EXPECT_EQ(driver.UpdateSkipBlock(block), ErrNotReady); // nothing attached
    ASSERT_TRUE(driver.Attach(new MemoryStream, PortUsb));
    EXPECT_EQ(driver.UpdateSkipBlock(block), ErrOk);
    EXPECT_EQ(package.position, 7u);

    TestDriver other;
    MemoryStream pipe(QByteArray(10, 'x'), false);
    ASSERT_TRUE(other.Attach(new MemoryStream, PortUsb));
    ASSERT_TRUE(other.SetUpdateFile(&pipe));
    // The package built with false as its second argument makes the skip return ErrNotReady.
    EXPECT_EQ(other.UpdateSkipBlock(block), ErrNotReady);

    // A package that fails to move ends the step with its failure code
    // instead of an exception leaving the driver.
    package.failSeek = true;
    // A failing seek gives ErrFileRead, and the position stays at 7.
    EXPECT_EQ(driver.UpdateSkipBlock(block), ErrFileRead);
    EXPECT_EQ(package.position, 7u);
}

TEST_F(ZvDeviceTest, FinishReportsSuccessAndFullProgress)
{
    TestDriver driver;
    RecordingCallback callback;
    ASSERT_TRUE(driver.SetCallback(&callback));
    EXPECT_EQ(driver.UpdateFinish(), ErrOk);
    // Finish sends one success message and a single progress report of 100.
    EXPECT_EQ(callback.messages, QStringList{QStringLiteral("Finished the device update successfully.")});
    ASSERT_EQ(callback.progress.size(), 1u);
    EXPECT_EQ(callback.progress[0], (std::array<int, 3>{100, 1, 0}));
}

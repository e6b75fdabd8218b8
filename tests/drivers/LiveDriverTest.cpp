/*
 * Tests the live drivers that the factory creates. They cover identification over a TCP peer, JSON
 * identity parsing, how commands build their pending word, argument and time-outs, battery text
 * parsing, and the array driver's framed sends and answers. LiveLink registers the live drivers
 * and scales command time-outs to a quarter for its lifetime through a scoped restore. Its Attach
 * creates a driver by type, queues one "@ID@" reply and hands it a new IP stream. Tests without a
 * stream read GetPendingCommand, which still holds the last command the driver built when sending
 * fails.
 */
#include "drivers/FDLiveDevice.h"
#include "drivers/GPRSLiveDevice.h"
#include "drivers/RegisterDrivers.h"
#include "drivers/UsMcDevice.h"

#include "device/ZvCommands.h"
#include "streams/IpStream.h"
#include "tests/support/PtyPeer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

using namespace Device;

namespace {

// A live driver built by the factory and attached over TCP to a scripted
// instrument that answers "@ID@" once with `answer`.
class LiveLink : public ::testing::Test
{
protected:
    // Registration comes first because Attach creates its driver through CreateDevice.
    void SetUp() override { RegisterLiveDrivers(); }
    // The driver and its stream are released while the peer is still alive.
    void TearDown() override { driver.reset(); }

    template <class Driver>
    Driver &Attach(NTypes type, const QByteArray &answer, NPorts port = PortWlan)
    {
        // Replacing the previous driver lets a looping test attach once per case.
        driver.reset(CreateDevice(type, 3));
        // A one-shot reply, so a second identification, as in the failed-family test, is logged
        // but not answered.
        peer.Queue("@ID@", KvTest::ScriptedPeer::Reply(answer));
        // The stream is released into the driver, which takes it over; tests get it back only
        // through Detach.
        auto stream = std::make_unique<StreamIO::CIpStream>(peer.Address(), StreamIO::OpenRead | StreamIO::OpenWrite);
        EXPECT_TRUE(driver->Attach(stream.release(), port));
        auto *typed = dynamic_cast<Driver *>(driver.get());
        EXPECT_NE(typed, nullptr);
        return *typed;
    }

    // The scale applies while the fixture lives and is undone when this member is destroyed.
    const CScopedRestore timeoutScale = CZvCommands::ScaleTimeoutsForTesting(0.25);
    KvTest::TcpPeer peer;
    std::unique_ptr<CZvDevice> driver;
};

// An answer that starts with a 0x10 byte and "OK! ". The tests show both are removed from the
// stored name.
const QByteArray Rv3000 = "\x10OK! RV3000;A1;KR03-001-0001;19000001;3.1.0";

} // namespace

TEST_F(LiveLink, IdentifiesByTheIdAnswerAndChecksTheFamily)
{
    auto &gpr = Attach<CGPRLiveDevice>(DevGPRLive, Rv3000, PortWlan);
    // Attached over WLAN, yet the test expects the driver to report a serial port.
    EXPECT_EQ(gpr.GetPortType(), PortSerial);
    EXPECT_TRUE(gpr.IsIdentified());
    const TDeviceIdentEx &id = gpr.GetStoredIdentity();
    EXPECT_EQ(id.name, QStringLiteral("RV3000"));
    EXPECT_EQ(id.hwRevision, QStringLiteral("A1"));
    EXPECT_EQ(id.serialNumber, QStringLiteral("KR03-001-0001"));
    EXPECT_EQ(id.appVersion, QStringLiteral("3.1.0"));
    // The fourth field is read as hex, so "19000001" becomes 0x19000001.
    EXPECT_EQ(gpr.GetHardwareId(), 0x19000001);
    TDeviceIdent ident;
    EXPECT_TRUE(gpr.GetIdentity(ident));
    EXPECT_EQ(ident.serialNumber, QStringLiteral("KR03-001-0001"));
    // Identification happened during Attach, so GetIdentity reuses it without asking again.
    EXPECT_EQ(peer.Log().count("@ID@"), 1);
}

TEST_F(LiveLink, AFailedIdentificationKeepsItsFieldsButIsAskedAgain)
{
    // The same answer for the array family (code 23): stored, not accepted.
    auto &array = Attach<CUsMcDevice>(DevUsMc, Rv3000);
    EXPECT_FALSE(array.IsIdentified());
    EXPECT_EQ(array.GetStoredIdentity().serialNumber, QStringLiteral("KR03-001-0001"));
    EXPECT_EQ(array.GetStoredIdentity().signature, QStringLiteral("19000001"));
    TDeviceIdent ident;
    EXPECT_FALSE(array.GetIdentity(ident));
    // Asked once during Attach and again by GetIdentity, because the earlier answer was not
    // accepted.
    EXPECT_EQ(peer.Log().count("@ID@"), 2);
}

TEST_F(LiveLink, IdAnswerForms)
{
    // With no 0x10 byte, "OK! " stays in the name. After 0x10, "OK!" is removed even without a
    // space. An empty hardware field becomes "-". Four fields, or a signature that is not hex, are
    // stored but not accepted.
    const struct
    {
        QByteArray answer;
        bool ok;
        const char *name;
        const char *hw;
        const char *version;
    } cases[] = {
        {"OK! RV3000;A1;KR03-1;19000001;3.1.0", true, "OK! RV3000", "A1", "3.1.0"},
        {"\x10OK!RV3000;;KR03-1;19000001;3.1.0", true, "RV3000", "-", "3.1.0"},
        {"RV3000;A1;KR03-1;19000001", false, "RV3000", "A1", ""},
        {"RV3000;A1;KR03-1;zz;3.1.0", false, "RV3000", "A1", "3.1.0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        auto &gpr = Attach<CGPRLiveDevice>(DevGPRLive, c.answer);
        EXPECT_EQ(gpr.IsIdentified(), c.ok);
        EXPECT_EQ(gpr.GetStoredIdentity().name, QString::fromLatin1(c.name));
        EXPECT_EQ(gpr.GetStoredIdentity().hwRevision, QString::fromLatin1(c.hw));
        EXPECT_EQ(gpr.GetStoredIdentity().appVersion, QString::fromLatin1(c.version));
        // Detaching and closing the stream ends this case's connection before the next Attach
        // replaces the driver.
        std::unique_ptr<StreamIO::CIoStream> done(driver->Detach());
        done->Close();
    }
}

TEST_F(LiveLink, WithoutAStreamAttachSucceedsAndIdentifyFails)
{
    std::unique_ptr<CZvDevice> device(CreateDevice(DevGPRLive, 3));
    auto &gpr = dynamic_cast<CGPRLiveDevice &>(*device);
    // With a null stream, attaching succeeds and only the later Identify fails.
    EXPECT_TRUE(gpr.Attach(nullptr, PortWlan));
    TDeviceIdent ident;
    EXPECT_FALSE(gpr.Identify(ident));
    // Identify still leaves a command pending, with this first time-out.
    EXPECT_EQ(gpr.GetPendingCommand().firstTimeoutMs, 3000);
    EXPECT_TRUE(gpr.GetInfoText().isEmpty());

    QString query;
    gpr.GetInfoQuery(query);
    // Every identity field is empty, and the connection type is "cable" even though the port
    // passed was WLAN.
    EXPECT_EQ(query, QStringLiteral("probeName=&probeAppVersion=&probeSN=&probeSignature=&probeHWRevision="
                                    "&connectionType=cable"));
    // Non-zero starting values show that a failed query resets the capacity to 0 and empties the
    // status.
    TLiveBatteryInfo battery{1, 2, 3, QStringLiteral("x")};
    EXPECT_FALSE(gpr.GetBatteryInfo(battery));
    EXPECT_EQ(battery.capacity, 0);
    EXPECT_TRUE(battery.status.isEmpty());
}

TEST(LiveDriver, JsonIdentityFillsTheIdentityAndTheBattery)
{
    CGPRLiveDevice gpr(3);
    // Unknown keys ("extra", "sw_version_x") are ignored; the hex signature "19000002" becomes
    // 0x19000002.
    gpr.ParseJsonIdentity(nlohmann::json::parse(R"({"device_name":"Zevrak RV3000","hw_revision":"B2",
        "device_serial":"KR03-9","device_signature":"19000002","sw_version":"3.2.0",
        "battery_charging_status":"full","battery_capacity":77,"extra":[1,2],"sw_version_x":"no"})"));
    const TDeviceIdentEx &id = gpr.GetStoredIdentity();
    EXPECT_EQ(id.name, QStringLiteral("Zevrak RV3000"));
    EXPECT_EQ(gpr.GetSignatureNumber(), 0x19000002u);
    EXPECT_EQ(id.appVersion, QStringLiteral("3.2.0"));
    TLiveBatteryInfo battery;
    EXPECT_TRUE(gpr.GetBatteryInfo(battery));
    EXPECT_EQ(battery.capacity, 77);
    EXPECT_EQ(battery.status, QStringLiteral("full"));
    QString compact;
    gpr.GetCompactName(compact);
    // The compact name is the device name with its space removed.
    EXPECT_EQ(compact, QStringLiteral("ZevrakRV3000"));

    // Out-of-range values saturate; wrong kinds are skipped.
    gpr.ParseJsonIdentity(nlohmann::json::parse(
        R"({"device_signature":"FFFFFFFFF","battery_capacity":18446744073709551615,"device_name":5})"));
    EXPECT_EQ(gpr.GetSignatureNumber(), 0x7FFFFFFFu);
    EXPECT_EQ(gpr.GetStoredIdentity().name, QStringLiteral("Zevrak RV3000"));
    EXPECT_TRUE(gpr.GetBatteryInfo(battery));
    EXPECT_EQ(battery.capacity, 0x7FFFFFFF);
    // A "0x" prefix is accepted. A leading space is skipped and parsing stops at the first non-hex
    // character ("1A2zz" gives 0x1A2). No digits gives 0. An overflowing negative value clamps to
    // 0x80000000.
    const std::pair<const char *, std::uint32_t> signatures[] = {
        {"0x19000003", 0x19000003u}, {" 1A2zz", 0x1A2u}, {"zz", 0u}, {"-FFFFFFFFFF", 0x80000000u}};
    for (const auto &[text, number] : signatures) {
        gpr.ParseJsonIdentity(nlohmann::json{{"device_signature", text}});
        EXPECT_EQ(gpr.GetSignatureNumber(), number) << text;
    }
    // A JSON array instead of an object; the test only requires the call to return.
    gpr.ParseJsonIdentity(nlohmann::json::array());
}

TEST(LiveDriver, CompositionsCutAndEscapeTheirArguments)
{
    CGPRSLiveDevice gprs(3);
    // The 300-character text is cut to 254 bytes in both the argument and its recorded length.
    EXPECT_FALSE(gprs.SendTextA(QString(300, QLatin1Char('x'))));
    EXPECT_EQ(gprs.GetPendingCommand().argument, QByteArray(254, 'x'));
    EXPECT_EQ(gprs.GetPendingCommand().argumentLength, 254);

    int state = 5;
    QString text;
    gprs.SendIntA(7);
    // The failed query sets the state to 0 and the text to "ERROR", and the pending argument is
    // still the one SendIntA built.
    EXPECT_FALSE(gprs.QueryState(state, text, -1));
    EXPECT_EQ(state, 0);
    EXPECT_EQ(text, QStringLiteral("ERROR"));
    EXPECT_EQ(gprs.GetPendingCommand().argument, "7");

    // This command reports success without a stream and carries a longer first time-out than the
    // others.
    EXPECT_TRUE(gprs.SendServiceEnd(true));
    EXPECT_EQ(gprs.GetPendingCommand().word, "TEND");
    EXPECT_EQ(gprs.GetPendingCommand().argument, "1");
    EXPECT_EQ(gprs.GetPendingCommand().firstTimeoutMs, 6000);

    EXPECT_FALSE(gprs.SetDegradedMode(true));
    // The argument is a one-key JSON text with spaces around the colon; it fails without a stream.
    EXPECT_EQ(gprs.GetPendingCommand().argument, R"({ "degraded_mode" : "yes" })");
    EXPECT_EQ(gprs.GetPendingCommand().firstTimeoutMs, 5000);
    bool degraded = true;
    double wheel = 1.5;
    EXPECT_FALSE(gprs.GetDegradedMode(degraded));
    EXPECT_FALSE(gprs.GetWheelDiameter(wheel));
    // Failed getters leave their output values as they were.
    EXPECT_TRUE(degraded);
    EXPECT_EQ(wheel, 1.5);
    EXPECT_EQ(gprs.GetPendingCommand().argument, R"({ "setting" : "wheel_diameter" })");
    gprs.SetWheelDiameter(0.25);
    // The diameter is formatted with three decimals, so 0.25 is sent as "0.250".
    EXPECT_EQ(gprs.GetPendingCommand().argument, R"({ "wheel_diameter" : "0.250" })");

    CGPRArrayLiveDevice array(3);
    EXPECT_FALSE(array.SetDegradedMode(true));
    // The array driver builds nothing for degraded mode.
    EXPECT_TRUE(array.GetPendingCommand().argument.isEmpty());

    CFDLiveDevice fd;
    EXPECT_FALSE(fd.WriteSerialNumber(QStringLiteral("UX30-001-0001"), false));
    EXPECT_EQ(fd.GetPendingCommand().word, "SETSN");
    EXPECT_EQ(fd.GetPendingCommand().argument, "UX30-001-0001");
    // Writing the hardware revision uses the same command word as the serial number, with only the
    // revision as its argument.
    EXPECT_FALSE(fd.WriteHardwareRevision(QStringLiteral("B"), true));
    EXPECT_EQ(fd.GetPendingCommand().word, "SETSN");
    EXPECT_EQ(fd.GetPendingCommand().argument, "B");
}

TEST(LiveDriver, BatteryAnswers)
{
    const struct
    {
        QByteArray answer;
        bool ok;
        int state;
        const char *text;
        int level, voltage, current;
    } cases[] = {
        {"charging 85% 4100mV 500mA", true, 2, "CHARGING", 85, 4100, 500},
        {"full 100% 4200mV -20mA", true, 3, "FULL", 100, 4200, -20},
        {"charging 85% 4100mV 9000mA", false, 0, "ERROR", 0, 0, 0},
        {"battery not present", false, 0, "NOT_PRESENT", 0, 0, 0},
        {"not charging", false, 0, "NOT_CHARGING", 0, 0, 0},
        {"weird 1 2 3", false, 0, "ERROR", 0, 0, 0},
        {"charging 85 4100 99999999999999999999", false, 0, "ERROR", 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        // Starting at 9 shows that every output is written, whether the parse succeeds or fails.
        int state = 9, level = 9, voltage = 9, current = 9;
        QString text;
        EXPECT_EQ(CUsMcDevice::ReadBatteryText(c.answer, state, text, level, voltage, current), c.ok);
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(voltage, c.voltage);
        EXPECT_EQ(current, c.current);
    }
}

TEST_F(LiveLink, ArrayVersionsAndSignatures)
{
    const struct
    {
        QByteArray answer;
        bool legacy;
        const char *compact;
    } cases[] = {
        {"Ultrak Array;A;UE05-1;17000000;2.5.0", false, "UltrakArray"},
        {"Ultrak Array;A;UE05-1;17000001;2.5.0", true, "UltrakArray"},
        {"Other Name;A;UE05-1;17000001;2.9.0", true, "UltrakArray"},
        {"Other Name;A;UE05-1;17000001;3.0.0", false, "OtherName"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        auto &array = Attach<CUsMcDevice>(DevUsMc, c.answer);
        EXPECT_EQ(array.IsLegacyFirmware(), c.legacy);
        QString compact;
        array.GetCompactName(compact);
        EXPECT_EQ(compact, QString::fromLatin1(c.compact));
        std::unique_ptr<StreamIO::CIoStream> done(driver->Detach());
        done->Close();
    }
}

TEST_F(LiveLink, ArrayFrames)
{
    auto &array = Attach<CUsMcDevice>(DevUsMc, "Ultrak Array;A;UE05-1;17000000;3.0.0");
    // Fields appear in this order: type, serial, application version, hardware revision, an empty
    // bootloader version, then the signature.
    EXPECT_EQ(array.GetInfoText(), QStringLiteral("Device type:\tUltrak Array\r\nSerial number:\tUE05-1\r\n"
                                                  "Application Version:\t3.0.0\r\nHardware revision:\tA\r\n"
                                                  "Bootloader Version:\t\r\nSignature:\t17000000"));
    peer.ClearLog();

    std::uint8_t frame[300] = {};
    for (int i = 0; i < 70; ++i) {
        frame[i] = std::uint8_t(0x40 + i);
    }
    int answer = -1;
    // The first three sends and the 20-character text are refused before any byte is written, as
    // the empty log shows.
    EXPECT_FALSE(array.SendLiveFrame(frame, 70, answer, false, 0, 100));
    EXPECT_FALSE(array.SendLiveFrame(frame, 50, answer, true, 20, 100));
    EXPECT_FALSE(array.SendLiveFrame(frame, 50, answer, false, 20, 100));
    EXPECT_FALSE(array.WriteText14(QString(20, QLatin1Char('a'))));
    EXPECT_TRUE(peer.Log().isEmpty());

    const QByteArray header("\xC4\xC8\x40\x46\x00\x00", 6);
    // Only the header is answered; the frame itself follows as separate data.
    peer.Queue(header, QByteArray(1, '\0'));
    // Time-outs that a busy machine's pty still meets; nothing here waits
    // them out.
    EXPECT_TRUE(array.SendLiveFrame(frame, 70, answer, false, 20, 2000));
    // The frame can arrive in more than one message, so the log after the header is joined before
    // comparing.
    ASSERT_TRUE(peer.WaitForMessages(2));
    const QList<QByteArray> log = peer.Log();
    EXPECT_EQ(log.first(), header);
    EXPECT_EQ(log.mid(1).join(), QByteArray(reinterpret_cast<const char *>(frame), 70));

    peer.Inject("\xF3");
    frame[0] = 0;
    // A single 0xF3 byte makes the read fail, yet it is still stored in the buffer's first byte.
    EXPECT_FALSE(array.ReadLiveAnswer(frame, answer, 20, 2000));
    EXPECT_EQ(frame[0], 0xF3);

    peer.Inject(QByteArray("\xEF\x00\x2C\x01\x00", 5) + QByteArray(300, 'z'));
    // With room for 300 bytes the whole 300-byte answer is reported.
    EXPECT_TRUE(array.ReadLiveAnswer(frame, answer, 300, 2000));
    EXPECT_EQ(answer, 300);
    peer.Inject(QByteArray("\xEF\x00\x2C\x01\x00", 5) + QByteArray(300, 'y'));
    // With a limit of 100 only 100 bytes are taken, and the buffer holds the new 'y' data up to
    // index 99.
    EXPECT_TRUE(array.ReadLiveAnswer(frame, answer, 100, 2000));
    EXPECT_EQ(answer, 100);
    EXPECT_EQ(frame[99], 'y');
}

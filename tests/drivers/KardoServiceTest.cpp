/*
 * Tests the Kardo smart driver's 0xD2 service commands, raw register access and update-loader
 * steps against a scripted peer from the ClassicLink fixture. The peer logs every frame the driver
 * writes and answers from one-shot queued replies or permanent ones. The tests compare that log,
 * the sleeps recorded by the fixture's clock and the progress recorder's percentages with exact
 * expected sequences. InLoader brings a driver into the loader through an identify answer. The raw
 * register test instead attaches a ScriptedStream directly and checks the bytes written to it.
 */
#include "ClassicLink.h"

#include "drivers/KardoSmartDevice.h"

#include "device/PackageHeader.h"
#include "tests/device/ScriptedStream.h"

using namespace Device;

namespace {

// These frames are compared byte for byte with the peer log, so any change to the driver's loader
// framing must be mirrored here.
const QByteArray EnterFrame = "SC030000FC\r\n";
const QByteArray Mode1Frame = "SC030102F9\r\n";
const QByteArray LeaveMode1Frame = "SC030100FB\r\n";
const QByteArray Mode2Frame = "SC030202F8\r\n";
const QByteArray LeaveMode2Frame = "SC030200FA\r\n";
const QByteArray EraseFrame = "SE030000FC\r\n";
const QByteArray LeaveFrame = "SX030000FC\r\n";
const QByteArray IdentifyFrame = "SI030000FC\r\n";

// Command 0xD2 with its payload, as the instrument receives it.
QByteArray Service(const QByteArray &payload)
{
    // The first byte is 0xC0 plus the payload length, so payload "3" gives C1 D2 33. The length
    // only fits that byte for payloads up to 63 bytes.
    return QByteArray(1, char(0xC0 + payload.size())) + '\xD2' + payload;
}

} // namespace

class KardoService : public ClassicLink
{
protected:
    void SetUp() override
    {
        Device::RegisterCoverMeterDrivers();
        ClassicLink::SetUp();
    }

    // A driver that met the instrument in its update loader: link state 3,
    // loader mode 0; with `mode1` switched on to loader mode 1.
    CKardoSmartDevice &InLoader(bool mode1)
    {
        // A fresh driver in the normal link state; InLoader then moves it into the loader.
        auto &device = Attach<CKardoSmartDevice>(DevKardoSmart, 0.1);
        // Permanent replies, so any number of mode switches and returns are answered "G".
        peer.Always(Mode1Frame, "G");
        peer.Always(LeaveMode1Frame, "G");
        peer.Always(Mode2Frame, "G");
        peer.Always(LeaveMode2Frame, "G");
        // A one-shot reply to the identify frame; after it the test expects link state LinkUpdate
        // with loader mode 0.
        peer.Queue(IdentifyFrame, "Derorarovu;A1;DR1;06000001;1.2.0\r\n");
        TDeviceIdent ident;
        EXPECT_TRUE(device.Identify(ident));
        EXPECT_EQ(device.GetLinkState(), CClassicTextDevice::LinkUpdate);
        EXPECT_EQ(device.GetLoaderMode(), 0);
        if (mode1) {
            // Uses the permanent mode replies set above, so no further scripting is needed.
            EXPECT_TRUE(device.SwitchToMode1());
        }
        // Clearing the log here leaves each test to see only the frames it causes itself.
        peer.ClearLog();
        return device;
    }

    // Collects the percentages and messages the driver reports through SetCallback, as checked in
    // the update tests.
    StepRecorder recorder;
};

TEST_F(KardoService, ServiceCommandsSendTheirPayloadsAndReadTheirResults)
{
    auto &device = Attach<CKardoSmartDevice>(DevKardoSmart, 0.1);
    // The answer is a length byte of 5 followed by five characters, and QueryTextCommand returns
    // just those characters.
    peer.Queue(Service("3"), QByteArray("\x05KR-31", 6));
    peer.Queue(Service("406010000"), QByteArray(1, '\0'));
    peer.Queue(Service("406000000"), QByteArray(1, '\0'));
    // The answer 01 00 counts as ready; the RunAndWait test shows 01 01 as not ready.
    peer.Queue(Service("\x06"), QByteArray("\x01\x00", 2));
    // A single F1 byte is not a success answer for SendCommand1.
    peer.Queue(Service("1"), QByteArray(1, char(0xF1)));
    EXPECT_EQ(device.QueryTextCommand(), QStringLiteral("KR-31"));
    EXPECT_TRUE(device.SendSwitchCommand(true));
    EXPECT_TRUE(device.SendSwitchCommand(false));
    EXPECT_TRUE(device.QueryReady());
    EXPECT_FALSE(device.SendCommand1());
    // A silent instrument leaves the request's own byte as the status.
    EXPECT_EQ(device.QueryStatusByte(), 0x13);
    // The unanswered status request still appears in the log.
    EXPECT_EQ(peer.Log(), (QList<QByteArray>{Service("3"), Service("406010000"), Service("406000000"), Service("\x06"),
                                             Service("1"), Service("\x13")}));
}

TEST_F(KardoService, NamedValueIsSentOnlyWhenItFitsAndKeepsItsSeparator)
{
    auto &device = Attach<CKardoSmartDevice>(DevKardoSmart, 0.1);
    // Every frame gets a zero byte, so whether a value is sent depends only on the driver's own
    // checks.
    peer.SetFallback([](const KvTest::PeerMessage &) { return std::optional<QByteArray>(QByteArray(1, '\0')); });
    const QString name(40, QLatin1Char('N'));
    EXPECT_TRUE(device.SendNamedValue(name, QStringLiteral("12345")));
    ASSERT_EQ(peer.Log().size(), 1);
    // A payload of "0", the 40-character name, ";" and the 5-character value is 47 bytes, plus the
    // length byte and D2. One more value character is refused.
    EXPECT_EQ(peer.Log().front().size(), 2 + 47);
    EXPECT_EQ(peer.Log().front().mid(2), "0" + name.toLatin1() + ";12345");

    peer.ClearLog();
    struct Case
    {
        QString name;
        QString value;
    };
    // The cases are one byte over the limit, a separator inside the name or the value, a non-ASCII
    // character, and a carriage return.
    const Case refused[] = {
        {name, QStringLiteral("123456")},
        {QStringLiteral("a;b"), QStringLiteral("1")},
        {QStringLiteral("a"), QStringLiteral("1;2")},
        {QStringLiteral("\u00e4"), QStringLiteral("1")},
        {QStringLiteral("a"), QStringLiteral("1\r")},
    };
    for (const Case &c : refused) {
        EXPECT_FALSE(device.SendNamedValue(c.name, c.value)) << c.name.toStdString() << c.value.toStdString();
    }
    // Every refusal happens before anything is written.
    EXPECT_TRUE(peer.Log().isEmpty());
}

TEST_F(KardoService, RunAndWaitPollsFiftyTimesForTheReadyByte)
{
    auto &device = Attach<CKardoSmartDevice>(DevKardoSmart, 0.1);
    peer.Always(Service("\x02"), QByteArray(1, '\0'));
    // The answer 01 01 means not ready, so polling runs to its limit.
    peer.Always(Service("\x05"), QByteArray("\x01\x01", 2));
    EXPECT_FALSE(device.RunAndWait());
    EXPECT_EQ(peer.Log().count(Service("\x05")), 50);
    // One wait of 50 comes first, then one wait of 100 for each of the 50 polls.
    std::vector<std::int64_t> waits{50};
    waits.insert(waits.end(), 50, 100);
    EXPECT_EQ(clock.Sleeps(), waits);

    peer.ClearLog();
    // The one-shot reply is used before the permanent one, so the first poll sees ready and
    // polling stops after one request.
    peer.Queue(Service("\x05"), QByteArray("\x01\x00", 2));
    EXPECT_TRUE(device.RunAndWait());
    EXPECT_EQ(peer.Log().count(Service("\x05")), 1);
}

TEST_F(KardoService, RawRegisterAccessBypassesTheCommandLayer)
{
    // The same bytes as Service("\x04"). They open each raw access before the register commands.
    const QByteArray open = QByteArray::fromHex("C1D204");
    // 44 bytes as the register writes them: pairs, some behind a marker.
    QByteArray block;
    QByteArray expected;
    // Each of the 44 values 0xA0 to 0xCB is written as two uppercase hex digits. A marker letter
    // 'a' to 'd' comes before positions 0, 11, 22 and 33; for example, i = 11 adds "bAB".
    for (int i = 0; i < 44; ++i) {
        if (i % 11 == 0) {
            block += char('a' + i / 11);
        }
        block += QByteArray::number(0xA0 + i, 16).toUpper();
        expected += char(0xA0 + i);
    }
    struct Case
    {
        QByteArray answer;
        bool read;
    };
    // A full block ending in "\r" is read. Dropping the last 8 characters leaves 40 decoded bytes,
    // which fails. An empty answer also fails.
    const Case cases[] = {
        {block + "\r", true},
        {block.left(block.size() - 8), false}, // 40 bytes decoded
        {{}, false},
    };
    for (const Case &c : cases) {
        CKardoSmartDevice device;
        // The stream answers the expected write "002Cn" with the case's text; 0x2C is 44, the
        // block length.
        auto *link = new ScriptedStream({{"002Cn", c.answer}});
        ASSERT_TRUE(device.Attach(link, PortSerial));
        std::uint8_t out[44] = {};
        EXPECT_EQ(device.ReadRawBlock(out), c.read);
        // The bytes written are the same whether or not the read succeeds.
        EXPECT_EQ(link->written, open + "1000s002Cn");
        if (c.read) {
            EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(out), 44), expected);
        }
    }

    // The register that never clears its busy bit is polled 100 times.
    CKardoSmartDevice device;
    std::vector<ScriptedStream::Step> steps;
    for (int i = 0; i < 100; ++i) {
        // Every poll answers "01", so the busy bit never clears.
        steps.push_back({"0001n", "01\r"});
    }
    auto *link = new ScriptedStream(steps);
    ASSERT_TRUE(device.Attach(link, PortSerial));
    // Reaching the 100-poll limit still returns true.
    EXPECT_TRUE(device.PulseRawRegister());
    EXPECT_EQ(link->written.count("0001n"), 100);
    EXPECT_TRUE(link->written.startsWith(open + "1128s0001t1128s0001n"));

    CKardoSmartDevice cleared;
    // The second answer, "FE", ends polling, so the third step is never used.
    auto *quick = new ScriptedStream({{"0001n", "01\r"}, {"0001n", "FE\r"}, {"0001n", "01\r"}});
    ASSERT_TRUE(cleared.Attach(quick, PortSerial));
    EXPECT_TRUE(cleared.PulseRawRegister());
    EXPECT_EQ(quick->written.count("0001n"), 2);
}

TEST_F(KardoService, InitHandsOverErasesBothModesAndRestoresTheTimeouts)
{
    auto &device = Attach<CKardoSmartDevice>(DevKardoSmart, 0.1);
    // The hand-over command that comes before the loader frames.
    peer.Always(Service("\x01"), QByteArray(1, '\0'));
    peer.Always(Mode1Frame, "G");
    peer.Always(LeaveMode1Frame, "G");
    peer.Always(Mode2Frame, "G");
    peer.Always(LeaveMode2Frame, "G");
    peer.Always(EraseFrame, "E");
    device.SetCallback(&recorder);
    CPackageHeader package;
    EXPECT_EQ(device.UpdateInit(package), ErrOk);
    // Expected order: hand-over, five enter frames, then erase in mode 1, leave mode 1, and erase
    // in mode 2.
    QList<QByteArray> expected{Service("\x01")};
    for (int i = 0; i < 5; ++i) {
        expected << EnterFrame;
    }
    expected << Mode1Frame << EraseFrame << LeaveMode1Frame << Mode2Frame << EraseFrame;
    EXPECT_EQ(peer.Log(), expected);
    // Progress moves to 50 after the first mode is erased and to 100 after the second.
    EXPECT_EQ(recorder.percents, (std::vector<int>{0, 50, 100}));
    // One wait of 300 comes first, followed by five waits of 50.
    std::vector<std::int64_t> waits{300};
    waits.insert(waits.end(), 5, 50);
    EXPECT_EQ(clock.Sleeps(), waits);
    EXPECT_EQ(device.GetLinkState(), CClassicTextDevice::LinkUpdate);
    // The run leaves the driver in loader mode 2, ready for the next steps of the update.
    EXPECT_EQ(device.GetLoaderMode(), 2);
    EXPECT_TRUE(recorder.messages.contains(QStringLiteral("Erase Memory")));

    // Already in the loader: no hand-over. The second erase goes unanswered:
    // the time-outs from before the erase come back.
    peer.ClearLog();
    // The stream log is cleared as well so that the second run starts clean.
    stream->ClearLog();
    recorder.percents.clear();
    std::int32_t read = 0;
    std::int32_t write = 0;
    // The time-outs are captured before the second run so they can be compared after its failure.
    ASSERT_TRUE(driver->GetStream()->GetTimeouts(read, write));
    peer.Queue(EraseFrame, "E");
    // After the one-shot "E", every further erase gets an empty answer, which makes the second
    // erase fail.
    peer.Always(EraseFrame, "");
    EXPECT_EQ(device.UpdateInit(package), ErrCommunication);
    EXPECT_FALSE(peer.Log().contains(Service("\x01")));
    EXPECT_FALSE(peer.Log().contains(EnterFrame));
    EXPECT_EQ(peer.Log().count(EraseFrame), 2);
    std::int32_t readAfter = 0;
    std::int32_t writeAfter = 0;
    ASSERT_TRUE(driver->GetStream()->GetTimeouts(readAfter, writeAfter));
    EXPECT_EQ(std::pair(readAfter, writeAfter), std::pair(read, write));
    // Progress stops at 50 because the failure comes after the first mode is erased.
    EXPECT_EQ(recorder.percents, (std::vector<int>{0, 50}));
}

TEST_F(KardoService, EnterModeSwitchesToTheBlocksMode)
{
    auto &device = InLoader(true);
    CPackageHeader package;
    SBlockDescriptor block;
    // The driver is already in mode 1, so this target sends nothing.
    block.targetModule = 1;
    EXPECT_EQ(device.UpdateEnterMode(package, block), ErrOk);
    EXPECT_TRUE(peer.Log().isEmpty());

    block.targetModule = 2;
    EXPECT_EQ(device.UpdateEnterMode(package, block), ErrOk);
    // Changing from mode 1 to mode 2 first leaves mode 1.
    EXPECT_EQ(peer.Log(), (QList<QByteArray>{LeaveMode1Frame, Mode2Frame}));
    EXPECT_EQ(device.GetLoaderMode(), 2);

    block.targetModule = 3;
    // Target module 3 is refused unless the block's enterMode is set, as the next call shows.
    EXPECT_EQ(device.UpdateEnterMode(package, block), ErrNotReady);
    block.enterMode = 0x08;
    EXPECT_EQ(device.UpdateEnterMode(package, block), ErrOk);
}

TEST_F(KardoService, FinishLeavesTheLoaderInBothModes)
{
    auto &device = InLoader(true);
    peer.Always(LeaveFrame, "X");
    EXPECT_EQ(device.UpdateFinish(), ErrOk);
    // The loader is left in mode 1, then mode 2 is entered and left too; the driver still reports
    // loader mode 1 and the update link state.
    EXPECT_EQ(peer.Log(), (QList<QByteArray>{LeaveFrame, Mode2Frame, LeaveFrame}));
    EXPECT_EQ(device.GetLoaderMode(), 1);
    EXPECT_EQ(device.GetLinkState(), CClassicTextDevice::LinkUpdate);
}

TEST_F(KardoService, ModeSwitchesNeedTheUpdateLoader)
{
    auto &device = Attach<CKardoSmartDevice>(DevKardoSmart, 0.1);
    // An identify reply that does not put the driver in the loader; SwitchToMode1 is then refused
    // without writing anything.
    peer.Always("@ID@", KvTest::ScriptedPeer::Reply("Derorarovu;A1;DR1;06000001;1.2.0"));
    TDeviceIdent ident;
    EXPECT_TRUE(device.Identify(ident));
    peer.ClearLog();
    EXPECT_FALSE(device.SwitchToMode1());
    EXPECT_TRUE(peer.Log().isEmpty());
}

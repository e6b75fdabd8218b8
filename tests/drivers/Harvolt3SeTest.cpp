/*
 * Runs the CHarvolt3SeDevice driver over an IP stream to a scripted TCP peer, with command
 * timeouts scaled down and a virtual clock. The tests cover identification, remote login by
 * firmware version, update checks, and encoding and decoding of the ten-word parameter block. The
 * read and write paths set switches F4 and F0, poll PNAM? until the instrument is ready, set
 * switch 09, transfer the block and then clear the switches in reverse order. Because the peer log
 * is compared in full, these tests fix that order and the clearing after every failure.
 */
#include "DriverLink.h"

#include "drivers/Harvolt3SeDevice.h"

#include "device/PackageHeader.h"
#include "streams/IpStream.h"
#include "tests/support/PackageBuilder.h"

#include <cmath>
#include <limits>

using namespace Device;

namespace {

// Reply to an accepted switch frame; the refusals tested below differ from it in the third byte or
// are the single byte F3.
const QByteArray Accepted4 = QByteArray::fromHex("0400000000");

// Six bytes: a fixed three-byte prefix, the switch number, 1 for on or 0 for off, and a zero byte.
QByteArray SwitchFrame(std::uint8_t number, bool on)
{
    return QByteArray::fromHex("C4E00B") + char(number) + char(on ? 1 : 0) + '\0';
}

// Ten words, little-endian, as the instrument sends its block.
QByteArray Block(std::initializer_list<std::uint16_t> words)
{
    QByteArray out;
    for (std::uint16_t w : words)
        PackageBuilder::PutU16(out, w);
    return out;
}

// A record inside every limit.
THarvolt3Params ValidParams()
{
    THarvolt3Params p;
    p.value1 = 220.0f;
    p.value2 = 10.0f;
    p.value3 = 12.0f;
    p.value4 = 0;
    p.value5 = 32000;
    p.value6 = 32000;
    p.value7 = 16000;
    p.value8 = 48000;
    p.value9 = 16000;
    p.value10 = 0.06f;
    return p;
}

} // namespace

// The tester of type 0 on an Ethernet link to a scripted instrument.
class Harvolt3Se : public ::testing::Test
{
protected:
    // EC? and PNAM? get standing answers so that any number of queries succeed; a test that queues
    // its own PNAM? answers has them used before the standing "DATA".
    void SetUp() override
    {
        RegisterClassicDrivers();
        peer.Always("EC?", KvTest::ScriptedPeer::Reply("0"));
        peer.Always("PNAM?", KvTest::ScriptedPeer::Reply("DATA"));
        driver.reset(CreateDevice(DevHarvolt3Se));
        device = dynamic_cast<CHarvolt3SeDevice *>(driver.get());
        ASSERT_NE(device, nullptr);
        auto ip = std::make_unique<StreamIO::CIpStream>(peer.Address(), StreamIO::OpenRead | StreamIO::OpenWrite);
        ASSERT_TRUE(device->Attach(ip.release(), PortEthernet));
    }

    void TearDown() override { driver.reset(); }

    // The three switches answer as set; the clearing frames too.
    void AnswerSwitches()
    {
        for (std::uint8_t number : {0xF4, 0xF0, 0x09}) {
            peer.Always(SwitchFrame(number, true), Accepted4);
            peer.Always(SwitchFrame(number, false), Accepted4);
        }
    }

    // Clearing runs in reverse of setting: 0x09, then 0xF0, then 0xF4.
    QList<QByteArray> Clearing() const
    {
        return {SwitchFrame(0x09, false), SwitchFrame(0xF0, false), SwitchFrame(0xF4, false)};
    }

    // Declared first, so timeouts are scaled before the peer and driver exist and, being destroyed
    // last, stay scaled until both are gone.
    const CScopedRestore timeoutScale = CZvCommands::ScaleTimeoutsForTesting(0.05);
    KvTest::TcpPeer peer;
    KvTest::VirtualClock clock;
    std::unique_ptr<CZvDevice> driver;
    CHarvolt3SeDevice *device = nullptr;
};

// Identify accepts eight fields with type 03000001 in the fourth field; another type or seven
// fields fail. EC? goes out before the first @ID@. Afterwards the record holds OS version 2.0 and
// localization "en" but no time zone, and the contents list the operating system with order 2 and
// then the application.
TEST_F(Harvolt3Se, IdentifiesByEightFieldsOfFamilyThree)
{
    struct Case
    {
        const char *answer;
        bool identified;
    };
    const Case cases[] = {
        {"H3;B7;HS30-1;03000001;1.0.0;2.0;en;CET", true},
        {"H3;B7;HS30-1;0D000001;1.0.0;2.0;en;CET", false},
        {"H3;B7;HS30-1;03000001;1.0.0;2.0;en", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        peer.Queue("@ID@", KvTest::ScriptedPeer::Reply(c.answer));
        TDeviceIdent ident;
        EXPECT_EQ(device->Identify(ident), c.identified);
    }
    // The line end is asked for before the identity.
    EXPECT_EQ(peer.Log().mid(0, 2), (QList<QByteArray>{"EC?", "@ID@"}));
    THarvolt3Ident record;
    device->GetIdentityRecord(record);
    EXPECT_EQ(record.osVersion, QStringLiteral("2.0"));
    EXPECT_EQ(record.localization, QStringLiteral("en"));
    EXPECT_TRUE(record.timezoneId.isEmpty());
    CContents contents;
    ASSERT_TRUE(device->GetContents(contents));
    ASSERT_EQ(contents.Count(), 2);
    EXPECT_EQ(contents.entries[0].kind, KindOperatingSystem);
    EXPECT_EQ(contents.entries[0].order, 2);
    EXPECT_EQ(contents.entries[1].kind, KindApplication);
}

// Firmware 0.2.12 sends no RLGI and succeeds with flags 0x17. From 0.2.13 on, the driver sends
// RLGI with user and password quoted and the quote inside the user escaped, and the flags are 0x10
// plus the answered number: 1 fails with 0x11, while 5 and 4 succeed with 0x15 and 0x14.
TEST_F(Harvolt3Se, OldInstrumentsNeedNoLoginAndNewOnesAnswerRlgi)
{
    struct Case
    {
        const char *version;
        const char *rlgiAnswer; // null: no "RLGI" expected
        bool result;
        std::uint16_t flags;
    };
    const Case cases[] = {
        {"0.2.12", nullptr, true, 0x17},
        {"0.2.13", "op;1", false, 0x11},
        {"0.2.13", "op;5", true, 0x15},
        {"0.2.13", "op;4", true, 0x14},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rlgiAnswer ? c.rlgiAnswer : c.version);
        peer.ClearLog();
        peer.Queue("ID", KvTest::ScriptedPeer::Reply(QByteArray("H3;") + c.version + ";HS30-1"));
        const QByteArray rlgi = c.rlgiAnswer;
        peer.SetFallback([rlgi](const KvTest::PeerMessage &m) -> std::optional<QByteArray> {
            if (m.bytes.startsWith("RLGI"))
                return KvTest::ScriptedPeer::Reply(rlgi);
            return std::nullopt;
        });
        TDeviceLogin login;
        login.user = QStringLiteral("a\"b");
        login.password = QStringLiteral("pw");
        EXPECT_EQ(device->RemoteLogin(login), c.result);
        EXPECT_EQ(login.flags, c.flags);
        EXPECT_EQ(device->GetLogin().flags, c.flags);
        // The login counts as sent only if it is the second message after ID and has exactly this
        // escaping.
        const bool sentLogin = peer.Log().size() == 2 && peer.Log()[1].startsWith("RLGI \"a\\\"b\"; \"pw\"");
        EXPECT_EQ(sentLogin, c.rlgiAnswer != nullptr);
    }
}

// UpdateCheck checks the identity's revision against the package range and its OS version against
// the package's. The revision "b7" passes for 0x0100 to 0x0110 and is stored upper-cased, but
// fails for 0x0108 to 0x0110, and "I1" and "A300" fail. A range of 0 to 0 skips the check and
// leaves "b7" as it is. Against OS 2.1, 2.0.0 and 3.0.0 fail and "2. 5.0" passes, and a package
// without an OS version always passes.
TEST_F(Harvolt3Se, UpdateCheckTestsRevisionAndOsVersion)
{
    peer.Always(QByteArray::fromHex("C0F1"), QByteArray::fromHex("0401000003"));
    struct Case
    {
        const char *revision;
        std::uint16_t low, high;
        const char *os;
        int packageOs; // 1: 2.1, 0: none
        NError_code result;
        const char *storedRevision;
    };
    const Case cases[] = {
        {"b7", 0x0100, 0x0110, "2.0.0", 0, ErrOk, "B7"},
        {"I1", 0x0000, 0x0FFF, "2.0.0", 0, ErrHardwareRevision, "I1"},
        {"A300", 0x0000, 0x0FFF, "2.0.0", 0, ErrHardwareRevision, "A300"},
        {"b7", 0x0108, 0x0110, "2.0.0", 0, ErrHardwareRevision, "B7"},
        {"b7", 0, 0, "2.0.0", 1, ErrOsVersion, "b7"},
        {"b7", 0, 0, "2. 5.0", 1, ErrOk, "b7"},
        {"b7", 0, 0, "3.0.0", 1, ErrOsVersion, "b7"},
        {"b7", 0, 0, "1.0.0", 0, ErrOk, "b7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((QByteArray(c.revision) + " " + c.os).constData());
        peer.Queue("@ID@", KvTest::ScriptedPeer::Reply(QByteArray("H3;") + c.revision + ";HS30-1;03000001;1.0.0;" +
                                                       c.os + ";en;CET"));
        TDeviceIdent ident;
        ASSERT_TRUE(device->Identify(ident));
        CPackageHeader package;
        package.m_deviceType = 0x03000001;
        package.m_hwRevisionLow = c.low;
        package.m_hwRevisionHigh = c.high;
        package.m_osVersion = c.packageOs ? CVersion::FromParts(2, 1, 0, 0) : CVersion();
        EXPECT_EQ(device->UpdateCheck(package), c.result);
        THarvolt3Ident record;
        device->GetIdentityRecord(record);
        EXPECT_EQ(record.hwRevision, QLatin1String(c.storedRevision));
    }
}

// Word 0 divided by 100 gives value1, words 1 and 2 divided by 1000 give value2 and value3, and
// word 9 divided by 100000 gives 0.06. Count words are multiplied by 16, so 1000 becomes 16000 and
// 500 becomes 8000.
TEST_F(Harvolt3Se, ParameterBlockDecodesItsTenWords)
{
    const THarvolt3Params read = DecodeHarvolt3Block(*reinterpret_cast<const Harvolt3Block *>(
        Block({22000, 10000, 12000, 1000, 2000, 1000, 3000, 3000, 500, 6000}).constData()));
    EXPECT_FLOAT_EQ(read.value1, 220.0f);
    EXPECT_FLOAT_EQ(read.value2, 10.0f);
    EXPECT_FLOAT_EQ(read.value3, 12.0f);
    EXPECT_EQ(read.value4, 16000u);
    EXPECT_EQ(read.value6, 32000u);
    EXPECT_EQ(read.value5, 32000u); // 32000 x 16000 / (32000 - 16000)
    EXPECT_EQ(read.value7, 48000u);
    EXPECT_EQ(read.value8, 2u); // word 7 not below word 6
    EXPECT_EQ(read.value9, 8000u);
    EXPECT_FLOAT_EQ(read.value10, 0.06f);
}

// PNAM? is polled until it no longer answers BUSY, here STATE on the second poll, with two 500 ms
// sleeps. Word 5 equal to word 4 makes value5 2, the same rule as value8 in the decode test, and
// value8 becomes 48000 x 16000 / (48000 - 16000) = 24000.
TEST_F(Harvolt3Se, ReadParamsSetsTheSwitchesWaitsForTheInstrumentAndClearsThem)
{
    AnswerSwitches();
    peer.Queue("PNAM?", KvTest::ScriptedPeer::Reply("BUSY"));
    peer.Queue("PNAM?", KvTest::ScriptedPeer::Reply("STATE"));
    const QByteArray blockRequest = QByteArray::fromHex("C4F30AF00014");
    peer.Always(blockRequest,
                QByteArray(1, '\x14') + Block({22000, 10000, 12000, 1000, 2000, 2000, 3000, 1000, 500, 6000}));
    THarvolt3Params read;
    ASSERT_TRUE(device->ReadParams(read));
    EXPECT_EQ(read.value5, 2u);
    EXPECT_EQ(read.value8, 48000u * 16000u / 32000u);
    QList<QByteArray> expected{
        SwitchFrame(0xF4, true), SwitchFrame(0xF0, true), "PNAM?", "PNAM?", SwitchFrame(0x09, true), blockRequest};
    expected << Clearing();
    EXPECT_EQ(peer.Log(), expected);
    EXPECT_EQ(clock.Sleeps(), (std::vector<std::int64_t>{500, 500}));

    // A refused first switch ends at once; a refused second clears the first.
    peer.ClearLog();
    // Any reply other than Accepted4 is a refusal.
    peer.Queue(SwitchFrame(0xF4, true), QByteArray::fromHex("0400010000"));
    EXPECT_FALSE(device->ReadParams(read));
    EXPECT_EQ(peer.Log(), QList<QByteArray>{SwitchFrame(0xF4, true)});
    peer.ClearLog();
    peer.Queue(SwitchFrame(0xF0, true), QByteArray::fromHex("F3"));
    EXPECT_FALSE(device->ReadParams(read));
    EXPECT_EQ(peer.Log(),
              (QList<QByteArray>{SwitchFrame(0xF4, true), SwitchFrame(0xF0, true), SwitchFrame(0xF4, false)}));
}

// Six BUSY polls make ReadParams give up before switch 09 is set, so only F0 and F4 are cleared.
// WriteParams with valid values waits the same way and sends the identical frames.
TEST_F(Harvolt3Se, InstrumentThatNeverGetsReadyLeavesNoSwitchSet)
{
    AnswerSwitches();
    peer.Always("PNAM?", KvTest::ScriptedPeer::Reply("BUSY"));
    THarvolt3Params params = ValidParams();
    EXPECT_FALSE(device->ReadParams(params));
    QList<QByteArray> expected{SwitchFrame(0xF4, true), SwitchFrame(0xF0, true)};
    for (int i = 0; i < 6; ++i)
        expected << "PNAM?";
    expected << SwitchFrame(0xF0, false) << SwitchFrame(0xF4, false);
    EXPECT_EQ(peer.Log(), expected);
    peer.ClearLog();
    EXPECT_FALSE(device->WriteParams(ValidParams()));
    EXPECT_EQ(peer.Log(), expected);
}

TEST_F(Harvolt3Se, WriteParamsRefusesValuesOutsideTheLimitsBeforeSendingAnything)
{
    struct Case
    {
        const char *name;
        void (*change)(THarvolt3Params &);
    };
    const Case cases[] = {
        {"value1 above", [](THarvolt3Params &p) { p.value1 = 230.01f; }},
        {"value1 wraps into range", [](THarvolt3Params &p) { p.value1 = 865.36f; }},
        {"value1 negative", [](THarvolt3Params &p) { p.value1 = -220.0f; }},
        {"value1 not a number", [](THarvolt3Params &p) { p.value1 = std::numeric_limits<float>::quiet_NaN(); }},
        {"value3 too close",
         [](THarvolt3Params &p) {
             p.value2 = 9.0f;
             p.value3 = 9.7f;
         }},
        {"value4 small", [](THarvolt3Params &p) { p.value4 = 9000; }},
        {"value9 huge", [](THarvolt3Params &p) { p.value9 = 4000000000u; }},
        {"value10 above", [](THarvolt3Params &p) { p.value10 = 0.09f; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        THarvolt3Params params = ValidParams();
        c.change(params);
        EXPECT_FALSE(EncodeHarvolt3Block(params).has_value());
        EXPECT_FALSE(device->WriteParams(params));
    }
    EXPECT_TRUE(peer.Log().isEmpty());

    // Zero pairs give word 0 instead of dividing by zero.
    THarvolt3Params zeros = ValidParams();
    // Bytes 8 to 11 hold words 4 and 5.
    zeros.value5 = zeros.value6 = 0;
    const auto block = EncodeHarvolt3Block(zeros);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(block->data()), 20).mid(8, 4), QByteArray(4, '\0'));
}

// After one ready PNAM? answer, switch 09 is set, the write frame carries the 20-byte block
// encoded from ValidParams (value4 0 as word 3, 0.06 as 6000), and the store frame follows before
// clearing.
TEST_F(Harvolt3Se, WriteParamsSendsTheBlockAndStoresIt)
{
    AnswerSwitches();
    peer.Always("PNAM?", KvTest::ScriptedPeer::Reply("TA"));
    const QByteArray block = Block({22000, 10000, 12000, 0, 2000, 1000, 1000, 750, 1000, 6000});
    const QByteArray write = QByteArray::fromHex("D8F312F00014") + block;
    const QByteArray store = QByteArray::fromHex("C2F31AF0");
    peer.Always(write, QByteArray::fromHex("0114"));
    peer.Always(store, QByteArray(1, '\0'));
    ASSERT_TRUE(device->WriteParams(ValidParams()));
    QList<QByteArray> expected{
        SwitchFrame(0xF4, true), SwitchFrame(0xF0, true), "PNAM?", SwitchFrame(0x09, true), write, store};
    expected << Clearing();
    EXPECT_EQ(peer.Log(), expected);

    // Not stored: the switches are cleared all the same.
    peer.ClearLog();
    // A store answered with F3 instead of a zero byte fails, but the last three frames are still
    // the clearing ones.
    peer.Always(store, QByteArray(1, '\xF3'));
    EXPECT_FALSE(device->WriteParams(ValidParams()));
    EXPECT_EQ(peer.Log().mid(peer.Log().size() - 3), Clearing());
}

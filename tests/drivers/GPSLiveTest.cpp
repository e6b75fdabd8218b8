/*
 * Runs the GPS live driver against a scripted peer. Each test attaches the driver through the
 * DriverLink fixture, queues the peer's answers before the driver call that sends the matching
 * command, and then checks one of these: the parsed identity record, the component list, the
 * composed login commands, the admin digest, the hardware revision, module loader entry, a
 * boot-loader update or restart waits. The peer log shows which commands went out and in what
 * order. The virtual clock shows how long the driver slept or waited, without real delays.
 */
#include "DriverLink.h"

#include "drivers/GPSLiveDevice.h"

#include "device/DeviceJob.h"
#include "device/PackageHeader.h"
#include "device/UpdateFrames.h"
#include "device/UpdateJob.h"
#include "streams/XorScrambler.h"
#include "tests/device/MemoryStream.h"
#include "tests/support/PackageBuilder.h"

#include <QCryptographicHash>

#include <algorithm>

using namespace Device;
using G = TGPSDeviceIdent;

namespace {

// Six-field identity with every field filled in and version numbers in the last two fields; the
// tests that expect IDBT and IDUB queries identify with it, while the first test's answer, with
// placeholders and a last field of "x", expects neither query.
const QByteArray Current = "MQ3000;D0;MQ30-001-0001;22000001;1.0.3;1.0.3";

} // namespace

class GPSLive : public DriverLink
{
protected:
    // Live drivers are registered after the base set-up and before any test attaches one.
    void SetUp() override
    {
        DriverLink::SetUp();
        RegisterLiveDrivers();
    }

    // Queues one "@ID@" answer before Identify so the driver reads it when it asks, checks the
    // result against expected, and returns the driver so the test can inspect its record
    // afterwards.
    CGPSLiveDevice &Identified(const QByteArray &id, bool expected = true)
    {
        auto &device = Attach<CGPSLiveDevice>(DevGPSLive);
        Answer("@ID@", id);
        TDeviceIdent ident;
        EXPECT_EQ(device.Identify(ident), expected);
        return device;
    }

    // One content entry per listed kind, in the given order, with every other entry field left at
    // its default; the loader test uses it to build headers of kind 13 alone and of kinds 1 and
    // 12.
    static CPackageHeader Header(std::initializer_list<int> kinds)
    {
        CPackageHeader header;
        for (const int kind : kinds) {
            SContentEntry entry;
            entry.kind = kind;
            header.m_contents.Add(entry);
        }
        return header;
    }
};

// A "-" in the serial and firmware fields is replaced by a placeholder serial and firmware 0.0.0,
// and an answer ending in "x" causes no module queries and leaves the compact name empty.
TEST_F(GPSLive, PlaceholdersAndNoModuleQueriesOnOldFirmware)
{
    auto &device = Identified("MQ3000;D0;-;22000001;-;x");
    EXPECT_EQ(device.Record()[G::Serial], QStringLiteral("MQ30-000-0000"));
    EXPECT_EQ(device.Record()[G::Firmware], QStringLiteral("0.0.0"));
    EXPECT_EQ(peer.Log().count("IDBT") + peer.Log().count("IDUB"), 0);
    QString compact;
    device.GetCompactName(compact);
    EXPECT_TRUE(compact.isEmpty());

    // Five fields instead of six: the same driver refuses the identity.
    Answer("@ID@", "MQ3000;D0;MQ30-001-0001;22000001;1.0.0");
    TDeviceIdent ident;
    EXPECT_FALSE(device.Identify(ident));
}

TEST_F(GPSLive, ModuleAndReceiverIdentities)
{
    // Each case gives an IDUB answer and the module-2 version, protocol and loader flag expected
    // from it: an empty first field leaves version and protocol empty, a ROM BOOT answer sets the
    // flag to 1 with its version padded to three parts (1.00 to 1.00.0), an answer without MOD
    // leaves the protocol empty, and ERROR leaves both empty.
    const struct
    {
        QByteArray idub;
        const char *version;
        const char *protocol;
        int flag;
    } cases[] = {
        {"X;FWVER=HPG 1.32;PROTVER=27.31;MOD=ZED", "1.32.0", "27.31", 0},
        {";FWVER=HPG 1.32;PROTVER=27.31;MOD=ZED", "", "", 0},
        {"ROM BOOT 1.00 (B);PROTVER=1;MOD=Z", "1.00.0", "1", 1},
        {"X;FWVER=HPG 1.32;PROTVER=27.31", "1.32.0", "", 0},
        {"ERROR", "", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.idub.toStdString());
        // IDBT is queued again each round because each round attaches a new driver that asks
        // again.
        Answer("IDBT", "S7;second;2.0.0;H2");
        Answer("IDUB", c.idub);
        auto &device = Identified(Current);
        const G &record = device.Record();
        EXPECT_EQ(record[G::ModuleName], QStringLiteral("Universal BTH module"));
        EXPECT_EQ(record[G::ModuleSerial], QStringLiteral("S7"));
        EXPECT_EQ(record[G::ModuleSecondField], QStringLiteral("second"));
        EXPECT_EQ(record[G::ModuleFirmware], QStringLiteral("2.0.0"));
        EXPECT_EQ(record[G::ModuleHardware], QStringLiteral("H2"));
        EXPECT_EQ(record[G::Module2Version], QString::fromLatin1(c.version));
        EXPECT_EQ(record[G::Module2Protocol], QString::fromLatin1(c.protocol));
        EXPECT_EQ(device.GetModule2LoaderFlag(), c.flag);
        // Only the loader case appends the two module-2 lines to the info text.
        if (c.flag == 1) {
            EXPECT_TRUE(device.GetInfoText().endsWith(
                QStringLiteral("\r\n\r\nModule2 BL Version:\t1.00.0\r\nModule2 Protocol V.:\t1")));
        }
        // Drops the driver so the next case's Identified attaches a fresh one.
        driver.reset();
    }
}

// Three entries in fixed order: kind 1 with order 2 and the identity's 1.0.3, kind 12 with order 1
// and IDBT's third field 2.0.0, kind 13 with order 0 and the FWVER version padded to 1.32.0, each
// with presentFlags 1.
TEST_F(GPSLive, ContentsNameEveryComponent)
{
    Answer("IDBT", "S7;second;2.0.0;H2");
    Answer("IDUB", "X;FWVER=HPG 1.32;PROTVER=27.31;MOD=ZED");
    auto &device = Identified(Current);
    CContents contents;
    ASSERT_TRUE(device.GetContents(contents));
    ASSERT_EQ(contents.Count(), 3);
    const std::tuple<int, int, const char *> expected[] = {{1, 2, "1.0.3"}, {12, 1, "2.0.0"}, {13, 0, "1.32.0"}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(contents.entries[i].kind, std::get<0>(expected[i]));
        EXPECT_EQ(contents.entries[i].presentFlags, 1);
        EXPECT_EQ(contents.entries[i].order, std::get<1>(expected[i]));
        EXPECT_EQ(contents.entries[i].version, CVersion(QString::fromLatin1(std::get<2>(expected[i]))));
    }
}

// Neither level logs in. Level 0 leaves SUSR with argument "User" pending, and level 1 leaves GRSQ
// with no argument pending.
TEST_F(GPSLive, LoginsAreComposedNotSent)
{
    auto &device = Identified("MQ3000;D0;MQ30-001-0001;22000001;1.0.0;x");
    Answer("@ID@", "MQ3000;D0;MQ30-001-0001;22000001;1.0.0;x");
    EXPECT_FALSE(device.AdminLogin(0));
    EXPECT_EQ(device.GetPendingCommand().word, "SUSR");
    EXPECT_EQ(device.GetPendingCommand().argument, "User");

    Answer("@ID@", "MQ3000;D0;MQ30-001-0001;22000001;1.0.0;x");
    EXPECT_FALSE(device.AdminLogin(1));
    EXPECT_EQ(device.GetPendingCommand().word, "GRSQ");
    EXPECT_TRUE(device.GetPendingCommand().argument.isEmpty());
}

// Expected digest: SHA-256 over text, the plain secret and the challenge, folded to 16 bytes by
// XORing byte i with byte i + 16, written as 32 upper-case hex digits followed by a terminator.
TEST(GPSLiveDigest, FoldsTheSha256OfTextSecretAndChallenge)
{
    QByteArray secret(32, '\0');
    for (int i = 0; i < 32; ++i) {
        secret[i] = char(i);
    }
    // The driver is given the scrambled secret, and the reference hash below uses the plain one,
    // so the driver must undo ScrambleXor before hashing.
    QByteArray scrambled = secret;
    ScrambleXor(scrambled.data(), std::size_t(scrambled.size()));
    const QByteArray text = "SUSRAdminMQ30-001-0001";
    const QByteArray challenge("\x01\x02\x03\x04", 4);

    char out[64];
    std::fill(std::begin(out), std::end(out), 'x');
    // 32 bytes cannot hold 32 hex digits and the terminator, so the call fails and out[0] stays
    // 'x'.
    EXPECT_FALSE(CGPSLiveDevice::ComputeAdminDigest(text, out, 32, scrambled, challenge));
    EXPECT_EQ(out[0], 'x');

    ASSERT_TRUE(CGPSLiveDevice::ComputeAdminDigest(text, out, sizeof out, scrambled, challenge));
    const QByteArray digest = QCryptographicHash::hash(text + secret + challenge, QCryptographicHash::Sha256);
    QByteArray folded(16, '\0');
    for (int i = 0; i < 16; ++i) {
        folded[i] = char(digest[i] ^ digest[i + 16]);
    }
    EXPECT_EQ(QByteArray(out), folded.toHex().toUpper());
    // The fixed value guards against the driver and the reference computation above changing in
    // the same way.
    EXPECT_EQ(QByteArray(out), "78F7259F1C408DCADF2667B3D731326A");

    // 264 text bytes plus the 32-byte secret and the 4-byte challenge make 300 bytes of hash
    // input, which the digest refuses.
    EXPECT_FALSE(CGPSLiveDevice::ComputeAdminDigest(QByteArray(300 - 36, 't'), out, sizeof out, scrambled, challenge));
}

TEST_F(GPSLive, HardwareRevisionFollowsTheSerialNumber)
{
    const struct
    {
        QByteArray id;
        const char *revision;
    } cases[] = {
        {"MQ3000;D0;MQ30-500-0001;22000001;1.0.0;x", "D1"}, {"MQ3000;D0;MQ30-004-5001;22000001;1.0.0;x", "D2"},
        {"MQ3000;D0;MQ30-123-0001;22000001;1.0.0;x", "D0"}, {"MQ3000;D0;MQ30-500-001;22000001;1.0.0;x", "D0"},
        {"-;-;MQ30-500-0001;22000001;1.0.0;1.0.3", "D0"},   {"-;-;MQ30-500-0001;22000001;1.0.0;1.0.4", "D1"},
        {"-;-;MQ30-500-0001;22000001;1.0.0;1.04", "-"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        auto &device = Identified(c.id);
        // An empty header is enough, since only the stored revision is checked.
        device.UpdateCheck(CPackageHeader{});
        EXPECT_EQ(device.Record()[G::HwRevision], QString::fromLatin1(c.revision));
        driver.reset();
    }
}

// Kind 13 alone needs no loader: init and leave return ErrOk and send nothing. Kinds 1 and 12
// enter the module loader, where BBS must be answered with "OK". Two lower-case "ok" answers give
// ErrCommunication after two BBS tries and at least 3000 ms on the virtual clock.
TEST_F(GPSLive, ModuleLoaderEntry)
{
    auto &device = Identified(Current);
    const CPackageHeader receiver = Header({13});
    peer.ClearLog();
    EXPECT_EQ(device.UpdateInit(receiver), ErrOk);
    EXPECT_EQ(device.UpdateLeaveMode(receiver, SBlockDescriptor{}), ErrOk);
    EXPECT_TRUE(peer.Log().isEmpty());

    const CPackageHeader module = Header({1, 12});
    Answer("BBS", "ok");
    Answer("BBS", "ok");
    const auto before = clock.NowMs();
    EXPECT_EQ(device.UpdateInit(module), ErrCommunication);
    EXPECT_GE(clock.NowMs() - before, 3000);
    EXPECT_EQ(peer.Log().count("BBS"), 2);

    // The 0x38 module frame must be answered with exactly 15 bytes. With 14 or 16 bytes the init
    // fails and frame 0x3B is sent, and with 15 it succeeds without 0x3B.
    for (const int size : {14, 16, 15}) {
        SCOPED_TRACE(size);
        Answer("BBS", "OK");
        peer.Queue(ModuleFrame(0x38), QByteArray(size, 'm'));
        peer.ClearLog();
        EXPECT_EQ(device.UpdateInit(module), size == 15 ? ErrOk : ErrCommunication);
        EXPECT_EQ(peer.Log().contains(ModuleFrame(0x3B)), size != 15);
    }
    // The last round, with 15 bytes, succeeded and leaves the link state at 3.
    EXPECT_EQ(device.GetLinkState(), 3);
}

// A block of payload kind 0x72 holding only a sub-header leaves the stream at offset 16 and sends
// the peer nothing.
TEST_F(GPSLive, HeaderOnlyBlockSendsNothing)
{
    auto &device = Identified(Current);
    MemoryStream package(PackageBuilder::SubHeaderBlock("abc\r\n"));
    ASSERT_TRUE(device.SetUpdateFile(&package));
    SBlockDescriptor block;
    block.dataLength = std::uint32_t(package.data.size());
    block.payloadKind = 0x72;
    peer.ClearLog();
    EXPECT_EQ(device.UpdateTransfer(block), ErrOk);
    EXPECT_EQ(package.GetPosition(), 16u);
    EXPECT_TRUE(peer.Log().isEmpty());
    // Detached before the local stream goes out of scope.
    device.DetachUpdateFile();
}

// The ISBL answers 0, 1 and 0 drive the order GTBL, erase, write, verify and GTFW, ending with a
// final ISBL. The text lines are sent without their line ends as "abcdef", and the fallback
// accepts FVAL only with the expected checksum, so a different checksum fails the update.
TEST_F(GPSLive, InstrumentUpdateThroughItsBootLoader)
{
    Identified(Current);
    const QByteArray lines = "abc\r\ndef\r\n";
    // CRC-32/MPEG-2 of the lines' words "abc\0def\0", worked out apart from
    // the program, as the signed number "FVAL" carries.
    const QByteArray fval = "FVAL 204478241";
    Answer("ISBL", "0");
    Answer("ISBL", "1");
    Answer("ISBL", "0");
    peer.Queue("FERA", KvTest::ScriptedPeer::Reply(""));
    peer.SetFallback([fval](const KvTest::PeerMessage &m) -> std::optional<QByteArray> {
        if (m.bytes.startsWith("FBLO 1;")) {
            return QByteArray(">K");
        }
        if (m.bytes.startsWith("FVAL ")) {
            return QByteArray(m.bytes == fval ? ">K" : ">E");
        }
        return std::nullopt;
    });
    peer.ClearLog();

    StepRecorder recorder;
    RunUpdate(
        PackageBuilder::ForDevice(0x22000001, {PackageBuilder::DataBlock(0x60, PackageBuilder::SubHeaderBlock(lines))}),
        recorder);
    // The recorder's code 0 marks a completed update.
    EXPECT_EQ(recorder.code, 0);
    const QList<QByteArray> log = peer.Log();
    const QList<QByteArray> sequence{"ISBL", "GTBL", "ISBL", "FERA", "FBLO 1;7;abcdef", fval, "GTFW", "ISBL"};
    EXPECT_EQ(log, sequence);
    // Sleeps of 6000 ms and 3500 ms must occur somewhere in the update, in any order.
    const std::vector<std::int64_t> sleeps = clock.Sleeps();
    EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 6000), sleeps.end());
    EXPECT_NE(std::find(sleeps.begin(), sleeps.end(), 3500), sleeps.end());
}

// CheckState waits according to the purpose: 10000 ms for 13, 2000 ms for 12 and none for 1,
// measured exactly on the virtual clock.
TEST_F(GPSLive, StateCheckWaitsForTheComponentToRestart)
{
    auto &device = Identified(Current);
    const std::pair<int, std::int64_t> waits[] = {{13, 10000}, {12, 2000}, {1, 0}};
    for (const auto &[purpose, ms] : waits) {
        SCOPED_TRACE(purpose);
        const auto before = clock.NowMs();
        TDeviceIdent ident;
        EXPECT_TRUE(device.CheckState(ident, purpose, nullptr));
        EXPECT_EQ(clock.NowMs() - before, ms);
    }
}

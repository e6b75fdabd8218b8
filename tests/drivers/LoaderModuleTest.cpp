/*
 * Tests the loader-module live drivers for two device types. They cover identity placeholders, the
 * "IDBT" module query, the operating mode read through "ISBL", the info query, and an update run
 * through the instrument's boot loader. LoaderModule attaches a driver through DriverLink, answers
 * "@ID@" and checks Identify. Record reads the driver's identity record, which is indexed by
 * TLoaderModuleIdent fields. LoaderUpdate scripts the loader's replies, runs a built package
 * through RunUpdate, and checks the return code, the exact command log and the stream's close and
 * reopen order.
 */
#include "DriverLink.h"

#include "drivers/GlossLiveDevice.h"
#include "drivers/PileIntegLiveDevice.h"

#include "device/DeviceJob.h"
#include "device/PackageHeader.h"
#include "device/UpdateJob.h"
#include "tests/device/MemoryStream.h"
#include "tests/support/PackageBuilder.h"

using namespace Device;
using F = TLoaderModuleIdent;

namespace {

// Six-field identity answers. Version 1.0.3 is the first at which the gloss driver asks "IDBT".
const QByteArray Gloss = "LG3000;A1;LG30-001-0001;21000001;1.0.3;x6";
const QByteArray Pile = "UZ3000;A1;UZ30-001-0001;25000001;1.0.3;x6";

} // namespace

class LoaderModule : public DriverLink
{
protected:
    void SetUp() override
    {
        DriverLink::SetUp();
        RegisterLiveDrivers();
    }

    // The device is returned even when Identify does not give the expected result, so tests can
    // still read its record.
    CLoaderModuleDevice &Identified(NTypes type, const QByteArray &id, bool expected = true)
    {
        auto &device = Attach<CLoaderModuleDevice>(type);
        Answer("@ID@", id);
        TDeviceIdent ident;
        EXPECT_EQ(device.Identify(ident), expected);
        return device;
    }

    static F Record(CLoaderModuleDevice &device)
    {
        F record;
        device.GetIdentityRecord(record);
        return record;
    }
};

TEST_F(LoaderModule, PlaceholdersForAMissingSerialAndVersion)
{
    const struct
    {
        NTypes type;
        QByteArray id;
        const char *serial;
    } cases[] = {
        {DevGlossLive, "LG3000;A1;;21000001;;x6", "LG30-000-0000"},
        {DevPileIntegLive, "UZ3000;A1;;25000001;;x6", "UZ30-XXX-YYYY"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        auto &device = Identified(c.type, c.id);
        const F record = Record(device);
        EXPECT_EQ(record[F::Serial], QString::fromLatin1(c.serial));
        EXPECT_EQ(record[F::AppVersion], QStringLiteral("0.0.0"));
        EXPECT_EQ(record[F::SixthField], QStringLiteral("x6"));
        driver.reset();
    }
    // The gloss meter's firmware before 1.0.3 has no module query.
    EXPECT_EQ(peer.Log().count("IDBT"), 1);
}

TEST_F(LoaderModule, GlossAsksTheModuleFromVersion103)
{
    Identified(DevGlossLive, "LG3000;A1;LG30-001-0001;21000001;1.0.2;x6");
    EXPECT_EQ(peer.Log().count("IDBT"), 0);
    // Seven fields map in order to extra A, name, serial, firmware, hardware, extra B and extra C.
    Answer("IDBT", "e1;BTM;S9;2.0.0;H1;e6;e7");
    auto &device = Identified(DevGlossLive, Gloss);
    EXPECT_EQ(peer.Log().count("IDBT"), 1);
    const F record = Record(device);
    EXPECT_EQ(record[F::ModuleExtraA], QStringLiteral("e1"));
    EXPECT_EQ(record[F::ModuleName], QStringLiteral("BTM"));
    EXPECT_EQ(record[F::ModuleSerial], QStringLiteral("S9"));
    EXPECT_EQ(record[F::ModuleFirmware], QStringLiteral("2.0.0"));
    EXPECT_EQ(record[F::ModuleHardware], QStringLiteral("H1"));
    EXPECT_EQ(record[F::ModuleExtraC], QStringLiteral("e7"));
    EXPECT_TRUE(device.GetInfoText().endsWith(QStringLiteral("Bluetooth Module:\tBTM\r\nSerial number:\tS9\r\n"
                                                             "Firmware Version:\t2.0.0\r\nHardware revision:\tH1")));
}

TEST_F(LoaderModule, ModuleErrorAnswers)
{
    const struct
    {
        NTypes type;
        QByteArray id;
        QByteArray answer;
        bool emptied;
    } cases[] = {
        {DevGlossLive, Gloss, "ERROR", true},
        {DevPileIntegLive, Pile, "ERROR", true},
        {DevGlossLive, Gloss, "ERR", true},
        {DevPileIntegLive, Pile, "ERR", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer.toStdString() + " " + std::to_string(c.type));
        // Earlier module fields are loaded first so that a later emptying can be seen.
        Answer("IDBT", "n1;n2;n3;n4;n5;n6;n7");
        Identified(c.type, c.id);
        Answer("@ID@", c.id);
        Answer("IDBT", c.answer);
        TDeviceIdent ident;
        auto &device = dynamic_cast<CLoaderModuleDevice &>(*driver);
        // Identifying the same driver again, this time with the error answer to "IDBT".
        EXPECT_TRUE(device.Identify(ident));
        const F record = Record(device);
        // "ERROR" empties the module fields for both types; "ERR" empties them only for the gloss
        // driver.
        EXPECT_EQ(record[F::ModuleName].isEmpty() && record[F::ModuleExtraB].isEmpty(), c.emptied);
        driver.reset();
    }
}

TEST_F(LoaderModule, AShortModuleAnswerEndsAtItsFirstMissingField)
{
    // Without the leading extra field the pile answer starts with the name, and its last two
    // fields land in extra A and B.
    Answer("IDBT", "BTM;S9;2.0.0;H1;e5;e6");
    auto &device = Identified(DevPileIntegLive, Pile);
    Answer("@ID@", Pile);
    Answer("IDBT", "BTN;S8;2.1.0");
    TDeviceIdent ident;
    EXPECT_TRUE(device.Identify(ident));
    const F record = Record(device);
    EXPECT_EQ(record[F::ModuleName], QStringLiteral("BTN"));
    EXPECT_EQ(record[F::ModuleSerial], QStringLiteral("S8"));
    EXPECT_EQ(record[F::ModuleFirmware], QStringLiteral("2.1.0"));
    // The first missing field is cleared, while the extras after it keep their earlier values.
    EXPECT_TRUE(record[F::ModuleHardware].isEmpty());
    EXPECT_EQ(record[F::ModuleExtraA], QStringLiteral("e5"));
    EXPECT_EQ(record[F::ModuleExtraB], QStringLiteral("e6"));
}

TEST_F(LoaderModule, OperatingModeAndInfoQuery)
{
    auto &device = Identified(DevGlossLive, "LG3000;A1;LG30-001-0001;21000001;1.0.0;x6");
    // "1" gives mode 3, and any other answer, such as "10" or "0", gives 8.
    const std::pair<QByteArray, int> answers[] = {{"1", 3}, {"10", 8}, {"1", 3}, {"0", 8}};
    for (const auto &[answer, mode] : answers) {
        Answer("ISBL", answer);
        std::uint8_t got = 0;
        EXPECT_TRUE(device.GetOperatingMode(got));
        EXPECT_EQ(got, mode);
    }
    std::uint8_t kept = 42;
    // With no answer queued the read fails and the output keeps its value.
    EXPECT_FALSE(device.GetOperatingMode(kept));
    EXPECT_EQ(kept, 42);

    QString query;
    device.GetInfoQuery(query);
    // The dongle fields are empty, with dongle type bluetooth and connection type cable.
    EXPECT_EQ(query, QStringLiteral("probeName=LG3000&probeAppVersion=1.0.0&probeSN=LG30-001-0001"
                                    "&probeSignature=21000001&probeHWRevision=A1&dongleName=&dongleAppVersion="
                                    "&dongleSN=&dongleHWRevision=&dongleType=bluetooth&connectionType=cable"));
}

class LoaderUpdate : public LoaderModule
{
protected:
    static PackageBuilder::Package Package(std::uint32_t deviceType, std::vector<PackageBuilder::Block> blocks)
    {
        return PackageBuilder::ForDevice(deviceType, std::move(blocks));
    }

    static PackageBuilder::Block Block(std::uint8_t kind, const QByteArray &data)
    {
        return PackageBuilder::DataBlock(kind, data);
    }

    // The result is 0 for a successful run; the bad-header cases below expect 1.
    int Run(const PackageBuilder::Package &package) { return RunUpdate(package, recorder); }

    // The loader: "FERA" echoed alone, flash blocks taken, and only the
    // "FVAL" line given accepted.
    void AnswerLoader(const QByteArray &fval)
    {
        // Three answers in order: before the hand-over, after it, and after the finish.
        Answer("ISBL", "0");
        Answer("ISBL", "1");
        Answer("ISBL", "0");
        peer.Queue("FERA", KvTest::ScriptedPeer::Reply(""));
        Answer("SWRT 100;0", "ok");
        // Flash blocks are always taken, and any "FVAL" line other than the expected one gets
        // ">E". Other frames get no fallback answer.
        peer.SetFallback([fval](const KvTest::PeerMessage &m) -> std::optional<QByteArray> {
            if (m.bytes.startsWith("FBLO 1;")) {
                return QByteArray(">K");
            }
            if (m.bytes.startsWith("FVAL ")) {
                return QByteArray(m.bytes == fval ? ">K" : ">E");
            }
            return std::nullopt;
        });
    }

    const QByteArray lines = "abc\r\ndef\r\n";
    StepRecorder recorder;
};

TEST_F(LoaderUpdate, GlossGoesThroughItsBootLoader)
{
    Identified(DevGlossLive, Gloss);
    peer.ClearLog();
    // CRC-32/MPEG-2 of the block text sent, "abcdef\r", worked out apart
    // from the program, as the signed number "FVAL" carries.
    const QByteArray fval = "FVAL 2074465897";
    AnswerLoader(fval);
    EXPECT_EQ(Run(Package(0x21000001, {Block(0x60, PackageBuilder::SubHeaderBlock(lines))})), 0);
    const QList<QByteArray> log = peer.Log();
    // In "FBLO 1;7;abcdef", 7 is the length of the block text "abcdef\r" that the checksum covers.
    const QList<QByteArray> expected{"ISBL", "GTBL",       "ISBL", "FERA", "FBLO 1;7;abcdef",
                                     fval,   "SWRT 100;0", "GTFW", "ISBL"};
    EXPECT_EQ(log, expected);
    const QStringList streamLog = stream->Log();
    // The stream is closed before it is reopened and is reopened twice during the run.
    EXPECT_LT(streamLog.indexOf(QStringLiteral("close")), streamLog.indexOf(QStringLiteral("reopen")));
    EXPECT_EQ(streamLog.count(QStringLiteral("reopen")), 2);
}

TEST_F(LoaderUpdate, PileIntegrityChecksEachLinesWords)
{
    Identified(DevPileIntegLive, Pile);
    // Over the lines' words "abc\0def\0".
    AnswerLoader("FVAL 204478241");
    EXPECT_EQ(Run(Package(0x25000001, {Block(0x60, PackageBuilder::SubHeaderBlock(lines))})), 0);
    // The pile driver sends no "SWRT" after the checksum.
    EXPECT_EQ(peer.Log().count("SWRT 100;0"), 0);
}

TEST_F(LoaderUpdate, BadBlockHeadersAndAnInstrumentAlreadyInItsLoader)
{
    // Sub-header sizes 12 and 600 are rejected, and the run returns 1.
    for (const std::uint32_t h : {12u, 600u}) {
        SCOPED_TRACE(h);
        Identified(DevGlossLive, Gloss);
        Answer("ISBL", "1");
        peer.Queue("FERA", KvTest::ScriptedPeer::Reply(""));
        EXPECT_EQ(Run(Package(0x21000001, {Block(0x60, PackageBuilder::SubHeaderBlock(lines, h))})), 1);
        driver.reset();
    }
    // An instrument already in its loader gets no "GTBL"; a block that is
    // not a flash block sends nothing.
    auto &device = Identified(DevGlossLive, Gloss);
    // Leaving the mode with empty descriptors succeeds, which readies the driver for the direct
    // run below.
    EXPECT_EQ(device.UpdateLeaveMode(CPackageHeader{}, SBlockDescriptor{}), ErrOk);
    Answer("ISBL", "1");
    peer.Queue("FERA", KvTest::ScriptedPeer::Reply(""));
    Answer("SWRT 100;0", "ok");
    Answer("ISBL", "0");
    peer.ClearLog();
    // Block kind 0x20 is not a flash block, so no "FBLO" or "FVAL" is sent. The "ISBL" answer "1"
    // means no "GTBL" is sent either.
    EXPECT_EQ(Run(Package(0x21000001, {Block(0x20, "raw bytes")})), 0);
    EXPECT_EQ(peer.Log(), (QList<QByteArray>{"ISBL", "FERA", "SWRT 100;0", "GTFW", "ISBL"}));
}

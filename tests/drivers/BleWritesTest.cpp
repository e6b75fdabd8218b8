/*
 * Tests identity writes, serial data and probe settings on the Rikosch and HarvoltDID drivers
 * against the scripted peer. Identified attaches a Rikosch-family driver, answers every
 * identification with the given text and clears the log. Writes can then be checked alone, along
 * with the reads and read-backs around them. Tests check which commands go out, which texts are
 * refused before anything is sent, exact-answer switches and what the HarvoltDID driver caches
 * between calls.
 */
#include "DriverLink.h"

#include "drivers/HarvoltDIDDevice.h"
#include "drivers/RikoschLiveVariants.h"
#include "drivers/UCILiveDevice.h"

using namespace Device;

namespace {

// Keeps only the messages that start with 'W', which here are the identity write commands.
QList<QByteArray> WriteCommands(const QList<QByteArray> &log)
{
    QList<QByteArray> out;
    for (const QByteArray &m : log) {
        if (m.startsWith('W'))
            out.append(m);
    }
    return out;
}

} // namespace

class BleWrites : public DriverLink
{
protected:
    CRikoschLiveDevice &Identified(NTypes type = DevRikoschLive,
                                   const QByteArray &answer = "RK3000;A1;RL02-123-4567;1A000001;1.0.0")
    {
        auto &device = Attach<CRikoschLiveDevice>(type);
        peer.Always("@ID@", KvTest::ScriptedPeer::Reply(answer));
        TDeviceIdent ident;
        // Only DevRikoschLive must identify successfully here, so other types can be set up with
        // their own answer text.
        EXPECT_TRUE(device.Identify(ident) || type != DevRikoschLive);
        peer.ClearLog();
        return device;
    }
};

TEST_F(BleWrites, IdentityEqualToTheCurrentOneIsNotWritten)
{
    auto &device = Identified();
    Answer("RDSeDa", "DATA");
    // The serial and revision match the identification answer and the read serial data equals
    // "DATA", so only RDSeDa is sent.
    EXPECT_TRUE(
        device.WriteDeviceIdentity(QStringLiteral("RL02-123-4567"), QStringLiteral("A1"), QStringLiteral("DATA")));
    EXPECT_EQ(peer.Log(), QList<QByteArray>{"RDSeDa"});
}

TEST_F(BleWrites, TextsThatCannotGoIntoACommandAreRefusedBeforeAnythingIsSent)
{
    auto &device = Identified();
    const QString fine = QStringLiteral("RL02-123-4568");
    struct Case
    {
        QString serial, revision, data;
    };
    // Refused texts include a 17-character serial, CR or ';' inside a field, a 5-character
    // revision, 11 characters of data, a non-ASCII character, an empty revision, and a module
    // serial containing ';'.
    const Case cases[] = {
        {QStringLiteral("RL02-123-4567-890"), QStringLiteral("A1"), QStringLiteral("D")}, // 17 characters
        {QStringLiteral("RL02\r123"), QStringLiteral("A1"), QStringLiteral("D")},
        {QStringLiteral("RL02;123"), QStringLiteral("A1"), QStringLiteral("D")},
        {fine, QStringLiteral("A1234"), QStringLiteral("D")},
        {fine, QStringLiteral("A1"), QStringLiteral("D;ATA")},
        {fine, QStringLiteral("A1"), QStringLiteral("DATA-DATA-D")},
        {fine, QStringLiteral("A\u00e41"), QStringLiteral("D")},
        {fine, QStringLiteral(""), QStringLiteral("D")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.serial.toStdString() + "/" + c.revision.toStdString() + "/" + c.data.toStdString());
        EXPECT_FALSE(device.WriteDeviceIdentity(c.serial, c.revision, c.data));
    }
    EXPECT_FALSE(device.WriteModuleIdentity(QStringLiteral("S;1"), QStringLiteral("A1")));
    EXPECT_TRUE(peer.Log().isEmpty());
}

TEST_F(BleWrites, NewIdentityIsWrittenAndReadBack)
{
    auto &device = Identified();
    Answer("RDSeDa", "OLD");
    for (const char *command : {"WDSeNu RL02-999", "WDHWVe B2", "WDSeDa NEW"})
        Answer(command, "ok");
    peer.Always("@ID@", KvTest::ScriptedPeer::Reply("RK3000;B2;RL02-999;1A000001;1.0.0"));
    Answer("RDSeDa", "NEW");
    // Each of the three writes is answered "ok" and the identity is read back afterwards. One 100
    // ms sleep follows each write.
    EXPECT_TRUE(device.WriteDeviceIdentity(QStringLiteral("RL02-999"), QStringLiteral("B2"), QStringLiteral("NEW")));
    EXPECT_EQ(WriteCommands(peer.Log()), (QList<QByteArray>{"WDSeNu RL02-999", "WDHWVe B2", "WDSeDa NEW"}));
    const std::vector<std::int64_t> waits = clock.Sleeps();
    EXPECT_EQ(std::count(waits.begin(), waits.end(), 100), 3);
}

TEST_F(BleWrites, SerialDataAnsweredWithAnErrorIsEmpty)
{
    auto &device = Identified();
    // An answer containing ERR still counts as success and clears the old "stale" text. With
    // nothing queued, the read fails.
    Answer("RDSeDa", "xxERRxx");
    QString data = QStringLiteral("stale");
    EXPECT_TRUE(device.ReadSerialData(data));
    EXPECT_TRUE(data.isEmpty());
    // No answer at all fails.
    EXPECT_FALSE(device.ReadSerialData(data));
}

TEST_F(BleWrites, CorrosionMeterKeepsSerialDataInTheDriver)
{
    auto &device = Identified(DevKardoCorrosion, "KR3500;A1;KR35-1;2E000001;1.0.0");
    Answer("WDSeNu KR35-2", "ok");
    Answer("WDHWVe B1", "ok");
    peer.Always("@ID@", KvTest::ScriptedPeer::Reply("KR3500;B1;KR35-2;2E000001;1.0.0"));
    // The corrosion meter writes serial and revision but no SeDa command, and ReadSerialData
    // returns the text from the driver instead of the device.
    EXPECT_TRUE(device.WriteDeviceIdentity(QStringLiteral("KR35-2"), QStringLiteral("B1"), QStringLiteral("DATA")));
    QString data;
    EXPECT_TRUE(device.ReadSerialData(data));
    EXPECT_EQ(data, QStringLiteral("DATA"));
    for (const QByteArray &m : peer.Log())
        EXPECT_FALSE(m.contains("SeDa")) << m.constData();
}

TEST_F(BleWrites, PaperRikoschIsAlwaysItsOwnModel)
{
    auto &paper = Attach<CRikoschLiveDevice>(DevPaperRikoschLive);
    EXPECT_TRUE(paper.IsModelSerial());
}

TEST_F(BleWrites, SwitchesNeedTheExactAnswer)
{
    auto &probe = Attach<CHarvoltDIDDevice>(DevHarvoltDID);
    // Only lower-case "ok" switches OTM mode on. "OK" leaves both the result and the stored state
    // false.
    Answer("OTM_ON", "OK");
    EXPECT_FALSE(probe.SetOtmMode(true));
    EXPECT_FALSE(probe.GetOtmMode());
    Answer("OTM_ON", "ok");
    EXPECT_TRUE(probe.SetOtmMode(true));
    EXPECT_TRUE(probe.GetOtmMode());
}

TEST_F(BleWrites, CoVersionIsCachedOnlyWhenVersionAndBlockBothCame)
{
    auto &probe = Attach<CHarvoltDIDDevice>(DevHarvoltDID);
    const QByteArray query = QByteArray::fromHex("C1C923");
    Answer("RDCoVe", "1.2.3");
    // A block answer whose count byte and length are 15 fails the read. 16 is accepted on the next
    // call.
    peer.Queue(query, QByteArray(1, char(15)) + QByteArray(15, 'b'));
    CHarvoltDIDDevice::SCoVersion co;
    EXPECT_FALSE(probe.ReadCoVersion(co, false));

    // Not cached: the next call asks again.
    Answer("RDCoVe", "1.2.4");
    peer.Queue(query, QByteArray(1, char(16)) + QByteArray(16, 'c'));
    EXPECT_TRUE(probe.ReadCoVersion(co, false));
    EXPECT_EQ(co.version, CVersion(QStringLiteral("1.2.4")));
    EXPECT_EQ(co.block[15], 'c');
    EXPECT_EQ(peer.Log().count("RDCoVe"), 2);

    // Cached now: nothing is sent.
    peer.ClearLog();
    EXPECT_TRUE(probe.ReadCoVersion(co, false));
    EXPECT_TRUE(peer.Log().isEmpty());

    // A four-character version fails and keeps the cache.
    Answer("RDCoVe", "1.25");
    // Passing true forces a new query. A four-character answer fails, and the cached 1.2.4 stays.
    EXPECT_FALSE(probe.ReadCoVersion(co, true));
    EXPECT_TRUE(probe.ReadCoVersion(co, false));
    EXPECT_EQ(co.version, CVersion(QStringLiteral("1.2.4")));
}

TEST_F(BleWrites, ProbeQuadStoresTheLastAskedValueFirst)
{
    auto &probe = Attach<CHarvoltDIDDevice>(DevHarvoltDID);
    // Each C1C9 query is answered with its own sub-code as the value, so the order of storage can
    // be read off the result.
    for (int sub : {0x11, 0x12, 0x13, 0x14})
        peer.Queue(QByteArray::fromHex("C1C9") + char(sub), QByteArray::fromHex("02") + char(0) + char(sub));
    Answer("RDCoVe", "1.2.3");
    peer.Queue(QByteArray::fromHex("C1C923"), QByteArray(1, char(16)) + QByteArray(16, 'c'));
    CHarvoltDIDDevice::SProbeQuad quad;
    ASSERT_TRUE(probe.ReadProbeQuad(quad));
    EXPECT_EQ(quad.values, (std::array<std::uint16_t, 4>{0x11, 0x12, 0x13, 0x14}));
    // The values are asked in the order 0x12, 0x13, 0x14, 0x11, yet they are stored at the indices
    // of 0x11 to 0x14.
    EXPECT_EQ(peer.Log().mid(0, 4), (QList<QByteArray>{QByteArray::fromHex("C1C912"), QByteArray::fromHex("C1C913"),
                                                       QByteArray::fromHex("C1C914"), QByteArray::fromHex("C1C911")}));
}

/*
 * Tests how the BLE-linked drivers identify their instrument and its radio module through the
 * DriverLink fixture's scripted peer. Each test attaches a driver for one device family, queues
 * the peer's answer for each command text, and calls Identify, GetContents or ModuleQuery. It then
 * checks the peer's command log, the stream's write and timeout log, the fake clock's sleeps and
 * the records the driver fills. Table-driven tests reset the driver, and clear the peer log where
 * needed, after each case so the next Attach starts with no state left over.
 */
#include "DriverLink.h"

#include "drivers/HarvoltDIDDevice.h"
#include "drivers/RikoschLiveVariants.h"
#include "drivers/UCILiveDevice.h"

#include <termios.h>

using namespace Device;

namespace {

// Turns C strings into a QByteArray list so it can be compared directly with peer.Log().
QList<QByteArray> Lines(std::initializer_list<const char *> texts)
{
    QList<QByteArray> out;
    for (const char *t : texts)
        out.append(QByteArray(t));
    return out;
}

} // namespace

using BleIdentify = DriverLink;

// The answer's fields are separated by ';'. With the second and third fields empty, the revision
// reads "-" and the serial becomes the family placeholder. RK3000 under the silver type is
// refused, but its placeholder is still recorded. A four-field answer is refused and leaves the
// serial empty. A sixth field is ignored and the serial "RL02" is taken. The line is 8N1 without
// RTS/CTS at 115200 baud, except HarvoltDID at 19200.
TEST_F(BleIdentify, EmptyFieldsReadAsDashAndTheSerialBecomesTheClassPlaceholder)
{
    struct Case
    {
        NTypes type;
        const char *answer;
        bool identified;
        const char *serial;
        speed_t speed;
    };
    const Case cases[] = {
        {DevRikoschLive, "RK3000;;;1A000001;1.0.0", true, "RL0X-XXX-XXXX", B115200},
        {DevSilverRikoschLive, "RK3000;;;1A000001;1.0.0", false, "RK3X-XXX-XXXX", B115200},
        {DevSilverRikoschLive, "RK3200;;;1D000001;1.0.0", true, "RK3X-XXX-XXXX", B115200},
        {DevKardoCorrosion, "KR3500;;;2E000001;1.0.0", true, "RL0X-XXX-XXXX", B115200},
        {DevRikoschLive, "RK3000;A1;RL02;1A000001", false, "", B115200},
        {DevRikoschLive, "RK3000;A1;RL02;1A000001;1.0.0;extra", true, "RL02", B115200},
        {DevHarvoltDID, "HD;;;16000001;1.0.0", true, "HD52-000-0000", B19200},
        {DevUCILive, "HT;;;1B000001;1.0.0", true, "HT50-000-0000", B115200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        auto &device = Attach(c.type);
        Answer("@ID@", c.answer);
        TDeviceIdent ident;
        EXPECT_EQ(device.Identify(ident), c.identified);
        TBleDeviceIdent record;
        device.GetIdentityRecord(record);
        EXPECT_EQ(record.serialNumber, QString::fromLatin1(c.serial));
        // Only answers with empty revision and serial fields also check that the placeholder
        // reaches the TDeviceIdent.
        if (QByteArray(c.answer).contains(";;;")) {
            EXPECT_EQ(record.hwRevision, QStringLiteral("-"));
            EXPECT_EQ(ident.serialNumber, QString::fromLatin1(c.serial));
        }
        const KvTest::PeerLineSettings line = peer.LineSettings();
        EXPECT_EQ(line.speed, c.speed);
        EXPECT_EQ(line.dataBits, 8);
        EXPECT_FALSE(line.parity);
        EXPECT_FALSE(line.twoStopBits);
        EXPECT_FALSE(line.rtsCts);
        // Resets the driver and clears the log so the next case's Attach and log checks start from
        // nothing.
        driver.reset();
        peer.ClearLog();
    }
}

// On "BLE_CON_NOK" the module is reset by sending BBoEx twice, and then the identification is
// asked again. The stream log shows exactly two such writes, and the link ends in the application
// state.
TEST_F(BleIdentify, ModuleNotConnectedResetsTheModuleByCommandAndAsksAgain)
{
    auto &device = Attach(DevRikoschLive);
    Answer("@ID@", "BLE_CON_NOK");
    Answer("@ID@", "RK3000;A1;RL02-1;1A000001;1.0.0");
    TDeviceIdent ident;
    EXPECT_TRUE(device.Identify(ident));
    EXPECT_EQ(peer.Log().mid(0, 4), Lines({"@ID@", "BBoEx", "BBoEx", "@ID@"}));
    EXPECT_EQ(stream->Log(QStringLiteral("write 10 42")), QStringList(2, QStringLiteral("write 10 42 42 6f 45 78 0d")));
    EXPECT_EQ(ident.name, QStringLiteral("RK3000"));
    EXPECT_EQ(device.GetLinkState(), CBleModuleDevice::LinkApplication);
}

// The info query lists the probe fields and then the dongle fields. The empty revision appears as
// "-" and the serial as the placeholder. The contents hold the application at order 1 with present
// flags 1, and the module at order 2 with the module's version.
TEST_F(BleIdentify, ModuleTextsMakeTheInfoQueryAndTheModuleEntry)
{
    auto &device = Attach(DevRikoschLive);
    Answer("@ID@", "RK3000;;;1A000001;1.0.0");
    AnswerModule();
    TDeviceIdent ident;
    ASSERT_TRUE(device.Identify(ident));
    EXPECT_TRUE(device.HasModuleInfo());
    QString query;
    device.GetInfoQuery(query);
    EXPECT_EQ(query,
              QStringLiteral("probeName=RK3000&probeAppVersion=1.0.0&probeSN=RL0X-XXX-XXXX&probeSignature=1A000001"
                             "&probeHWRevision=-&dongleName=BT1&dongleAppVersion=1.2.0&dongleSN=S1"
                             "&dongleHWRevision=A1&dongleType=bluetooth&connectionType=cable"));
    CContents contents;
    ASSERT_TRUE(device.GetContents(contents));
    ASSERT_EQ(contents.Count(), 2);
    EXPECT_EQ(contents.entries[0].kind, KindApplication);
    EXPECT_EQ(contents.entries[0].presentFlags, 1);
    EXPECT_EQ(contents.entries[0].order, 1);
    EXPECT_EQ(contents.entries[0].version, CVersion(QStringLiteral("1.0.0")));
    EXPECT_EQ(contents.entries[1].kind, KindModule2);
    EXPECT_EQ(contents.entries[1].order, 2);
    EXPECT_EQ(contents.entries[1].version, CVersion(QStringLiteral("1.2.0")));
    EXPECT_TRUE(device.GetInfoText().contains(QStringLiteral("Bluetooth Module:\tBT1\r\n")));
}

// Whether a module entry appears depends on the family. A silent module gives Rikosch one entry
// but HarvoltDID two. The "No_BTMod" and "Zevrak No_BLE_Mod" names each leave a single entry.
TEST_F(BleIdentify, ModuleEntryFollowsEachFamilysNoModuleRule)
{
    struct Case
    {
        NTypes type;
        const char *answer;
        QByteArray moduleName; // empty: the module stays silent
        int entries;
    };
    const Case cases[] = {
        {DevRikoschLive, "RK3000;A;B;1A000001;1.0.0", "", 1},
        {DevHarvoltDID, "HD;A;B;16000001;1.0.0", "", 2},
        {DevHarvoltDID, "HD;A;B;16000001;1.0.0", "No_BTMod", 1},
        {DevUCILive, "HT;A;B;1B000001;1.0.0", "Zevrak No_BLE_Mod", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.moduleName.constData());
        auto &device = Attach(c.type);
        Answer("@ID@", c.answer);
        if (!c.moduleName.isEmpty())
            AnswerModule(c.moduleName);
        CContents contents;
        ASSERT_TRUE(device.GetContents(contents));
        EXPECT_EQ(contents.Count(), c.entries);
        driver.reset();
    }
}

// Any letter case of "nok" counts as a refusal. With 5 tries, 6 requests go out before "BT1" is
// taken.
TEST_F(BleIdentify, NokIsAskedAgainOneTimeMoreThanTheTries)
{
    auto &device = Attach(DevRikoschLive);
    for (const char *answer : {"nok", "NOK", "Nok", "nok", "nok", "BT1"})
        Answer("RMInNa", answer);
    QString name;
    EXPECT_TRUE(device.ModuleQuery("RMInNa", name, 5));
    EXPECT_EQ(name, QStringLiteral("BT1"));
    EXPECT_EQ(peer.Log().size(), 6);
    // Waits between the tries while more than one is left.
    EXPECT_EQ(clock.Sleeps(), (std::vector<std::int64_t>{500, 500, 500, 500}));
}

// A single BLE_RDY line before the name is skipped. Six of them exhaust the skipping, so the query
// fails and the last line read stays in name.
TEST_F(BleIdentify, ProbeModuleQuerySkipsReadyLinesUpToSix)
{
    auto &device = Attach(DevUCILive);
    peer.Queue("RMInNa", KvTest::ScriptedPeer::Reply("BLE_RDY") + "BT1\r");
    QString name;
    EXPECT_TRUE(device.ModuleQuery("RMInNa", name, 1));
    EXPECT_EQ(name, QStringLiteral("BT1"));

    // One reply line plus five repeats makes six BLE_RDY lines ahead of "BT2".
    peer.Queue("RMInNa", KvTest::ScriptedPeer::Reply("BLE_RDY") + QByteArray("BLE_RDY\r").repeated(5) + "BT2\r");
    EXPECT_FALSE(device.ModuleQuery("RMInNa", name, 1));
    EXPECT_EQ(name, QStringLiteral("BLE_RDY"));
}

TEST_F(BleIdentify, NextIdentificationWaitsForTheModuleOnlyAfterAllTextsWereRead)
{
    auto &device = Attach(DevRikoschLive);
    peer.Always("@ID@", KvTest::ScriptedPeer::Reply("RK3000;A;B;1A000001;1.0.0"));
    TDeviceIdent ident;
    // The first identification reads the module at once.
    AnswerModule();
    ASSERT_TRUE(device.Identify(ident));
    EXPECT_TRUE(clock.Sleeps().empty());

    // The module comes up after a while: the name is asked until it answers.
    peer.Queue("RMInNa", {});
    peer.Queue("RMInNa", {});
    AnswerModule();
    AnswerModule();
    const std::int64_t start = clock.NowMs();
    ASSERT_TRUE(device.Identify(ident));
    EXPECT_EQ(clock.NowMs() - start, 1000);
    EXPECT_TRUE(device.HasModuleInfo());

    // A module that never answers is given 15 s.
    peer.ClearLog();
    const std::int64_t again = clock.NowMs();
    EXPECT_TRUE(device.Identify(ident));
    EXPECT_GE(clock.NowMs() - again, 15000);
    EXPECT_LT(clock.NowMs() - again, 16000);
    EXPECT_FALSE(device.HasModuleInfo());
}

// A one-character answer and no answer at all both lead to the reset bytes and BBoEx before "@ID@"
// is asked again. The silent case sends the loader's select frame first.
TEST_F(BleIdentify, UnusableAnswersAreAskedOnceMoreAfterAModuleReset)
{
    struct Case
    {
        const char *name;
        QByteArray first;         // empty: no answer, and the loader stays silent too
        QList<QByteArray> before; // what goes out before "@ID@" is asked again
    };
    const QByteArray reset = QByteArray::fromHex("013B0000C4FF17");
    const Case cases[] = {
        {"one character", "x", {reset, "BBoEx"}},
        {"silent", "", {"SC030102F9\r\n", reset, "BBoEx"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto &device = Attach(DevRikoschLive);
        if (!c.first.isEmpty())
            Answer("@ID@", c.first);
        else
            peer.Queue("@ID@", {});
        Answer("@ID@", "RK3000;A1;RL02-1;1A000001;1.0.0");
        TDeviceIdent ident;
        EXPECT_TRUE(device.Identify(ident));
        QList<QByteArray> expected{"@ID@"};
        expected << c.before << "@ID@";
        EXPECT_EQ(peer.Log().mid(0, expected.size()), expected);
        driver.reset();
        peer.ClearLog();
    }
}

// With the stream broken, each of the three families returns false from Identify instead of
// throwing.
TEST_F(BleIdentify, BrokenPortFailsTheIdentificationOfEveryFamily)
{
    for (NTypes type : {DevRikoschLive, DevHarvoltDID, DevUCILive}) {
        SCOPED_TRACE(type);
        auto &device = Attach(type);
        stream->SetBroken(true);
        TDeviceIdent ident;
        EXPECT_NO_THROW(EXPECT_FALSE(device.Identify(ident)));
        driver.reset();
    }
}

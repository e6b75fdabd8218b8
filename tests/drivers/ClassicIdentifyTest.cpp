/*
 * Tests that the classic text drivers turn an "@ID@" answer into their stored identity, describe
 * it, fall back to a loader when the application is silent, pack a probe serial number, and
 * recognise a Humitrack by its stream of readings. Each test attaches a driver through the
 * fixture's factory over the pty and queues scripted answers on the peer. It then checks the
 * call's result against the stored identity and against the peer's log of what was sent. Record
 * flattens whichever driver is attached into one text, so one table can cover several classes.
 */
#include "ClassicLink.h"

#include "drivers/Galvastor2Device.h"
#include "drivers/HumitrackDevice.h"
#include "drivers/OhmivexDevice.h"
#include "drivers/PullmaxDevice.h"
#include "drivers/SpinettDevice.h"
#include "drivers/UltrakLabDevice.h"
#include "drivers/VevaVarDevice.h"

#include "device/ZvCommands.h"
#include "platform/UiHooks.h"

#include <chrono>
#include <thread>

#include <termios.h>

using namespace Device;

using ClassicIdentify = ClassicLink;

namespace {

// The stored identity of any classic text driver as one text.
QString Record(CZvDevice &driver)
{
    // Left at its defaults when no cast below matches, so an unknown driver yields five empty
    // fields and no extra part.
    TDeviceIdentEx ident;
    QString extra;
    if (auto *ultrak = dynamic_cast<CUltrakLabDevice *>(&driver)) {
        TBootDeviceIdent boot;
        ultrak->GetIdentityRecord(boot);
        // TBootDeviceIdent derives from TDeviceIdentEx, so this copies only the shared fields; the
        // bootloader version goes into `extra`.
        ident = boot;
        // Added even when empty, which is why an UltrakLab record without a bootloader version
        // still ends in '|'.
        extra = QLatin1Char('|') + boot.bootloaderVersion;
    } else if (auto *veva = dynamic_cast<CVevaVarDevice *>(&driver)) {
        CVevaVarDevice::SIdentity record;
        veva->GetIdentityRecord(record);
        ident = record.ident;
        // Hex without leading zeros, e.g. signature 0x0D000001 becomes "d000001" as in the table.
        extra = QLatin1Char('|') + QString::number(record.signature, 16);
    } else if (auto *galvastor = dynamic_cast<CGalvastor2Device *>(&driver)) {
        galvastor->GetIdentityRecord(ident);
    } else if (auto *ohmivex = dynamic_cast<COhmivexDevice *>(&driver)) {
        ohmivex->GetIdentityRecord(ident);
    } else if (auto *pullmax = dynamic_cast<CPullmaxDevice *>(&driver)) {
        pullmax->GetIdentityRecord(ident);
    }
    // Always five fields in this order; a field the answer lacked stays empty between its
    // separators.
    return QStringList{ident.name, ident.hwRevision, ident.serialNumber, ident.signature, ident.appVersion}.join(
               QLatin1Char('|')) +
           extra;
}

} // namespace

// Even when Identify returns false, the fields it parsed stay stored, so each row checks both the
// result and the record.
TEST_F(ClassicIdentify, EachClassReadsItsFieldsAndFamily)
{
    struct Case
    {
        NTypes type;
        const char *answer;
        bool identified;
        const char *record; // name|hw|serial|signature|application[|extra]
    };
    const Case cases[] = {
        // Empty fields are filled until none is left, and an empty serial
        // becomes the class's placeholder.
        {DevOhmivex, "OX;A1;;0A000001;1.0.0", true, "OX|A1|OX00-000-0000|0A000001|1.0.0"},
        {DevOhmivex, "OX;A1;;0A000001", false, "OX|A1|OX00-000-0000|0A000001|"},
        // No placeholder here; the family code decides.
        {DevVevaVar, "VV;A1;;0D000001;1.0.0", false, "VV|A1|-|0D000001|1.0.0|d000001"},
        {DevVevaVar, "VV;A1;S;10000001;1.0.0", true, "VV|A1|S|10000001|1.0.0|10000001"},
        // One pass only: the second of two empty fields in a row is lost.
        {DevVevaVar, "PW2;A1;;;0C000001;1.6.0", false, "PW2|A1|-|0C000001|1.6.0|c000001"},
        {DevPullmax, "PW2;A1;;;0C000001;1.6.0", false, "PW2|A1|PL00-000-0000|-|0C000001"},
        {DevPullmax, "PW2;A1;;0C000001;1.6.0", true, "PW2|A1|PL00-000-0000|0C000001|1.6.0"},
        // The old potential probe answers without its name.
        {DevGalvastor2, ";1.0.0;GV12-345-6789;08000001", true, "New Galvastor 3||GV12-345-6789|08000001|1.0.0"},
        {DevGalvastor2, ";1.0.0;GV12-345-6789;09000001", false, "New Galvastor 3||GV12-345-6789|09000001|1.0.0"},
        {DevUltrakLab, "UL;A1;S;09000001;2.0.0", true, "UL|A1|S|09000001|2.0.0|"},
        {DevUltrakLab, "UL;A1;S;09000001;2.0.0;0.9", true, "UL|A1|S|09000001|2.0.0|0.9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        // A fresh driver for each row, with the default 0.25 time-out scale, reached through the
        // common classic base.
        CZvDevice &device = Attach<CClassicTextDevice>(c.type);
        Answer("@ID@", c.answer);
        TDeviceIdent ident;
        EXPECT_EQ(device.Identify(ident), c.identified);
        EXPECT_EQ(Record(device), QString::fromLatin1(c.record));
        // Dropping the driver and the peer's log keeps one row's exchange out of the next row's
        // checks.
        driver.reset();
        peer.ClearLog();
    }
}

TEST_F(ClassicIdentify, DescribesTheStoredIdentity)
{
    auto &device = Attach<COhmivexDevice>(DevOhmivex);
    Answer("@ID@", "OX;A1;OX12;0A000001;1.2.3");
    CContents contents;
    ASSERT_TRUE(device.GetContents(contents));
    ASSERT_EQ(contents.Count(), 1);
    EXPECT_EQ(contents.entries[0].kind, KindApplication);
    EXPECT_EQ(contents.entries[0].version, CVersion(QStringLiteral("1.2.3")));
    // Fixed labels and order (type, serial, firmware, hardware revision, signature), joined by CR
    // LF.
    EXPECT_EQ(device.GetInfoText(),
              QStringLiteral("Device type:\tOX\r\nSerial number:\tOX12\r\nFirmware Version:\t1.2.3"
                             "\r\nHardware revision:\tA1\r\nSignature:\t0A000001"));
    EXPECT_EQ(device.GetSerialNumber(), QStringLiteral("OX12"));
    // The application itself answered "@ID@", so no loader is involved.
    EXPECT_EQ(device.GetLinkState(), CClassicTextDevice::LinkApplication);
    // The port was opened with the driver's own GetPortSettings, so the peer sees the driver's
    // speed.
    EXPECT_EQ(peer.LineSettings().speed, B19200);

    // The signature is the hardware id; a silent instrument gives 0.
    auto &veva = Attach<CVevaVarDevice>(DevVevaVar, 0.05);
    Answer("@ID@", "VV;A1;S;10000002;1.0.0");
    // This call consumes the only queued answer.
    EXPECT_EQ(veva.GetHardwareId(), 0x10000002);
    QString revision;
    // With no answer left in the queue, "A1" can come only from the identity stored by the
    // previous call.
    veva.GetHardwareRevision(revision);
    EXPECT_EQ(revision, QStringLiteral("A1"));
    EXPECT_EQ(veva.GetHardwareId(), 0);
}

TEST_F(ClassicIdentify, SilentApplicationIsAskedThroughItsLoader)
{
    // Nothing answers "@ID@", so Identify has to go on to the loader frames queued below.
    auto &device = Attach<CVevaVarDevice>(DevVevaVar, 0.1);
    peer.Queue("SC030202F8\r\n", "G");
    peer.Queue("SI030000FC\r\n", "VV;A1;S;10000001;1.0.0");
    peer.Queue("SC030200FA\r\n", "G");
    TDeviceIdent ident;
    EXPECT_TRUE(device.Identify(ident));
    // The identity came through the loader, so the link stays in update state, with loader mode 0.
    EXPECT_EQ(device.GetLinkState(), CClassicTextDevice::LinkUpdate);
    EXPECT_EQ(device.GetLoaderMode(), 0);
    // The exact order: the application question first, then the three loader frames.
    EXPECT_EQ(Sent(), (QList<QByteArray>{"@ID@", "SC030202F8\r\n", "SI030000FC\r\n", "SC030200FA\r\n"}));

    // The potential probe does not ask a loader.
    auto &probe = Attach<CGalvastor2Device>(DevGalvastor2, 0.1);
    // Attach leaves earlier traffic in the log; clearing it leaves only the probe's own frames.
    peer.ClearLog();
    EXPECT_FALSE(probe.Identify(ident));
    EXPECT_EQ(Sent(), QList<QByteArray>{"@ID@"});
}

TEST_F(ClassicIdentify, ProbeSerialFieldPacksTheSerialNumber)
{
    using Field = std::array<std::uint8_t, 8>;
    EXPECT_EQ(CGalvastor2Device::ProbeSerialField(QStringLiteral("GV12-345-6789")),
              (Field{0x90, 0x0C, 0, 0, 0x59, 0x15, 0x6A, 0x70}));
    // What does not read counts as 0.
    EXPECT_EQ(CGalvastor2Device::ProbeSerialField(QStringLiteral("GV12-x")), (Field{0x90, 0x0C, 0, 0, 0, 0, 0, 0x70}));
    // In all three cases the first and last bytes do not depend on the serial text.
    EXPECT_EQ(CGalvastor2Device::ProbeSerialField(QStringLiteral("-")), (Field{0x90, 0, 0, 0, 0, 0, 0, 0x70}));

    // Identified as the old probe, the field needs no question.
    auto &probe = Attach<CGalvastor2Device>(DevGalvastor2);
    Answer("@ID@", ";1.0.0;GV12-345-6789;08000001");
    TDeviceIdent ident;
    ASSERT_TRUE(probe.Identify(ident));
    Field field{};
    // Filled from the serial stored by Identify, so field[4] matches the packed "GV12-345-6789"
    // above.
    probe.GetProbeSerialField(field);
    EXPECT_EQ(field[4], 0x59);
    EXPECT_EQ(Sent(), QList<QByteArray>{"@ID@"});
}

TEST_F(ClassicIdentify, HumitrackIsKnownByFourReadingsInRange)
{
    struct Case
    {
        const char *bytes;
        bool heard;
    };
    const Case cases[] = {
        {"\n12.5\r\n13.0\r\n100000\r\n12.0\r\n12.2\r", true},
        {"noise\n-1\r\n99999\r\n0\r\n5\r", true},
        {"\n\r\n1\r\n2\r\n3\r\n4\r", false},                                               // an empty line ends it
        {"\nabc\r\n1\r\n2\r\n3\r", false},                                                 // no number: not counted
        {"\n1\r\n2\r\n3\r", false},                                                        // silence after three
        {"\n1\r                                                  \n2\r\n3\r\n4\r", false}, // past 50 bytes
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes);
        const QByteArray bytes(c.bytes);
        qsizetype next = 0;
        // The callback hands out one byte per call and returns false once the bytes run out, which
        // HearsReadings sees as silence.
        EXPECT_EQ(CHumitrackDevice::HearsReadings([&](char &out) {
                      if (next >= bytes.size())
                          return false;
                      out = bytes[next++];
                      return true;
                  }),
                  c.heard);
    }

    auto &device = Attach<CHumitrackDevice>(DevHumitrack, 0.25);
    std::vector<bool> cursor;
    // Records every on/off of the wait cursor; the returned value is kept so the override lasts
    // through Identify.
    const auto recordCursor = WaitCursorSlot().Override([&](bool on) { cursor.push_back(on); });
    TDeviceIdent ident;
    // The instrument talks once the driver has emptied the input.
    std::thread talker([&] {
        for (int i = 0; i < 500 && stream->Log(QStringLiteral("purge")).isEmpty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        peer.Inject("\n12.5\r\n13.0\r\n100000\r\n12.0\r\n12.2\r");
    });
    EXPECT_TRUE(device.Identify(ident));
    talker.join();
    // The wait cursor went on and off exactly once around the identification.
    EXPECT_EQ(cursor, (std::vector<bool>{true, false}));
    // Recognised by its readings alone, the instrument stores no identity and no serial number.
    EXPECT_EQ(ident, TDeviceIdent{});
    EXPECT_TRUE(device.GetSerialNumber().isEmpty());
    EXPECT_EQ(stream->Log(QStringLiteral("timeouts")).value(0), QStringLiteral("timeouts 500/250"));
    CContents contents;
    // GetContents fails for a Humitrack even after Identify succeeded.
    EXPECT_FALSE(device.GetContents(contents));
}

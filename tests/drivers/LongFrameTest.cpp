/*
 * Drives the long-frame paths of the Spinett and Rikosch drivers against a scripted peer and
 * checks the exact bytes they write. Each test attaches a driver through the fixture and scripts
 * the peer, either with a ping-pong answer sent once a byte count has arrived or with a fallback
 * that answers each message by its content. It then makes one driver call and compares the
 * stream's or the peer's log. Looping tests call driver.reset() at the end of each pass so the
 * next Attach starts from a fresh driver. The cases cover split frames, the 129-byte dump,
 * identification parsing, block updates with CRC-16 trailers, link recovery, and when the key is
 * sent again on leaving a mode.
 */
#include "ClassicLink.h"

#include "drivers/RikoschDevice.h"
#include "drivers/SpinettDevice.h"

#include "device/DeviceJob.h"
#include "device/PackageHeader.h"
#include "device/UpdateJob.h"
#include "tests/device/MemoryStream.h"
#include "tests/support/PackageBuilder.h"

#include <termios.h>

using namespace Device;

using LongFrames = ClassicLink;

namespace {

// Gives lowercase hex pairs separated by spaces, the form the stream log uses after "write ", so
// expected log entries can be built from the same payload the test sends.
QString Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' '));
}

// Byte i is 0x20 + i, so a 31-byte payload runs from 0x20 to 0x3E and no two neighbouring bytes
// are equal, which makes a shifted or cut write show up in the log.
QByteArray Payload(int length)
{
    QByteArray payload;
    for (int i = 0; i < length; ++i)
        payload.append(char(0x20 + i));
    return payload;
}

} // namespace

TEST_F(LongFrames, PayloadsFromTheThresholdGoOutWholeAndAreAnsweredByAStatus)
{
    struct Case
    {
        NTypes type;
        int length;
        QByteArray status;
        int result;
        QStringList writes;
    };
    // The threshold is 32 bytes for Spinett and 47 for the Rikosch types. At 31 and 46 the header
    // and the payload leave in one write; at 32 and 47 "c1 42" goes as its own write, followed by
    // the whole payload. The last two rows keep the split and change only the status byte: for the
    // rock variant a status of 5 gives 252, and for the paper variant 0xF3 comes back as the
    // result.
    const Case cases[] = {
        {DevSpinett, 31, QByteArray(1, '\0'), 0, {QStringLiteral("write df 42 ") + Hex(Payload(31))}},
        {DevSpinett,
         32,
         QByteArray(1, '\0'),
         0,
         {QStringLiteral("write c1 42"), QStringLiteral("write ") + Hex(Payload(32))}},
        {DevRikosch, 46, QByteArray(1, '\0'), 0, {QStringLiteral("write ee 42 ") + Hex(Payload(46))}},
        {DevRikosch,
         47,
         QByteArray(1, '\0'),
         0,
         {QStringLiteral("write c1 42"), QStringLiteral("write ") + Hex(Payload(47))}},
        {DevRockRikosch,
         47,
         QByteArray(1, '\x05'),
         252,
         {QStringLiteral("write c1 42"), QStringLiteral("write ") + Hex(Payload(47))}},
        {DevPaperRikosch,
         47,
         QByteArray(1, '\xF3'),
         0xF3,
         {QStringLiteral("write c1 42"), QStringLiteral("write ") + Hex(Payload(47))}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        CZvDevice &device = Attach<CLongFrameDevice>(c.type);
        // The peer answers once length + 2 bytes have arrived, the two header bytes plus the
        // payload, for example 33 bytes in the 31-byte case.
        peer.SetPingPong({c.length + 2}, c.status);
        QByteArray buffer = Payload(c.length);
        // The length argument equals the buffer size here, so only the length compared with the
        // driver's threshold decides whether the frame is split.
        EXPECT_EQ(device.SendBinaryCommand(0x42, c.length, reinterpret_cast<std::uint8_t *>(buffer.data()),
                                           int(buffer.size()), 500),
                  c.result);
        EXPECT_EQ(stream->Log(QStringLiteral("write")), c.writes);
        driver.reset();
    }
}

TEST_F(LongFrames, SpinettDumpReads129BytesIntoABufferThatHoldsThem)
{
    struct Case
    {
        int answerBytes;
        int bufferSize;
        int result;
    };
    // Rows are {answer bytes, buffer size, result}. A full 129-byte answer into a 129-byte buffer
    // returns 129, a 128-byte answer returns 252, and a 128-byte buffer is refused with 254 before
    // anything is written.
    const Case cases[] = {
        {129, 129, 129},
        {128, 129, 252},
        {129, 128, 254},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answerBytes);
        auto &device = Attach<CSpinettDevice>(DevSpinett, 0.05);
        QByteArray dump(c.answerBytes, 'x');
        // The marker 'a' shows that the answer's first byte landed at buffer[0]; it is checked
        // only for the full read.
        dump[0] = 'a';
        // Three bytes reach the peer before it answers: c1, d0 and the one parameter byte.
        peer.SetPingPong({3}, dump);
        std::vector<std::uint8_t> buffer(std::size_t(c.bufferSize), 0);
        // '0' (0x30) is the single parameter byte, logged as "write 30".
        buffer[0] = '0';
        EXPECT_EQ(device.SendBinaryCommand(0xD0, 1, buffer.data(), c.bufferSize, 1000), c.result);
        const QStringList writes = stream->Log(QStringLiteral("write"));
        if (c.result == 254) {
            EXPECT_TRUE(writes.isEmpty());
        } else {
            // The Spinett dump sends header, command and parameter as three separate writes.
            EXPECT_EQ(writes, (QStringList{QStringLiteral("write c1"), QStringLiteral("write d0"),
                                           QStringLiteral("write 30")}));
        }
        if (c.result == 129)
            EXPECT_EQ(buffer[0], 'a');
        driver.reset();
    }

    // Other drivers send the same command as an ordinary frame.
    auto &rikosch = Attach<CRikoschDevice>(DevRikosch);
    peer.SetPingPong({3}, QByteArray(1, '\0'));
    std::uint8_t zero = '0';
    EXPECT_EQ(rikosch.SendBinaryCommand(0xD0, 1, &zero, 1, 500), 0);
    // The Rikosch driver sends the same three bytes as one write.
    EXPECT_EQ(stream->Log(QStringLiteral("write")), QStringList{QStringLiteral("write c1 d0 30")});
}

TEST_F(LongFrames, IdentificationReadsSixFieldsAndNamesTheModel)
{
    struct Case
    {
        const char *answer;
        bool identified;
        const char *record; // name|hw|serial|signature|application|bootloader
    };
    // Rows in order: a full answer maps the upper-case model to its display name; a model with a
    // trailing space is still mapped; a different signature fails identification but still fills
    // the record; an empty hardware field shows as "-"; a lower-case model is kept as sent; and
    // four fields are not enough, so identification fails and the record keeps the raw model.
    const Case cases[] = {
        {"SPINETT;A1;HS01-001-0001;04000001;1.2.3;", true, "Harvolt Spinett 1|A1|HS01-001-0001|04000001|1.2.3|"},
        {"Cadet2 ;A1;HS01;04000001;1.2.3;0.7", true, "Harvolt Cadetto 2|A1|HS01|04000001|1.2.3|0.7"},
        {"SPINETT;A1;HS01-001-0001;05000001;1.2.3;", false, "Harvolt Spinett 1|A1|HS01-001-0001|05000001|1.2.3|"},
        {"SPINETT;;HS01;04000001;1.2.3", true, "Harvolt Spinett 1|-|HS01|04000001|1.2.3|"},
        {"spinett;A1;HS01;04000001;1.2.3", true, "spinett|A1|HS01|04000001|1.2.3|"},
        {"SPINETT;A1;HS01;04000001", false, "SPINETT|A1|HS01|04000001||"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        auto &device = Attach<CSpinettDevice>(DevSpinett);
        // Scripts the reply the peer gives to the "@ID@" request.
        Answer("@ID@", c.answer);
        TDeviceIdent ident;
        EXPECT_EQ(device.Identify(ident), c.identified);
        // The port runs at 38400 baud with the RTS/CTS handshake.
        const KvTest::PeerLineSettings line = peer.LineSettings();
        EXPECT_EQ(line.speed, B38400);
        EXPECT_TRUE(line.rtsCts);
        TBootDeviceIdent record;
        device.GetIdentityRecord(record);
        // Joining the six fields with '|' compares them in one check, in the order given by the
        // Case comment.
        EXPECT_EQ(QStringList({record.name, record.hwRevision, record.serialNumber, record.signature, record.appVersion,
                               record.bootloaderVersion})
                      .join(QLatin1Char('|')),
                  QLatin1String(c.record));
        driver.reset();
    }

    auto &device = Attach<CSpinettDevice>(DevSpinett);
    // The sixth field, 0.9, is the value the contents list and the info text must show as the
    // bootloader version.
    Answer("@ID@", "SPINETT;A1;HS01;04000001;1.2.3;0.9");
    CContents contents;
    ASSERT_TRUE(device.GetContents(contents));
    ASSERT_EQ(contents.Count(), 2);
    EXPECT_EQ(contents.entries[0].kind, KindApplication);
    EXPECT_EQ(contents.entries[0].presentFlags, 1);
    // The second entry carries the bootloader version 0.9 with no present flag; only the
    // application entry has flag 1.
    EXPECT_EQ(contents.entries[1].kind, 3);
    EXPECT_EQ(contents.entries[1].presentFlags, 0);
    EXPECT_EQ(contents.entries[1].version, CVersion(QStringLiteral("0.9")));
    // Info lines come in the order type, serial, application, hardware, bootloader, signature,
    // joined by CR LF with none after the last.
    EXPECT_EQ(
        device.GetInfoText(),
        QStringLiteral("Device type:\tHarvolt Spinett 1\r\nSerial number:\tHS01\r\nApplication Version:\t1.2.3\r\n"
                       "Hardware revision:\tA1\r\nBootloader Version:\t0.9\r\nSignature:\t04000001"));
}

TEST_F(LongFrames, BlockUpdateSendsWholeBlocksWithCrc16AndTheKeyAgainOnLeaving)
{
    Attach<CRikoschDevice>(DevRikosch);
    const QByteArray f1 = QByteArray::fromHex("C0F1");
    // The fallback answers by content. F1 gets its reply, any C2F4 switch gets 0101, C1F804 gets
    // 03000000, and C1F802 or any raw byte message gets one zero byte. Everything else goes
    // unanswered.
    peer.SetFallback([&](const KvTest::PeerMessage &m) -> std::optional<QByteArray> {
        if (m.bytes == f1)
            return QByteArray::fromHex("0401000005");
        if (m.bytes.startsWith(QByteArray::fromHex("C2F4")))
            return QByteArray::fromHex("0101"); // can switch; already there
        if (m.bytes == QByteArray::fromHex("C1F804"))
            return QByteArray::fromHex("03000000");
        if (m.bytes == QByteArray::fromHex("C1F802") || m.kind == KvTest::PeerMessage::Bytes)
            return QByteArray(1, '\0');
        return std::nullopt;
    });
    PackageBuilder::Package package;
    package.deviceType = 0x05000001;
    package.hwLow = 0;
    package.hwHigh = 0;
    // One block that enters mode 0x03, leaves with 0x43 and carries nine data bytes.
    PackageBuilder::Block block{5};
    block.enter = 0x03;
    block.leave = 0x43;
    block.data = "blockdata";
    block.length = std::uint32_t(block.data.size());
    package.blocks = {block};
    StepRecorder recorder;
    SJobEntry job;
    job.type = JobUpdate;
    job.callback = &recorder;
    job.device = driver.get();
    job.packageStream = new MemoryStream(package.Bytes());
    // The whole update runs in this call; the recorder's code of 0 is the success the test
    // expects.
    RunUpdateJob(job);
    EXPECT_EQ(recorder.code, 0);

    QByteArray key;
    // The expected key is 128 bytes, byte i being i XOR 0x5A.
    for (int i = 0; i < 128; ++i)
        key.append(char(i ^ 0x5A));
    const QList<QByteArray> log = peer.Log();
    // Eleven messages, in order: the F1 query, two switch messages for mode 03, the key command
    // and key, the block header, the data, C1F804, C1F802, and on leaving the key command and key
    // again.
    ASSERT_EQ(log.size(), 11);
    EXPECT_EQ(log[0], f1);
    EXPECT_EQ(log[1], QByteArray::fromHex("C2F40003"));
    EXPECT_EQ(log[2], QByteArray::fromHex("C2F40103"));
    EXPECT_EQ(log[3], QByteArray::fromHex("C1F800"));
    // Each followed by its CRC-16/ARC, low byte first (worked out apart from
    // the program: 0xB8BD for the key, 0x45AC for "blockdata").
    EXPECT_EQ(log[4], key + QByteArray::fromHex("BDB8"));
    // The last four bytes, 09 00 00 00, are block.length (nine bytes of "blockdata"), low byte
    // first.
    EXPECT_EQ(log[5], QByteArray::fromHex("C6F8010109000000"));
    EXPECT_EQ(log[6], QByteArray("blockdata") + QByteArray::fromHex("AC45"));
    EXPECT_EQ(log[7], QByteArray::fromHex("C1F804"));
    EXPECT_EQ(log[8], QByteArray::fromHex("C1F802"));
    EXPECT_EQ(log[9], QByteArray::fromHex("C1F800"));
    // On leaving, the key frame is resent byte for byte, CRC included.
    EXPECT_EQ(log[10], log[4]);
}

TEST_F(LongFrames, RecoveryResynchronisesAndSwitchesToModeEightWhateverTheSwitchSays)
{
    auto &device = Attach<CRikoschDevice>(DevRikosch, 0.05);
    peer.SetFallback([](const KvTest::PeerMessage &m) -> std::optional<QByteArray> {
        // Only the resynchronisation frame is answered, with F0.
        if (m.bytes == QByteArray::fromHex("C8F60005555AAAAFFFF0"))
            return QByteArray::fromHex("F0");
        return std::nullopt; // the switch goes unanswered
    });
    // Recovery succeeds even though the switch to mode 8 gets no answer; the log holds just the
    // resync frame and C2F40008.
    EXPECT_TRUE(device.RecoverConnection());
    const QList<QByteArray> log = peer.Log();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[1], QByteArray::fromHex("C2F40008"));

    // With an empty fallback the resync frame goes unanswered too, and recovery fails.
    peer.SetFallback({});
    EXPECT_FALSE(device.RecoverConnection());
}

TEST_F(LongFrames, LeavingSendsTheKeyUnlessTheInstrumentStayedInItsModeWithTheKeyGiven)
{
    auto &device = Attach<CRikoschDevice>(DevRikosch);
    peer.SetFallback([](const KvTest::PeerMessage &m) -> std::optional<QByteArray> {
        if (m.bytes.startsWith(QByteArray::fromHex("C2F4")))
            return QByteArray::fromHex("0101"); // can switch; already there
        if (m.kind == KvTest::PeerMessage::Bytes)
            return QByteArray(1, '\0');
        return std::nullopt;
    });
    // "same" leaves with 0x43 after entering 0x03, which the comments below count as equal modes;
    // "other" leaves with 0x05.
    CPackageHeader package;
    SBlockDescriptor same;
    same.enterMode = 0x03;
    same.leaveMode = 0x43;
    SBlockDescriptor other;
    other.enterMode = 0x03;
    other.leaveMode = 0x05;

    // Before any key: the switch found nothing to do, the key goes all the same.
    EXPECT_EQ(device.UpdateLeaveMode(package, other), ErrOk);
    // Only the first three messages are compared: the two switch messages for mode 05 and the key
    // command that starts the key.
    EXPECT_EQ(peer.Log().mid(0, 3), (QList<QByteArray>{QByteArray::fromHex("C2F40005"), QByteArray::fromHex("C2F40105"),
                                                       QByteArray::fromHex("C1F800")}));
    // Equal modes: the key again.
    peer.ClearLog();
    EXPECT_EQ(device.UpdateLeaveMode(package, same), ErrOk);
    // value(0) yields an empty array when the log is empty, so a missing key fails the comparison
    // instead of indexing out of range.
    EXPECT_EQ(peer.Log().value(0), QByteArray::fromHex("C1F800"));
    // Already in place with the key given: no key.
    peer.ClearLog();
    EXPECT_EQ(device.UpdateLeaveMode(package, other), ErrOk);
    // Comparing the whole log shows that nothing follows the two switch messages.
    EXPECT_EQ(peer.Log(), (QList<QByteArray>{QByteArray::fromHex("C2F40005"), QByteArray::fromHex("C2F40105")}));
}

/*
 * Drives the smart cover meter driver against a scripted peer over a pseudo-terminal, checking the
 * baud-rate switch, binary and text measurement downloads, record parsing, identification and the
 * loader link. Helper functions build answers byte by byte: Record lays out one 262-byte record,
 * Records puts the binary data header in front of records, Extended wraps data in the
 * extended-answer frame with its checksum, and TextAnswer joins exported object texts. Most tests
 * attach a device through the fixture, queue peer replies for the requests they expect and run one
 * driver call. They then compare the results and the peer's log of received messages.
 */
#include "DriverLink.h"
#include "KardoSampleObject.h"

#include "drivers/KardoDataFileText.h"
#include "drivers/KardoSmartDevice.h"

#include "device/ZvCommands.h"
#include "platform/Ansi.h"
#include "streams/Rs232Stream.h"

#include <chrono>

#include <termios.h>

using namespace Device;

namespace {

// Size of one stored record: 64 bytes of header fields, then 99 covers and 99 raw diameters, so 64
// + 99 + 99 = 262.
constexpr int RecordBytes = 262;

// A record as the instrument lays it out; `count` readings announced, all
// 99 places filled so that a wrong count shows.
QByteArray Record(int number, int count, char storage = 'M')
{
    // Fields are written at fixed offsets into a zeroed buffer, so a text shorter than its slot is
    // followed by the zeros behind it; the name slot runs 2..17, serial 18..33, software 34..42,
    // hardware 43..47 and signature 48..56.
    QByteArray r(RecordBytes, '\0');
    const auto put = [&r](int at, const QByteArray &text) { r.replace(at, text.size(), text); };
    // Bytes 0 and 1 are set to 1 and 0; the download test expects each parsed object's version as
    // 1.0.
    r[0] = 1;
    r[1] = 0;
    put(2, "Derorarovu+");
    put(18, "DR01-001-0042");
    put(34, "1.2.3");
    put(43, "4");
    put(48, "AB12");
    r[57] = 1;
    r[58] = storage;
    r[59] = 16;
    r[60] = 80;
    // Object number in two little-endian bytes: 513 is written as 1 then 2, and the download test
    // reads it back as 513.
    r[61] = char(number & 0xFF);
    r[62] = char(number >> 8);
    r[63] = char(count);
    // Cover i is 20 + i and raw diameter i % 61, so reading n of a parsed object is {n, 19 + n, (n
    // - 1) % 61}; the 99th is {99, 118, 37}.
    for (int i = 0; i < 99; ++i) {
        r[64 + i] = char(20 + i);
        r[163 + i] = char(i % 61);
    }
    return r;
}

// The binary answer's data: kind, record count, record size, records.
QByteArray Records(const QList<QByteArray> &records, int count = -1, int kind = 1, int size = RecordBytes)
{
    // A negative count means the true number of records; a larger one lets a test announce records
    // that never arrive.
    if (count < 0)
        count = int(records.size());
    QByteArray data;
    // Five header bytes precede the records: the kind, then the count and the record size, each as
    // two little-endian bytes.
    data += char(kind);
    data += char(count & 0xFF);
    data += char(count >> 8);
    data += char(size & 0xFF);
    data += char(size >> 8);
    for (const QByteArray &r : records)
        data += r;
    return data;
}

// An extended answer with a checksum of `kind` (2: CRC-16) behind the data.
QByteArray Extended(const QByteArray &data, std::uint8_t kind = 2)
{
    QByteArray out;
    // Frame: the extended-answer marker, the checksum kind, the data length in three little-endian
    // bytes, the data, then the checksum CZvCommands computes for that kind over the data alone.
    out += char(CZvCommands::ExtendedAnswer);
    out += char(kind);
    out += char(data.size() & 0xFF);
    out += char((data.size() >> 8) & 0xFF);
    out += char((data.size() >> 16) & 0xFF);
    out += data;
    out += CZvCommands::AnswerChecksum(kind, reinterpret_cast<const std::uint8_t *>(data.constData()),
                                       std::size_t(data.size()));
    return out;
}

// The text download's answer: the head, then each object's text and "<eof>".
QByteArray TextAnswer(const QList<QString> &objects, const QByteArray &head)
{
    // The head is copied as raw bytes, such as "1;2;" in the tests, and each text is converted
    // with Ansi::FromUnicode before its end marker.
    QByteArray out = head;
    for (const QString &text : objects)
        out += Ansi::FromUnicode(text) + "<eof>";
    return out;
}

// Data-file text of sample object `number`, used as one object of a text answer.
QString Exported(int number)
{
    return CKardoDataFileText::ExportMeasurements(KardoSample::Object(0, number));
}

// Tests queue their answers under these exact three bytes and compare them with the peer's log.
const QByteArray BinaryKey("\xC1\xD2\x12", 3);
const QByteArray TextKey("\xC1\xD2\x10", 3);

} // namespace

// The type-3 cover meter over the pty; its rate commands answered: the
// format's own CR of "BR %03d\r" reaches the peer as a message of its own
// behind the command line, and the peer answers that one.
class KardoDownload : public DriverLink
{
protected:
    void SetUp() override
    {
        Device::RegisterCoverMeterDrivers();
        DriverLink::SetUp();
    }

    // The tests pass 0.05 where the peer is meant to stay silent and 1.0 where full time-outs
    // matter, so `scale` shortens or keeps the driver's waits.
    CKardoSmartDevice &AttachSmart(double scale = 0.25) { return Attach<CKardoSmartDevice>(DevKardoSmart, scale); }

    void AnswerRates()
    {
        // Always replies hold for the rest of the test, so every rate query and every lone CR get
        // the same answer before and after a switch.
        peer.Always("BR ?", KvTest::ScriptedPeer::Reply("208"));
        peer.Always("\r", KvTest::ScriptedPeer::Reply("OK"));
    }

    // Host side of the link; the reference dynamic_cast throws std::bad_cast if the inner stream
    // is not an RS-232 stream.
    StreamIO::CRs232Stream &Serial() { return dynamic_cast<StreamIO::CRs232Stream &>(stream->Inner()); }
};

TEST_F(KardoDownload, RateSwitchAsksTheInstrumentFirst)
{
    // The device starts at 19200, so asking for 19200 must leave the line untouched.
    auto &device = AttachSmart();
    // Already at the rate: nothing to say.
    EXPECT_TRUE(device.SetBaudRate(19200));
    EXPECT_TRUE(peer.Log().isEmpty());

    AnswerRates();
    EXPECT_TRUE(device.SetBaudRate(115200));
    // Query, rate command, the format's trailing CR as a message of its own, then a second query
    // made at the new rate to confirm the switch.
    EXPECT_EQ(peer.Log(), (QList<QByteArray>{"BR ?", "BR 035", "\r", "BR ?"}));
    // Both ends changed speed: the pty's line settings on the peer side and the stream's own
    // settings on the host side.
    EXPECT_EQ(peer.LineSettings().speed, B115200);
    EXPECT_EQ(Serial().Settings().baudRate, 115200u);

    const struct
    {
        int baud;
        QByteArray command;
    } divisors[] = {{57600, "BR 069"}, {38400, "BR 104"}, {19200, "BR 208"}};
    // Index 0 of each log is the rate query and index 1 the command; the list ends at 19200, so
    // the line is back at its starting rate.
    for (const auto &d : divisors) {
        peer.ClearLog();
        EXPECT_TRUE(device.SetBaudRate(d.baud));
        EXPECT_EQ(peer.Log().value(1), d.command);
    }
    EXPECT_EQ(peer.LineSettings().speed, B19200);
    EXPECT_FALSE(device.SetBaudRate(0));
}

TEST_F(KardoDownload, RefusedOrUnconfirmedRateKeepsTheOldOne)
{
    auto &device = AttachSmart(0.05);
    // An instrument without the command.
    peer.Always("BR ?", KvTest::ScriptedPeer::Reply("?"));
    // The refusal is seen on the first query: no command follows and the line stays at 19200.
    EXPECT_FALSE(device.SetBaudRate(115200));
    EXPECT_EQ(peer.Log(), QList<QByteArray>{"BR ?"});
    EXPECT_EQ(peer.LineSettings().speed, B19200);

    // It takes the command but is not heard at the new rate: both sides go
    // back.
    auto &silent = AttachSmart(0.05);
    // The queued reply serves the first query only; later queries meet the empty Always answer, so
    // the confirming query at 57600 goes unanswered.
    peer.Queue("BR ?", KvTest::ScriptedPeer::Reply("208"));
    peer.Always("\r", KvTest::ScriptedPeer::Reply("OK"));
    peer.Always("BR ?", QByteArray());
    EXPECT_FALSE(silent.SetBaudRate(57600));
    // Both the host stream and the device's stored port settings are back at 19200 after the
    // failed confirmation.
    EXPECT_EQ(Serial().Settings().baudRate, 19200u);
    EXPECT_EQ(silent.GetPortSettings()->baudRate, 19200u);
}

TEST_F(KardoDownload, BinaryDownloadAtRaisedRate)
{
    auto &device = AttachSmart();
    AnswerRates();
    // Three records: 3 readings in mode 'M', all 99 in 'A', and none in 'X' with object number
    // 513.
    peer.Queue(BinaryKey, Extended(Records({Record(1, 3), Record(2, 99, 'A'), Record(513, 0, 'X')})));
    std::int32_t readMs = 0;
    std::int32_t writeMs = 0;
    // Time-outs before the download, to check that they are put back afterwards.
    ASSERT_TRUE(stream->GetTimeouts(readMs, writeMs));

    CKardoSmartDevice::TObjectList list;
    list.objects.append(CKardoSmartDevice::TObject{}); // emptied first
    // The rate goes up to 115200 for the transfer and back to 19200 afterwards, as the log below
    // shows.
    ASSERT_TRUE(device.DownloadMeasurements(list, 115200, true));
    ASSERT_EQ(list.objects.size(), 3);
    EXPECT_EQ(list.version, CVersion(QStringLiteral("1.0")));
    EXPECT_EQ(peer.Log(),
              (QList<QByteArray>{"BR ?", "BR 035", "\r", "BR ?", BinaryKey, "BR ?", "BR 208", "\r", "BR ?"}));
    EXPECT_EQ(peer.LineSettings().speed, B19200);
    // The last time-out change the stream logged restores the values read before the download.
    EXPECT_EQ(stream->Log(QStringLiteral("timeouts")).last(),
              QStringLiteral("timeouts %1/%2").arg(readMs).arg(writeMs));

    const CKardoSmartDevice::TObject &first = list.objects[0];
    EXPECT_EQ(first.version, CVersion(QStringLiteral("1.0")));
    EXPECT_EQ(first.info.instrumentName, QStringLiteral("Derorarovu+"));
    EXPECT_EQ(first.info.serialNumber, QStringLiteral("DR01-001-0042"));
    EXPECT_EQ(first.info.softwareVersion, QStringLiteral("1.2.3"));
    EXPECT_EQ(first.info.hardwareIndex, QStringLiteral("4"));
    EXPECT_EQ(first.info.signature, QStringLiteral("AB12"));
    EXPECT_EQ(first.info.regional, 1);
    // Storage byte 'M' reads as 0, 'A' as 1 and 'X' as 255.
    EXPECT_EQ(first.info.storageMode, 0);
    EXPECT_EQ(first.info.rawDefaultDiameter, 16);
    EXPECT_EQ(first.info.neighbourCorrection, 80);
    // Only the announced 3 of the 99 filled places become readings, numbered from 1.
    EXPECT_EQ(first.readings, (QList<CKardoSmartDevice::TMeas>{{1, 20, 0}, {2, 21, 1}, {3, 22, 2}}));

    const CKardoSmartDevice::TObject &second = list.objects[1];
    EXPECT_EQ(second.info.storageMode, 1);
    ASSERT_EQ(second.readings.size(), 99);
    EXPECT_EQ(second.readings.last(), (CKardoSmartDevice::TMeas{99, 118, 98 % 61}));
    EXPECT_EQ(list.objects[2].info.storageMode, 255);
    EXPECT_EQ(list.objects[2].info.objectNumber, 513);
    EXPECT_TRUE(list.objects[2].readings.isEmpty());
}

TEST_F(KardoDownload, BinaryAnswersThatFailOrAreEmpty)
{
    // Announces 100 readings, one more than a record has places for.
    const QByteArray hundred = Record(2, 100);
    // `versioned` tells whether list.version becomes 1.0: it does for every answer of kind 1, even
    // one that then fails, and not for kind 2 or the one-byte status answers.
    const struct
    {
        const char *what;
        QByteArray answer;
        bool result;
        int objects;
        bool versioned;
    } cases[] = {
        {"kind 2", Extended(Records({Record(1, 3)}, -1, 2)), false, 0, false},
        {"record size 261", Extended(Records({Record(1, 3)}, -1, 1, 261)), false, 0, true},
        {"nothing stored", QByteArray("\xF3"), true, 0, false},
        {"other status", QByteArray("\xF4"), false, 0, false},
        {"no records", Extended(Records({})), true, 0, true},
        {"100 readings", Extended(Records({Record(1, 3), hundred, Record(3, 1)})), false, 2, true},
        {"more announced than sent", Extended(Records({Record(1, 3), Record(2, 3), Record(3, 3)}, 10)), false, 3, true},
        {"torn record", Extended(Records({Record(1, 3), Record(2, 3).left(200)})), false, 1, true},
        {"header cut short", Extended(QByteArray("\x01\x01", 2)), false, 0, true},
    };
    // Failing answers keep the objects parsed before the failure: three when a count of 10 meets
    // three records, one before a record torn at 200 bytes.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto &device = AttachSmart();
        peer.Queue(BinaryKey, c.answer);
        CKardoSmartDevice::TObjectList list;
        // 19200 is the current rate, so no rate commands are exchanged and the log holds the
        // request alone.
        EXPECT_EQ(device.DownloadMeasurements(list, 19200, true), c.result);
        EXPECT_EQ(list.objects.size(), c.objects);
        EXPECT_EQ(list.version, c.versioned ? CVersion(QStringLiteral("1.0")) : CVersion());
        EXPECT_EQ(peer.Log(), QList<QByteArray>{BinaryKey});
        // Dropping the driver lets the next iteration attach a fresh device against an empty log.
        driver.reset();
        peer.ClearLog();
    }
}

TEST_F(KardoDownload, RecordFields)
{
    CKardoSmartDevice device;
    CKardoSmartDevice::TObject object;
    // A null record pointer is refused.
    EXPECT_FALSE(device.ParseRecord(object, nullptr));
    // Not attached: no exchange at all.
    CKardoSmartDevice::TObjectList list;
    EXPECT_FALSE(device.SetBaudRate(115200));
    EXPECT_FALSE(device.DownloadMeasurements(list, 19200, true));

    // Texts that fill their field have no NUL; bytes are Windows-1252.
    QByteArray r = Record(7, 2);
    // The name slot 2..17 is filled with all 16 bytes, the last being 0x80, which reads as the
    // euro sign.
    r.replace(2, 16, QByteArray("ABCDEFGHIJKLMNO\x80", 16));
    // The signature fills 48..56, right up to the regional byte at 57.
    r.replace(48, 9, QByteArray("123456789"));
    // Set beforehand: the comment must survive parsing, while the three old readings are replaced
    // by the record's two.
    object.info.comment = QStringLiteral("kept");
    object.readings = {{5, 5, 5}, {6, 6, 6}, {7, 7, 7}};
    ASSERT_TRUE(device.ParseRecord(object, reinterpret_cast<const std::uint8_t *>(r.constData())));
    EXPECT_EQ(object.info.instrumentName, QStringLiteral("ABCDEFGHIJKLMNO\u20AC"));
    EXPECT_EQ(object.info.serialNumber, QStringLiteral("DR01-001-0042"));
    EXPECT_EQ(object.info.signature, QStringLiteral("123456789"));
    EXPECT_EQ(object.info.regional, 1);
    EXPECT_EQ(object.info.comment, QStringLiteral("kept"));
    EXPECT_EQ(object.readings, (QList<CKardoSmartDevice::TMeas>{{1, 20, 0}, {2, 21, 1}}));
}

TEST_F(KardoDownload, TextDownloadReadsEachObjectUpToItsEnd)
{
    auto &device = AttachSmart();
    AnswerRates();
    TKardoObject one = KardoSample::Object(0, 1);
    // The readings include a cover of 255, the largest a byte holds.
    one.readings = {{1, 35, 12}, {2, 255, 0}};
    const TKardoObject two = KardoSample::Object(2, 2);
    // The head "1;2;" gives kind 1 and two objects; each object's exported text follows, closed by
    // "<eof>".
    peer.Queue(TextKey, Extended(TextAnswer(
                            {CKardoDataFileText::ExportMeasurements(one), CKardoDataFileText::ExportMeasurements(two)},
                            "1;2;")));
    CKardoSmartDevice::TObjectList list;
    ASSERT_TRUE(device.DownloadMeasurements(list, 57600, false));
    // Entries 0 to 3 are the switch to 57600, so the text request is the fifth message.
    EXPECT_EQ(peer.Log().value(4), TextKey);
    EXPECT_EQ(peer.LineSettings().speed, B19200);
    ASSERT_EQ(list.objects.size(), 2);
    EXPECT_EQ(list.version, CVersion(QStringLiteral("1.0")));
    // Whole objects compare equal with what was exported, so nothing is lost in the text round
    // trip.
    EXPECT_EQ(list.objects[0], one);
    EXPECT_EQ(list.objects[1], two);
}

TEST_F(KardoDownload, TextAnswersThatFail)
{
    QString badDate = Exported(3);
    // Start of the date value: the first quote after "    Date ", plus one.
    const qsizetype date = badDate.indexOf(QLatin1Char('\''), badDate.indexOf(QStringLiteral("    Date "))) + 1;
    // The value up to the CR is replaced by a day and month that do not exist.
    badDate.replace(date, badDate.indexOf(QLatin1Char('\r'), date) - date, QStringLiteral("32.13.2020  1:0:0"));
    ASSERT_TRUE(badDate.contains(QStringLiteral("32.13.2020")));
    // Counts of 0 and 501 are refused while 500 is read, as the largest-answer test shows;
    // 4294967297 is 2^32 + 1, which would read as 1 if cut to 32 bits, and it is refused.
    const struct
    {
        const char *what;
        QByteArray answer;
        bool result;
        int objects;
    } cases[] = {
        {"count 0", TextAnswer({Exported(1)}, "1;0;"), false, 0},
        {"count 501", TextAnswer({Exported(1)}, "1;501;"), false, 0},
        {"kind 2", TextAnswer({Exported(1)}, "2;1;"), false, 0},
        {"no count", TextAnswer({Exported(1)}, "1;x;"), false, 0},
        {"count beyond int", TextAnswer({Exported(1)}, "1;4294967297;"), false, 0},
        {"blanks before the count", TextAnswer({Exported(1)}, "1; 1;"), true, 1},
        {"bad date refused", TextAnswer({Exported(1), badDate, Exported(2)}, "1;3;"), false, 2},
        {"last end missing", TextAnswer({Exported(1)}, "1;2;") + Ansi::FromUnicode(Exported(2)), false, 1},
        {"fewer objects than counted", TextAnswer({Exported(1)}, "1;2;"), false, 1},
        {"text ends at a NUL", TextAnswer({Exported(1)}, "1;2;") + QByteArray(1, '\0') + TextAnswer({Exported(2)}, ""),
         false, 1},
    };
    // In failing cases `objects` counts what was read before the failure: an object without
    // "<eof>" is not taken, nor is anything behind a NUL.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto &device = AttachSmart();
        peer.Queue(TextKey, Extended(c.answer));
        CKardoSmartDevice::TObjectList list;
        EXPECT_EQ(device.DownloadMeasurements(list, 19200, false), c.result);
        EXPECT_EQ(list.objects.size(), c.objects);
        driver.reset();
        peer.ClearLog();
    }
}

TEST_F(KardoDownload, TextAnswerMayFillTheWholeRequest)
{
    auto &device = AttachSmart();
    // Without a checksum the text can take every byte the request allows;
    // the closing NUL still has its place.
    QByteArray answer = TextAnswer({Exported(1)}, "1;1;");
    // Blanks pad the data to exactly 5,000,000 bytes, the most the request allows.
    answer += QByteArray(5000000 - answer.size(), ' ');
    peer.Queue(TextKey, Extended(answer, 0));
    CKardoSmartDevice::TObjectList list;
    EXPECT_TRUE(device.DownloadMeasurements(list, 19200, false));
    EXPECT_EQ(list.objects.size(), 1);

    // One byte more does not fit the request.
    peer.Queue(TextKey, Extended(answer + ' ', 0));
    EXPECT_FALSE(device.DownloadMeasurements(list, 19200, false));
    // The same list is reused, so the failed download also clears the object the first one read.
    EXPECT_TRUE(list.objects.isEmpty());
}

TEST_F(KardoDownload, LargestTextAnswerIsRead)
{
    QList<QString> texts;
    for (int i = 1; i <= 500; ++i)
        texts.append(Exported(i));
    // ReadTextAnswer works on bytes alone, so no device is attached.
    CKardoSmartDevice device;
    CKardoSmartDevice::TObjectList list;
    // Starts at -1 so that the expected 0 shows the call wrote it.
    int refused = -1;
    ASSERT_TRUE(device.ReadTextAnswer(TextAnswer(texts, "1;500;"), list, refused));
    EXPECT_EQ(refused, 0);
    ASSERT_EQ(list.objects.size(), 500);
    EXPECT_EQ(list.objects.last().info.objectNumber, 500);
}

TEST_F(KardoDownload, IdentifiesByFamilyCode)
{
    // The first two answers differ only in the signature's second digit, which decides
    // identification; the identity record is filled either way, and an empty hardware field reads
    // "-".
    const struct
    {
        const char *answer;
        bool identified;
        const char *record; // name|hardware|serial|signature|software
    } cases[] = {
        {"DR+;B2;DR01-001-0042;06000001;1.2.3", true, "DR+|B2|DR01-001-0042|06000001|1.2.3"},
        {"DR+;B2;DR01-001-0042;07000001;1.2.3", false, "DR+|B2|DR01-001-0042|07000001|1.2.3"},
        {"DR+;;DR01-001-0042;06000001;1.2.3", true, "DR+|-|DR01-001-0042|06000001|1.2.3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.answer);
        auto &device = AttachSmart();
        peer.Queue("@ID@", KvTest::ScriptedPeer::Reply(c.answer));
        TDeviceIdent ident;
        EXPECT_EQ(device.Identify(ident), c.identified);
        TDeviceIdentEx r;
        device.GetIdentityRecord(r);
        EXPECT_EQ(QStringList({r.name, r.hwRevision, r.serialNumber, r.signature, r.appVersion}).join(QLatin1Char('|')),
                  QString::fromLatin1(c.record));
        driver.reset();
        peer.ClearLog();
    }
}

TEST_F(KardoDownload, LoaderModesNeedTheUpdateLink)
{
    auto &device = AttachSmart();
    peer.Queue("@ID@", KvTest::ScriptedPeer::Reply("DR+;B2;DR01;06000001;1.2.3"));
    TDeviceIdent ident;
    // Answering "@ID@" puts the link in application state, where the loader modes are refused
    // without anything being sent.
    ASSERT_TRUE(device.Identify(ident));
    EXPECT_EQ(device.GetLinkState(), CClassicTextDevice::LinkApplication);
    peer.ClearLog();
    EXPECT_FALSE(device.SwitchToMode1());
    EXPECT_TRUE(peer.Log().isEmpty());

    // Only the loader answers.
    auto &loader = AttachSmart(0.05);
    // "@ID@" now goes unanswered; the loader frames are queued in the order the log below shows
    // them sent.
    peer.Queue("SC030202F8\r\n", "G");
    peer.Queue("SI030000FC\r\n", KvTest::ScriptedPeer::Reply("DR+;B2;DR01;06000001;1.2.3"));
    peer.Queue("SC030200FA\r\n", "G");
    peer.Queue("SC030102F9\r\n", "G");
    ASSERT_TRUE(loader.Identify(ident));
    EXPECT_EQ(loader.GetLinkState(), CClassicTextDevice::LinkUpdate);
    // The fourth frame is sent only by the switch to mode 1.
    EXPECT_TRUE(loader.SwitchToMode1());
    EXPECT_EQ(loader.GetLoaderMode(), 1);
    EXPECT_EQ(peer.Log(),
              (QList<QByteArray>{"@ID@", "SC030202F8\r\n", "SI030000FC\r\n", "SC030200FA\r\n", "SC030102F9\r\n"}));
}

TEST_F(KardoDownload, TheLoaderIdentityEndsAtItsLineEnd)
{
    const QByteArray text = "DR+;B2;DR01;06000001;1.2.3";
    // The identity line may end in CR, CR LF or LF.
    for (const QByteArray &end : {QByteArray("\r"), QByteArray("\r\n"), QByteArray("\n")}) {
        SCOPED_TRACE(end.toHex().toStdString());
        // At full time-outs the loader's answer takes a moment; a read that
        // waited for more than the line would take the whole 4000 ms.
        auto &device = AttachSmart(1.0);
        ASSERT_TRUE(stream->SetTimeouts(4000, 4000));
        peer.Queue("SC030202F8\r\n", "G");
        peer.Queue("SI030000FC\r\n", text + end);
        peer.Queue("SC030200FA\r\n", "G");
        QString identity;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(device.QueryUpdateIdentity(identity));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(2000));
        EXPECT_EQ(identity, QString::fromLatin1(text));
        // The LF behind a CR is not taken for the next frame's answer.
        EXPECT_EQ(device.GetLoaderMode(), 0);

        // Identified through the loader, the version carries no line end.
        auto &loader = AttachSmart(0.05);
        peer.Queue("SC030202F8\r\n", "G");
        peer.Queue("SI030000FC\r\n", text + end);
        peer.Queue("SC030200FA\r\n", "G");
        TDeviceIdent ident;
        EXPECT_TRUE(loader.Identify(ident));
        // The version is the last of the five fields, so any line end left in the answer would
        // show up in it.
        EXPECT_EQ(ident.appVersion, QStringLiteral("1.2.3"));
        driver.reset();
        peer.ClearLog();
    }
}

/*
 * Exercises the live cover meter driver over a scripted pty peer: identification from a
 * semicolon-separated answer of up to ten fields, identity getters that need no further exchange,
 * the timed run command, and downloads made of fixed-layout lines grouped into objects by object
 * number. Helpers build the download answer, a short head holding the announced line count and
 * then the lines. Other helpers format identities and object lists as strings, so each case
 * compares one string. Download tests first identify through Identified, which also clears the
 * peer's log, and loops reset the driver and the log between cases.
 */
#include "DriverLink.h"

#include "drivers/KardoDataFileText.h"
#include "drivers/KardoLiveDevice.h"

#include <string>
#include <vector>

#include <termios.h>

using namespace Device;

namespace {

class KardoLive : public DriverLink
{
protected:
    void SetUp() override
    {
        Device::RegisterCoverMeterDrivers();
        DriverLink::SetUp();
    }

    // 0.05 is used where the peer stays silent, to keep the driver's waits short.
    CKardoLiveDevice &Live(double scale = 0.25) { return Attach<CKardoLiveDevice>(DevKardoLive, scale); }

    // An identified instrument, with the log cleared.
    CKardoLiveDevice &Identified()
    {
        auto &device = Live();
        // Ten fields; the last two end up as further1 and further2 of the live identity.
        Answer("@ID@", "KR3000;B2;KR30-001-0042;2A000017;1.4.2;MS-9;0.7;C1;x;y");
        TDeviceIdent ident;
        EXPECT_TRUE(device.Identify(ident));
        peer.ClearLog();
        return device;
    }

    // The instrument answers the download request with `lines`, announcing
    // `announced` of them.
    void AnswerLines(const QByteArray &lines, int announced)
    {
        // The count sits in one byte between two fixed 4-byte runs; char(announced) keeps only the
        // low byte, so 255 is the largest count that can be announced.
        QByteArray answer("\x01\x02\x03\x04", 4);
        answer += char(announced);
        answer += QByteArray("\x05\x06\x07\x08", 4);
        peer.Queue(DownloadRequest(), answer + lines);
    }

    // The explicit length keeps the embedded zero bytes, which a plain C-string constructor would
    // stop at.
    static QByteArray DownloadRequest() { return QByteArray("\x23\x07\x00\x00\x49\x0C\x0A", 7); }
};

// One download line as the instrument writes it: "#", seven unused bytes,
// the object number (little-endian), reading number, cover and raw
// diameter, four unused bytes and LF.
QByteArray Line(std::uint16_t object, std::uint8_t reading, std::uint8_t cover, std::uint8_t raw)
{
    // 18 bytes in all: '#' at 0, object number at 8 and 9, reading at 10, cover at 11, raw
    // diameter at 12, and the LF at 17.
    QByteArray line("#ABCDEFG", 8);
    line += char(object & 0xFF);
    line += char(object >> 8);
    line += char(reading);
    line += char(cover);
    line += char(raw);
    line += QByteArray("WXYZ\n", 5);
    return line;
}

QString Record(const TKardoLiveIdent &i)
{
    // Fields the driver leaves empty show as nothing between two bars.
    return QStringList{i.name,         i.hwRevision,     i.serialNumber,   i.signature, i.appVersion,
                       i.moduleSerial, i.moduleFirmware, i.moduleHardware, i.further1,  i.further2}
        .join(QLatin1Char('|'));
}

// Each object's number and its readings as "number:cover:raw".
std::string Objects(const CKardoSmartDevice::TObjectList &list)
{
    QStringList out;
    for (const auto &object : list.objects) {
        QStringList readings;
        for (const auto &r : object.readings) {
            readings << QStringLiteral("%1:%2:%3").arg(r.number).arg(r.cover).arg(r.rawDiameter);
        }
        out << QString::number(object.info.objectNumber) + QLatin1Char('=') + readings.join(QLatin1Char(','));
    }
    return out.join(QLatin1Char(' ')).toStdString();
}

} // namespace

TEST_F(KardoLive, IdentifiesFromItsTenFields)
{
    struct Case
    {
        const char *answer;
        bool identified;
        const char *record; // name|hw|serial|signature|software|module serial|firmware|hardware|further|further
    };
    // Present but empty fields read "-" and an empty software version reads "0.0.0"; fields absent
    // from the answer stay empty, and fewer than five fields fail identification while the fields
    // received are still stored.
    const Case cases[] = {
        {"KR;A1;S1;2A000001;1.0.0;MS;MF;MH;E1;E2", true, "KR|A1|S1|2A000001|1.0.0|MS|MF|MH|E1|E2"},
        // Every empty field reads "-", also two in a row.
        {"KR;;;2A000001;1.0.0;MS;;;E1;E2", true, "KR|-|-|2A000001|1.0.0|MS|-|-|E1|E2"},
        {"KR;A1;S1;2A000001;;MS;MF;MH;E1;E2", true, "KR|A1|S1|2A000001|0.0.0|MS|MF|MH|E1|E2"},
        // The module's fields may be missing; the five classic ones may not.
        {"KR;A1;S1;2A000001;1.0.0", true, "KR|A1|S1|2A000001|1.0.0|||||"},
        {"KR;A1;S1;2A000001;1.0.0;MS;MF", true, "KR|A1|S1|2A000001|1.0.0|MS|MF|||"},
        {"KR;A1;S1;2A000001", false, "KR|A1|S1|2A000001||||||"},
        // The family decides, read from a hexadecimal signature.
        {"KR;A1;S1;06000001;1.0.0", false, "KR|A1|S1|06000001|1.0.0|||||"},
        {"KR;A1;S1;zz;1.0.0", false, "KR|A1|S1|zz|1.0.0|||||"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        auto &device = Live();
        Answer("@ID@", c.answer);
        TDeviceIdent ident;
        EXPECT_EQ(device.Identify(ident), c.identified);
        EXPECT_EQ(Record(device.GetLiveIdentity()), QString::fromLatin1(c.record));
        // The generic identity takes its name and version from the live identity.
        EXPECT_EQ(ident.name, device.GetLiveIdentity().name);
        EXPECT_EQ(ident.appVersion, device.GetLiveIdentity().appVersion);
        // The older type's five texts stay empty.
        TDeviceIdentEx classic;
        device.GetIdentityRecord(classic);
        // Compared with a default-constructed record, so none of its fields are set.
        EXPECT_EQ(classic, TDeviceIdentEx{});
        driver.reset();
        peer.ClearLog();
    }
}

TEST_F(KardoLive, DescribesTheIdentityWithoutAskingAgain)
{
    auto &device = Identified();
    // Identification leaves the line at 115200.
    EXPECT_EQ(peer.LineSettings().speed, B115200);
    TDeviceIdent ident;
    ASSERT_TRUE(device.GetIdentity(ident));
    EXPECT_EQ(ident.serialNumber, QStringLiteral("KR30-001-0042"));
    EXPECT_EQ(device.GetInfoText(),
              QStringLiteral("Device type:\tKR3000\r\nSerial number:\tKR30-001-0042\r\nFirmware Version:\t1.4.2\r\n"
                             "Hardware revision:\tB2\r\nSignature:\t2A000017\r\n\r\nBluetooth Module:\t\r\n"
                             "Serial number:\tMS-9\r\nFirmware Version:\t0.7\r\nHardware revision:\tC1"));
    QString query;
    device.GetInfoQuery(query);
    EXPECT_EQ(query, QStringLiteral("probeName=KR3000&probeAppVersion=1.4.2&probeSN=KR30-001-0042&probeSignature="
                                    "2A000017&probeHWRevision=B2&dongleType=bluetooth&connectionType=cable"));
    // The signature "2A000017" read as a hexadecimal number.
    EXPECT_EQ(device.GetHardwareId(), 0x2A000017);
    CContents contents;
    ASSERT_TRUE(device.GetContents(contents));
    ASSERT_EQ(contents.Count(), 1);
    EXPECT_EQ(contents.entries[0].version, CVersion(QStringLiteral("1.4.2")));
    QString hardware;
    device.GetHardwareRevision(hardware);
    EXPECT_EQ(hardware, QStringLiteral("B2"));
    device.GetModuleHardwareRevision(hardware);
    EXPECT_EQ(hardware, QStringLiteral("C1"));
    EXPECT_TRUE(device.RequiresWorkspaceLogin());
    // None of the getters above sent anything: they all work from the identity stored by Identify.
    EXPECT_TRUE(peer.Log().isEmpty());

    // Type name and serial-number mask are static and need no device.
    EXPECT_EQ(CKardoLiveDevice::GetTypeName(), QStringLiteral("Kardometer KR3000"));
    EXPECT_EQ(CKardoLiveDevice::GetSerialNumberMask(), QStringLiteral("KR30-XXX-XXXX"));
}

TEST_F(KardoLive, HardwareIdFailsAsMinusOne)
{
    // Created but never attached; the unique_ptr owns and deletes it.
    std::unique_ptr<CZvDevice> detached(CreateDevice(DevKardoLive));
    EXPECT_EQ(detached->GetHardwareId(), -1);

    // Silent instrument: identifying fails.
    auto &silent = Live(0.05);
    EXPECT_EQ(silent.GetHardwareId(), -1);
}

TEST_F(KardoLive, RunAndWaitGivesTheInstrumentFourSeconds)
{
    struct Case
    {
        QByteArray answer;
        bool done;
    };
    // A single zero byte completes the run; a two-byte answer starting with 1 fails, and so does
    // no answer at all.
    const Case cases[] = {{QByteArray(1, '\0'), true}, {QByteArray("\x01\x05", 2), false}, {QByteArray(), false}};
    for (const Case &c : cases) {
        auto &device = Live(0.05);
        if (!c.answer.isEmpty()) {
            // The literal is split so that 'C' is not read as part of the hex escape \xD2.
            peer.Queue(QByteArray("\xC1\xD2"
                                  "C",
                                  3),
                       c.answer);
        }
        const auto before = clock.Sleeps().size();
        EXPECT_EQ(device.RunAndWait(), c.done);
        EXPECT_EQ(peer.Log().value(0), QByteArray("\xC1\xD2"
                                                  "C",
                                                  3));
        // Exactly one 4000 ms sleep is recorded in every case, whether the run succeeds or not.
        ASSERT_EQ(clock.Sleeps().size(), before + 1);
        EXPECT_EQ(clock.Sleeps().back(), 4000);
        driver.reset();
        peer.ClearLog();
    }
}

TEST_F(KardoLive, LinesJoinTheObjectOfTheirNumber)
{
    struct Case
    {
        QByteArray lines;
        const char *objects;
    };
    // Lines of one object need not be adjacent: object 5's second reading arrives after object 6
    // and still joins object 5. 0x0A0A is 2570, and a raw diameter of 75 becomes 60.
    const Case cases[] = {
        {Line(5, 1, 30, 12) + Line(5, 2, 31, 12) + Line(6, 1, 40, 16), "5=1:30:12,2:31:12 6=1:40:16"},
        {Line(5, 1, 30, 12) + Line(6, 1, 40, 16) + Line(5, 2, 31, 12), "5=1:30:12,2:31:12 6=1:40:16"},
        // Raw diameters are limited to 60 mm.
        {Line(300, 1, 20, 75), "300=1:20:60"},
        // LF inside a line's fields does not end it.
        {Line(10, 10, 10, 10) + Line(0x0A0A, 1, 10, 0), "10=10:10:10 2570=1:10:0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.objects);
        auto &device = Identified();
        // The announced count is the bytes sent divided by the driver's line stride.
        AnswerLines(c.lines, int(c.lines.size() / CKardoLiveDevice::LineStride));
        CKardoSmartDevice::TObjectList list;
        // Two stale objects are put in the list; the expected strings show they are gone after the
        // download.
        list.objects.resize(2); // emptied by the download
        EXPECT_TRUE(device.DownloadMeasurements(list, 19200, true));
        EXPECT_EQ(Objects(list), c.objects);
        EXPECT_EQ(peer.Log().value(0), DownloadRequest());
        driver.reset();
        peer.ClearLog();
    }
}

TEST_F(KardoLive, LongObjectsAndTheLongestAnswerArriveWhole)
{
    struct Case
    {
        const char *what;
        std::vector<int> readings; // per object, numbered from 1
    };
    const Case cases[] = {
        {"56 readings", {56}},
        {"99 readings, an object's most", {99}},
        {"255 lines, the count's most", {99, 99, 57}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto &device = Identified();
        QByteArray lines;
        QStringList objects;
        int count = 0;
        for (std::size_t o = 0; o < c.readings.size(); ++o) {
            // Object numbers 256, 257 and 258 put a zero in the low byte.
            const auto number = std::uint16_t(0x0100 + o);
            QStringList readings;
            for (int r = 1; r <= c.readings[o]; ++r) {
                // Covers and diameters pass 10 (LF) and 35 ('#').
                const auto cover = std::uint8_t(r + int(o));
                // r % 61 keeps raw diameters at 60 or below, so the 60 mm limit leaves them
                // unchanged.
                const auto raw = std::uint8_t(r % 61);
                lines += Line(number, std::uint8_t(r), cover, raw);
                readings << QStringLiteral("%1:%2:%3").arg(r).arg(cover).arg(raw);
                ++count;
            }
            objects << QString::number(number) + QLatin1Char('=') + readings.join(QLatin1Char(','));
        }
        // Three objects of 99, 99 and 57 readings make 255 lines, the largest count the one-byte
        // head can hold.
        AnswerLines(lines, count);
        CKardoSmartDevice::TObjectList list;
        ASSERT_TRUE(device.DownloadMeasurements(list, 115200, true));
        EXPECT_EQ(Objects(list), objects.join(QLatin1Char(' ')).toStdString());
        driver.reset();
        peer.ClearLog();
    }
}

TEST_F(KardoLive, DownloadedObjectsCarryTheInstrumentAndFixedSettings)
{
    auto &device = Identified();
    AnswerLines(Line(7, 1, 25, 14), 1);
    CKardoSmartDevice::TObjectList list;
    // A rate of 0 is passed here and the download still succeeds.
    ASSERT_TRUE(device.DownloadMeasurements(list, 0, false));
    ASSERT_EQ(list.objects.size(), 1);
    const auto &object = list.objects[0];
    // Objects from this device carry no data version.
    EXPECT_EQ(object.version, CVersion());
    EXPECT_EQ(object.info.instrumentName, QStringLiteral("KR3000"));
    EXPECT_EQ(object.info.softwareVersion, QStringLiteral("1.4.2"));
    EXPECT_EQ(object.info.serialNumber, QStringLiteral("KR30-001-0042"));
    EXPECT_EQ(object.info.hardwareIndex, QStringLiteral("B2"));
    EXPECT_EQ(object.info.signature, QStringLiteral("2A000017"));
    EXPECT_EQ(object.info.objectName, QStringLiteral("serie"));
    EXPECT_EQ(object.info.regional, 0);
    EXPECT_EQ(object.info.storageMode, 255);
    EXPECT_EQ(object.info.rawDefaultDiameter, 10);
    EXPECT_EQ(object.info.neighbourCorrection, 200);
    EXPECT_EQ(object.info.time, 0);

    // Written as data-file text it says so, but with data version 0.0 it
    // is not read back.
    const QString text = CKardoDataFileText::ExportMeasurements(object);
    for (const char *expected : {"\"serie\"", "Metric", "Auto"}) {
        EXPECT_TRUE(text.contains(QLatin1String(expected))) << expected;
    }
    CKardoSmartDevice::TObject again;
    EXPECT_FALSE(CKardoDataFileText::ImportMeasurements(again, text));
}

TEST_F(KardoLive, IncompleteAnswersFailWithTheTimeoutsRestored)
{
    struct Case
    {
        const char *what;
        QByteArray lines;
        int announced;
    };
    // Lines one byte longer than the instrument writes them: 255 of them
    // are more than the largest answer the count can announce.
    QByteArray overlong;
    for (int i = 0; i < 255; ++i) {
        // Each line loses its LF and gets 'Q' and LF, making 19 bytes, so 255 lines are 4845 bytes
        // against 4590 at 18 each; i % 99 + 1 keeps reading numbers in 1..99.
        overlong += Line(1, std::uint8_t(i % 99 + 1), 30, 12).chopped(1) + "Q\n";
    }
    const Case cases[] = {
        {"more bytes than 255 lines take", overlong, 255},
        {"the instrument falls silent", Line(1, 1, 30, 12) + Line(1, 2, 30, 12), 3},
        {"no answer", QByteArray(), -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto &device = Live(0.05);
        // A negative count stands for no queued answer at all.
        if (c.announced >= 0) {
            AnswerLines(c.lines, c.announced);
        }
        std::int32_t read = 0, write = 0;
        ASSERT_TRUE(stream->GetTimeouts(read, write));
        CKardoSmartDevice::TObjectList list;
        // In every case the list is left empty and the stream's time-outs are back at their
        // earlier values.
        EXPECT_FALSE(device.DownloadMeasurements(list, 115200, true));
        EXPECT_TRUE(list.objects.isEmpty());
        std::int32_t readAfter = 0, writeAfter = 0;
        ASSERT_TRUE(stream->GetTimeouts(readAfter, writeAfter));
        EXPECT_EQ(readAfter, read);
        EXPECT_EQ(writeAfter, write);
        driver.reset();
        peer.ClearLog();
    }
}

TEST(KardoLiveLines, ALineCutShortEndsTheWalkKeepingTheObjectsBefore)
{
    // Lines shorter than their stride: the second line's search starts in
    // the middle of it and finds no "#" with its fields.
    const QByteArray first = Line(3, 1, 30, 12).left(13) + '\n';
    // Each cut line keeps '#' through the raw diameter, 13 bytes, plus LF, 14 in all; the first
    // parses, the second does not.
    const QByteArray second = Line(4, 1, 31, 12).left(13) + '\n';
    CKardoSmartDevice::TObjectList list;
    // The objects parsed before the failure stay in the list.
    EXPECT_FALSE(CKardoLiveDevice::ReadLines(first + second, 2, {}, list));
    EXPECT_EQ(Objects(list), "3=1:30:12");

    // A "#" whose fields run past the bytes received.
    list.objects.clear();
    // 12 bytes end just before the raw diameter at offset 12.
    EXPECT_FALSE(CKardoLiveDevice::ReadLines(Line(3, 1, 30, 12).left(12), 1, {}, list));
    EXPECT_TRUE(list.objects.isEmpty());
}

TEST_F(KardoLive, RequestLinesRefusesBadArguments)
{
    auto &device = Live();
    std::uint8_t buffer[64] = {};
    int lines = 5;
    // Against the third call, which has the null buffer with 6 and 100, the first raises the third
    // argument to 48 and the second makes the sixth -1; each is refused on its own.
    EXPECT_EQ(device.RequestLines(0x23, buffer, 48, lines, 64, 100, 1000), CKardoLiveDevice::LinesBadArgs);
    EXPECT_EQ(device.RequestLines(0x23, buffer, 6, lines, 64, -1, 1000), CKardoLiveDevice::LinesBadArgs);
    EXPECT_EQ(device.RequestLines(0x23, nullptr, 6, lines, 64, 100, 1000), CKardoLiveDevice::LinesBadArgs);
    // Refusals happen before anything is sent.
    EXPECT_TRUE(peer.Log().isEmpty());
}

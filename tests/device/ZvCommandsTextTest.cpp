/*
 * Tests the CZvCommands text command layer against a ScriptedStream, which replays fixed answers
 * and records what was written and every time-out pair set on it. The tests check the bytes that
 * reach the wire, how answer lines are judged, and which time-outs are set. Each test builds a
 * Link whose command object starts in CR-only mode, and scripts a Wake step before each command;
 * the written bytes show that step as a leading 0x10 byte. Paths are checked in Windows-1252 and
 * in UTF-8, with backslashes doubled, and their length limits are counted on the encoded bytes.
 */
#include "device/ZvCommands.h"

#include "ScriptedStream.h"

#include <gtest/gtest.h>

using Device::CZvCommands;

namespace {

// Builds the array up to the first NUL, so it fits only expected answers without embedded zero
// bytes.
QByteArray Bytes(const char *text)
{
    return QByteArray(text);
}

// Writes the four bytes least significant first, so 0x01020304 becomes 04 03 02 01; this is the
// length prefix that file bodies and REQF paths carry.
QByteArray Le32(std::uint32_t v)
{
    QByteArray out;
    for (int i = 0; i < 4; ++i) {
        out.append(char((v >> (8 * i)) & 0xFF));
    }
    return out;
}

// A driver always talks in CR-only mode.
struct Link
{
    // commands is built from a pointer to stream, and members are built in declaration order, so
    // stream must stay declared before commands.
    explicit Link(std::vector<ScriptedStream::Step> steps = {}) : stream(std::move(steps)), commands(&stream)
    {
        // The second false sends nothing to the instrument; LineEndModeIsAskedAndChanged passes
        // true and the link then writes "EC?".
        commands.SetLineEndMode(false, false);
    }
    ScriptedStream stream;
    CZvCommands commands;
};

} // namespace

TEST(ZvCommandsText, TextCommandWakesTheInstrumentAndKeepsTheAnswerLine)
{
    // After the wake the script expects exactly "GPOW\r" and answers with one CR-ended line, which
    // QueryPower returns without its CR.
    Link link({ScriptedStream::Wake(), {"GPOW\r", "3900;a;b;c;d;e;AC_LINE_ONLINE\r"}});
    QString power;
    ASSERT_TRUE(link.commands.QueryPower(power));
    EXPECT_EQ(power, QStringLiteral("3900;a;b;c;d;e;AC_LINE_ONLINE"));
    EXPECT_EQ(link.stream.written, Bytes("\x10GPOW\r"));
    // The last time-out pair set on the stream for this query is 2000 ms for both values.
    EXPECT_EQ(link.stream.timeouts.back(), std::make_pair(2000, 2000));
}

TEST(ZvCommandsText, AnswerLinesAreJudgedAsTheInstrumentMeansThem)
{
    struct Case
    {
        QByteArray reply;
        bool crlf;
        bool ok;
        const char *answer;
    } cases[] = {
        {"done\r", false, true, "done"},
        {"done?\r", false, false, ""},                  // '?' anywhere fails
        {"\r", false, true, ""},                        // empty answer succeeds
        {"RLGO ok\r\n", true, true, "ok"},              // LF: echo up to the blank dropped
        {"RLGO\r\n", true, false, ""},                  // LF without a blank
        {"RLGO \n", true, true, "\n"},                  // something after the blank
        {QByteArray("ab\0cd\r", 6), false, true, "ab"}, // C text: NUL ends it
    };
    // Each case gets a fresh Link, so a reply left unread by one row cannot spill into the next;
    // rows marked crlf switch the mode before the command.
    for (const Case &c : cases) {
        Link link({ScriptedStream::Wake(), {"RLGO\r", c.reply}});
        link.commands.SetLineEndMode(c.crlf, false);
        EXPECT_EQ(link.commands.RemoteLogout(), c.ok) << c.reply.constData();
        // The answer is compared only on success, because the failing rows give no answer worth
        // checking.
        if (c.ok) {
            EXPECT_EQ(link.commands.GetAnswer(), Bytes(c.answer)) << c.reply.constData();
        }
    }
}

TEST(ZvCommandsText, SilentInstrumentFailsWithoutAnswer)
{
    // With no script at all, even the wake gets no reply.
    Link silent;
    EXPECT_FALSE(silent.commands.RemoteLogout());
    // Here the wake is answered, but no answer line follows the command.
    Link noLine({ScriptedStream::Wake()});
    EXPECT_FALSE(noLine.commands.RemoteLogout());
    // A line cut off by the time-out still counts when it ended in CR.
    Link cut({ScriptedStream::Wake(), {"RLGO\r", "ok\r"}});
    // In CR LF mode an answer that ends in CR without LF still counts, and the CR is removed.
    cut.commands.SetLineEndMode(true, false);
    EXPECT_TRUE(cut.commands.RemoteLogout());
    EXPECT_EQ(cut.commands.GetAnswer(), Bytes("ok"));
}

TEST(ZvCommandsText, QueryTextCutsAtTheLastCrAndReportsTheFullLength)
{
    Link link({ScriptedStream::Wake(), {"XY\r", "abcdef\r"}});
    char dest[4];
    // dest holds 4 bytes, so "abcdef" is cut to "abc" plus its NUL, while the return value is the
    // full answer length, 6.
    EXPECT_EQ(link.commands.QueryText("XY", dest, sizeof dest, 1000, false, false), 6);
    EXPECT_STREQ(dest, "abc");

    Link raw({ScriptedStream::Wake(), {"XY\r", "l1\rl2\r"}});
    QByteArray answer;
    // With the first flag true, inner CRs stay and only the last CR is removed: "l1\rl2\r" becomes
    // "l1\rl2", 5 bytes.
    EXPECT_EQ(raw.commands.QueryText("XY", answer, 100, 1000, true, false), 5);
    EXPECT_EQ(answer, Bytes("l1\rl2"));

    Link empty({ScriptedStream::Wake(), {"\r", "x\r"}});
    // An empty command yields "?" with length 1, not the scripted "x".
    EXPECT_EQ(empty.commands.QueryText("", dest, sizeof dest, 1000, false, false), 1);
    EXPECT_STREQ(dest, "?");

    Link silent;
    // No reply at all gives -1.
    EXPECT_EQ(silent.commands.QueryText("XY", dest, sizeof dest, 1000, false, false), -1);
    // With room only for the terminator the result is 0, not -1.
    EXPECT_EQ(silent.commands.QueryText("XY", dest, 1, 1000, false, false), 0);
}

TEST(ZvCommandsText, LineEndModeIsAskedAndChanged)
{
    // An instrument in CR LF mode answers the question with CR LF; the host
    // wants CR only and says so with EC0.
    Link link({ScriptedStream::Wake(), {"EC?\r", "EC? 1\r\n"}, ScriptedStream::Wake(), {"EC0\r", "EC0\r"}});
    // Passing true makes the driver ask first. "EC? 1" reports CR LF mode, so EC0 follows, and
    // each command gets its own wake byte.
    ASSERT_TRUE(link.commands.SetLineEndMode(false, true));
    EXPECT_FALSE(link.commands.IsCrLfMode());
    EXPECT_EQ(link.stream.written, Bytes("\x10"
                                         "EC?\r\x10"
                                         "EC0\r"));

    // Already in the wanted mode: nothing more is sent.
    Link same({ScriptedStream::Wake(), {"EC?\r", "0\r"}});
    // A bare "0" answer means CR mode is already set, so EC0 is never sent.
    ASSERT_TRUE(same.commands.SetLineEndMode(false, true));
    EXPECT_EQ(same.stream.written, Bytes("\x10"
                                         "EC?\r"));

    // A long line in CR mode must be followed by LF.
    Link broken({ScriptedStream::Wake(), {"EC?\r", "EC? 1\rX"}});
    EXPECT_FALSE(broken.commands.SetLineEndMode(false, true));
}

TEST(ZvCommandsText, TransferTimeoutScalesInSixtyFourBitsWithFloorAndCap)
{
    struct Case
    {
        std::uint64_t bytes;
        std::int64_t ms;
    } cases[] = {
        {1000, 4000},      // the floor
        {2147484, 268635}, // beyond where 32 bits wrap
        {3000000, 375200},
        {1ull << 32, 1800000}, // 30 minutes at most
    };
    for (const Case &c : cases) {
        // The results do not change when 0 is passed as the last argument instead of 16000. The
        // cases fit bytes × 2 × 1000 / 16000 + 200, clamped between 4000 and 1800000. For example,
        // 3000000 bytes gives 375000 + 200 = 375200. For 2147484 bytes the product 4294968000 no
        // longer fits in 32 bits, yet the result is 268435 + 200 = 268635.
        EXPECT_EQ(CZvCommands::TransferTimeoutMs(c.bytes, 2, 0), c.ms) << c.bytes;
        EXPECT_EQ(CZvCommands::TransferTimeoutMs(c.bytes, 2, 16000), c.ms) << c.bytes;
    }
    ScriptedStream stream;
    stream.rate = 100000;
    CZvCommands commands(&stream);
    // Uses stream.rate: 1000000 × 2 × 1000 / 100000 + 200 = 20200 ms, set as both time-outs.
    ASSERT_TRUE(commands.SetTransferTimeouts(1000000, 2));
    EXPECT_EQ(stream.timeouts.back(), std::make_pair(20200, 20200));
}

TEST(ZvCommandsText, ListingHeaderCountsUtf16UnitsOfTheDecodedText)
{
    // "Müller_1_5.krd;" is 15 UTF-16 units but 16 UTF-8 bytes.
    const QByteArray utf8 = QStringLiteral("M\u00fcller_1_5.krd;").toUtf8();
    auto dirs = [](const QByteArray &answer) {
        return std::vector<ScriptedStream::Step>{ScriptedStream::Wake(), {"DIRS 0000\r", answer + '\r'}};
    };
    {
        // The header is eight hex digits and ';'. 0x0F = 15 counts the name with its final ';',
        // and the returned listing drops that ';'.
        Link link(dirs("0000000F;" + utf8));
        link.commands.SetUtf8Mode(true);
        QString listing;
        ASSERT_TRUE(link.commands.ListDirectory(0, listing));
        EXPECT_EQ(listing, QStringLiteral("M\u00fcller_1_5.krd"));
        // The listing runs under 120000 ms time-outs, and 500 ms is set back afterwards.
        EXPECT_EQ(link.stream.timeouts.front(), std::make_pair(120000, 120000));
        EXPECT_EQ(link.stream.timeouts.back(), std::make_pair(500, 500)) << "time-outs restored";
    }
    // A header one unit short or one unit over makes the listing fail.
    for (const char *header : {"0000000E;", "00000010;"}) {
        Link link(dirs(header + utf8));
        link.commands.SetUtf8Mode(true);
        QString listing;
        EXPECT_FALSE(link.commands.ListDirectory(0, listing)) << header;
    }
    {
        // Without the flag the same name in Windows-1252: one unit per byte.
        Link link(dirs("0000000f;M\xfcller_1_5.krd;"));
        QString listing;
        ASSERT_TRUE(link.commands.ListDirectory(0, listing));
        EXPECT_EQ(listing, QStringLiteral("M\u00fcller_1_5.krd"));
    }
    // A missing ';' after the digits, a non-hex digit, a short answer and an empty answer all
    // fail.
    for (const char *answer : {"0000000Fx", "0000000G;abc", "short", ""}) {
        Link link(dirs(answer));
        QString listing;
        EXPECT_FALSE(link.commands.ListDirectory(0, listing)) << answer;
    }
}

TEST(ZvCommandsText, LoadHandsTheAnnouncedBodyToTheDestination)
{
    const QByteArray body("krd-body\x00\x01\x02", 11);
    // The reply to the LOAD line is a 32-bit little-endian length followed by exactly that many
    // body bytes, NULs included, and the sink receives them unchanged.
    Link link({ScriptedStream::Wake(), {"\"\r", Le32(std::uint32_t(body.size())) + body}});
    SinkStream sink;
    ASSERT_TRUE(link.commands.ReadFile(&sink, QStringLiteral("\\SD Card\\a.krd")));
    EXPECT_EQ(sink.data, body);
    // On the wire each backslash is doubled and the path is quoted.
    EXPECT_EQ(link.stream.written, Bytes("\x10LOAD \"\\\\SD Card\\\\a.krd\"\r"));

    Link utf8({ScriptedStream::Wake(), {"\r", Le32(3) + "abc"}});
    utf8.commands.SetUtf8Mode(true);
    SinkStream sink2;
    ASSERT_TRUE(utf8.commands.ReadFile(&sink2, QStringLiteral("\\M\u00fc.krd")));
    // In UTF-8 mode 'ü' goes out as C3 BC, and this path goes out unquoted.
    EXPECT_EQ(utf8.stream.written, "\x10LOAD \\\\M" + QByteArray("\xc3\xbc") + ".krd\r");
}

TEST(ZvCommandsText, BodiesWithImpossibleLengthsAreRefusedUnread)
{
    // These lengths are refused after only the length is read; "xyz" stays unread in stream.input.
    for (std::uint32_t length : {0u, 0x8000001u, 0xFFFFFFFFu}) {
        Link link({ScriptedStream::Wake(), {"\"\r", Le32(length) + "xyz"}});
        SinkStream sink;
        EXPECT_FALSE(link.commands.ReadFile(&sink, QStringLiteral("a.krd"))) << length;
        EXPECT_EQ(link.stream.input, Bytes("xyz")) << "body not read";
        EXPECT_TRUE(sink.data.isEmpty());
    }
    // A body that stops short fails and hands nothing on.
    Link truncated({ScriptedStream::Wake(), {"\"\r", Le32(10) + "abc"}});
    SinkStream sink;
    EXPECT_FALSE(truncated.commands.ReadFile(&sink, QStringLiteral("a.krd")));
    EXPECT_TRUE(sink.data.isEmpty());
}

TEST(ZvCommandsText, RequestFileSendsTheUtf8PathAndNeedsYes)
{
    const QString path = QStringLiteral("\\SD Card\\M\u00fcller.krd");
    const QByteArray wirePath = QStringLiteral("\\\\SD Card\\\\M\u00fcller.krd").toUtf8();
    for (char ack : {'y', 'Y', 'n'}) {
        // The REQF line must be echoed. The driver then writes the 32-bit length of the UTF-8 path
        // and the path itself, and the instrument answers with one acknowledgement byte and a
        // length-prefixed body. UTF-8 is used here although UTF-8 mode is never switched on.
        Link link({ScriptedStream::Wake(), {"REQF\r", "REQF\r"}, {wirePath, QByteArray(1, ack) + Le32(2) + "ok"}});
        SinkStream sink;
        // Both 'y' and 'Y' accept; 'n' refuses and leaves the sink empty.
        EXPECT_EQ(link.commands.RequestFile(path, &sink), ack != 'n') << ack;
        EXPECT_EQ(link.stream.written, "\x10REQF\r" + Le32(std::uint32_t(wirePath.size())) + wirePath);
        EXPECT_EQ(sink.data, ack != 'n' ? Bytes("ok") : QByteArray());
    }
}

TEST(ZvCommandsText, OverlongCommandLinesAreRefusedBeforeAnythingIsSent)
{
    Link link;
    SinkStream sink;
    const QString longPath(600, QLatin1Char('a'));
    EXPECT_FALSE(link.commands.DeleteFile(longPath));
    EXPECT_FALSE(link.commands.ReadFile(&sink, longPath));
    EXPECT_FALSE(link.commands.RequestFile(longPath, &sink));
    EXPECT_FALSE(link.commands.CreateEmptyFile(longPath));
    // 256 backslashes double to 512 wire bytes, so the move fails; the next call fails through a
    // plain 257-character source.
    EXPECT_FALSE(link.commands.MoveFile(QString(256, QLatin1Char('\\')), QString(200, QLatin1Char('b'))));
    EXPECT_FALSE(link.commands.MoveFile(QString(257, QLatin1Char('a')), QStringLiteral("b")));
    EXPECT_TRUE(link.stream.written.isEmpty());

    // The limits count encoded, escaped bytes: 253 backslashes are 506 on the
    // wire, one more than a UTF-8 LOAD path may have; 252 fit.
    link.commands.SetUtf8Mode(true);
    EXPECT_FALSE(link.commands.ReadFile(&sink, QString(253, QLatin1Char('\\'))));
    EXPECT_TRUE(link.stream.written.isEmpty());
    // 252 backslashes pass the length check, so the wake byte goes out; the call still fails
    // because nothing is scripted.
    EXPECT_FALSE(link.commands.ReadFile(&sink, QString(252, QLatin1Char('\\'))));
    EXPECT_EQ(link.stream.written.size(), 1) << "252 went to the wire (DLE first)";
}

TEST(ZvCommandsText, DeleteEncodesThePathAsTheListingWas)
{
    const QString path = QStringLiteral("\\SD Card\\M\u00fcller.krd");
    Link ansi({ScriptedStream::Wake(), {"\"\r", "ok\r"}});
    // Without UTF-8 mode, 'ü' goes out as the single byte 0xFC.
    EXPECT_TRUE(ansi.commands.DeleteFile(path));
    EXPECT_EQ(ansi.stream.written, Bytes("\x10"
                                         "DELF \"\\\\SD Card\\\\M\xfcller.krd\"\r"));

    Link utf8({ScriptedStream::Wake(), {"\"\r", "ok\r"}});
    utf8.commands.SetUtf8Mode(true);
    EXPECT_TRUE(utf8.commands.DeleteFile(path));
    EXPECT_EQ(utf8.stream.written, "\x10"
                                   "DELF \"" +
                                       QStringLiteral("\\\\SD Card\\\\M\u00fcller.krd").toUtf8() + "\"\r");

    // A "?" answer refuses the deletion.
    Link refused({ScriptedStream::Wake(), {"\"\r", "?\r"}});
    EXPECT_FALSE(refused.commands.DeleteFile(path));
}

TEST(ZvCommandsText, SaveSendsLengthAndBodyAndNeedsYes)
{
    // The SAVE line must be echoed, and then the length and the body "data" are answered with "y".
    Link link({ScriptedStream::Wake(), {"\"\r", "SAVE\r"}, {"data", "y\r"}});
    struct Sized : ScriptedStream
    {
        using ScriptedStream::ScriptedStream;
        // UploadFile takes the length from the source's GetLength and sends it as Le32(4) before
        // the body.
        std::uint32_t GetLength() override { return 4; }
    } source({}, QStringLiteral("src"));
    source.input = "data";
    ASSERT_TRUE(link.commands.UploadFile(QStringLiteral("a.txt"), &source));
    EXPECT_EQ(link.stream.written, "\x10SAVE \"a.txt\"\r" + Le32(4) + "data");

    // CreateEmptyFile sends a zero length and no body, and the "n" answer makes it fail.
    Link empty({ScriptedStream::Wake(), {"\"\r", "SAVE\r"}, {Le32(0), "n\r"}});
    EXPECT_FALSE(empty.commands.CreateEmptyFile(QStringLiteral("a.txt")));
}

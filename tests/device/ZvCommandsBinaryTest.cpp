/*
 * Drives CZvCommands over a ScriptedStream whose script pairs each expected write with the reply
 * to feed back, so each test pins down the exact bytes put on the wire and how each answer form
 * becomes a result. Raw builds byte strings, and Extended builds the long answer form with its
 * length and a checksum from the Crc functions. The tests cover the short binary exchange, the
 * long form's three checksum widths, answers larger than the buffer, resynchronisation, chunked
 * block transfer with programming, and three text firmware formats. In every frame here the first
 * byte is 0xC0 plus the number of bytes after the command byte, as in C2 F4 10 3C.
 */
#include "device/ZvCommands.h"

#include "ScriptedStream.h"
#include "streams/Crc.h"

#include <gtest/gtest.h>

using Device::CZvCommands;

namespace {

// Each int keeps only its low byte when cast to char, so 0xF3 and 243 give the same byte.
QByteArray Raw(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes) {
        out.append(char(b));
    }
    return out;
}

// An extended answer as the instrument frames it: 239, kind, 24-bit length,
// data, then the checksum computed here from the published parameters.
QByteArray Extended(std::uint8_t kind, const QByteArray &data, bool spoil = false)
{
    // The length goes out least significant byte first in three bytes: 300 bytes give 2C 01 00.
    QByteArray out =
        Raw({239, kind, int(data.size() & 0xFF), int((data.size() >> 8) & 0xFF), int((data.size() >> 16) & 0xFF)});
    out += data;
    const auto *d = reinterpret_cast<const std::uint8_t *>(data.constData());
    QByteArray sum;
    if (kind == 1) {
        sum = Raw({Crc8Update(d, std::size_t(data.size()), 0)});
    } else if (kind == 2) {
        const std::uint16_t c = Crc16Update(d, std::size_t(data.size()), 0);
        // The CRC-16 goes out low byte first, as the CRC-32 below does.
        sum = Raw({c & 0xFF, c >> 8});
    } else if (kind == 4) {
        // CRC-32 of no data is 0 by the published parameters.
        const std::uint32_t c = data.isEmpty() ? 0 : Crc32Update(d, std::size_t(data.size()), 0xFFFFFFFF) ^ 0xFFFFFFFF;
        sum = Raw({int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), int(c >> 24)});
    }
    // Only the lowest bit of the first checksum byte flips, so the frame keeps its length and only
    // the check fails; kinds with no checksum stay as they are.
    if (spoil && !sum.isEmpty()) {
        sum[0] = char(sum[0] ^ 0x01);
    }
    return out + sum;
}

} // namespace

TEST(ZvCommandsBinary, RemoteLockFramesAreExact)
{
    // 60000 ms goes out as 0x3C, a watchdog of 60 seconds, and the reply is a count of 1 with one
    // data byte.
    ScriptedStream on({{Raw({0xC2, 0xF4, 0x10, 0x3C}), Raw({0x01, 0x00})}});
    CZvCommands commands(&on);
    EXPECT_TRUE(commands.SetRemoteMode(true, 60000));
    EXPECT_EQ(on.written, Raw({0xC2, 0xF4, 0x10, 0x3C}));

    // Unlocking sends 0x11 with a zero watchdog; a nonzero answer byte such as 0x07 is still
    // accepted.
    ScriptedStream off({{Raw({0xC2, 0xF4, 0x11, 0x00}), Raw({0x01, 0x07})}});
    CZvCommands offCommands(&off);
    EXPECT_TRUE(offCommands.SetRemoteMode(false, 0));
    EXPECT_EQ(off.written, Raw({0xC2, 0xF4, 0x11, 0x00}));

    // The watchdog in whole seconds, rounded up and kept below 255.
    ScriptedStream odd({{Raw({0xC2, 0xF4, 0x10, 0x01}), Raw({0x01, 0x00})}});
    CZvCommands oddCommands(&odd);
    EXPECT_TRUE(oddCommands.SetRemoteMode(true, 256 * 1000));

    // An answer of another length than one byte is no confirmation.
    ScriptedStream wrong({{Raw({0xC2, 0xF4, 0x10, 0x3C}), Raw({0x02, 0x00, 0x00})}});
    CZvCommands wrongCommands(&wrong);
    EXPECT_FALSE(wrongCommands.SetRemoteMode(true, 60000));
}

TEST(ZvCommandsBinary, ShortExchangeChecksArgumentsAndCount)
{
    ScriptedStream id({{Raw({0xC0, 0xF1}), Raw({4, 0x00, 0x01, 0x02, 0x0D})}});
    CZvCommands commands(&id);
    // The four answer bytes 00 01 02 0D are read least significant first, giving 0x0D020100.
    EXPECT_EQ(commands.GetHardwareId(), 0x0D020100);

    ScriptedStream shortId({{Raw({0xC0, 0xF1}), Raw({4, 0x00, 0x01})}});
    CZvCommands shortCommands(&shortId);
    std::uint8_t buffer[64] = {};
    // Only 2 of the 4 expected bytes arrive; SendBinary returns the count that came instead of -1.
    EXPECT_EQ(shortCommands.SendBinary(0xF1, 0, buffer, 4, 4000), 2) << "bytes that came";
    EXPECT_EQ(shortId.timeouts.back(), std::make_pair(4000, 4000)) << "time-out restored";

    // The answer announces 3 bytes where 4 were asked for, so the result is -1 even though all 3
    // arrive.
    ScriptedStream otherCount({{Raw({0xC0, 0xF1}), Raw({3, 0x00, 0x01, 0x02})}});
    CZvCommands otherCommands(&otherCount);
    EXPECT_EQ(otherCommands.SendBinary(0xF1, 0, buffer, 4, 4000), -1) << "answer count differs";

    // 31 argument bytes, 240 answer bytes and a negative time-out are each refused with -1.
    EXPECT_EQ(commands.SendBinary(0xF1, 31, buffer, 1, 100), -1);
    EXPECT_EQ(commands.SendBinary(0xF1, 0, buffer, 240, 100), -1);
    EXPECT_EQ(commands.SendBinary(0xF1, 0, buffer, 1, -1), -1);
}

TEST(ZvCommandsBinary, BinaryCommandReadsEveryAnswerForm)
{
    const QByteArray data("\x11\x22\x33", 3);
    // result is BinaryCommand's expected return: the data count, the value of a lone status byte,
    // or an error code.
    struct Case
    {
        QByteArray answer;
        int result;
        bool noBuffer = false; // a caller that wants no data at all
    } cases[] = {
        {Raw({0}), 0},
        {Raw({0xF3}), 243},
        {Raw({3, 1, 2, 3}), 3},
        {Raw({3, 1, 2}), CZvCommands::ResultCommError},
        {Extended(1, data), 3},
        {Extended(2, data), 3},
        {Extended(4, data), 3},
        {Extended(7, data), 3},         // unknown kind: no checksum
        {Extended(2, QByteArray()), 0}, // empty data checks too
        {Extended(4, QByteArray()), 0},
        {Extended(1, data, true), CZvCommands::ResultChecksum},
        {Extended(2, data, true), CZvCommands::ResultChecksum},
        {Extended(4, data, true), CZvCommands::ResultChecksum},
        {Extended(2, data).left(6), CZvCommands::ResultCommError},
        {QByteArray(), CZvCommands::ResultCommError},
        {Extended(7, QByteArray()), 0, true},
        {Extended(2, QByteArray()), 0, true},
    };
    for (const Case &c : cases) {
        // With one argument the frame is C1 20 05, the 05 taken from buffer[0]; without a buffer
        // it is C0 20.
        ScriptedStream stream({{c.noBuffer ? Raw({0xC0, 0x20}) : Raw({0xC1, 0x20, 0x05}), c.answer}});
        CZvCommands commands(&stream);
        // buffer[0] is first sent as the one argument byte and then overwritten by the answer
        // data.
        std::uint8_t buffer[16] = {0x05};
        const int result = c.noBuffer ? commands.BinaryCommand(0x20, 0, nullptr, 0, 1000)
                                      : commands.BinaryCommand(0x20, 1, buffer, sizeof buffer, 1000);
        EXPECT_EQ(result, c.result) << c.answer.toHex().constData();
        // A four-byte answer is the short form 3,1,2,3; every longer three-byte success is an
        // Extended frame carrying data.
        if (c.result == 3) {
            EXPECT_EQ(QByteArray(reinterpret_cast<char *>(buffer), 3), c.answer.size() == 4 ? Raw({1, 2, 3}) : data);
        }
    }
    // Even with a null stream, 48 arguments or a negative time-out give ResultBadArgs.
    CZvCommands none(nullptr);
    std::uint8_t buffer[4] = {};
    EXPECT_EQ(none.BinaryCommand(0x20, 48, buffer, 4, 1000), CZvCommands::ResultBadArgs);
    EXPECT_EQ(none.BinaryCommand(0x20, 0, buffer, 4, -1), CZvCommands::ResultBadArgs);
}

TEST(ZvCommandsBinary, OversizedAnswersFillTheBufferAndKeepTheLinkInStep)
{
    const QByteArray big(40, 'x');
    // 40 data bytes in a CRC-16 frame, then "tail" as further input that belongs to no answer.
    ScriptedStream stream({{Raw({0xC0, 0x21}), Extended(2, big) + "tail"}});
    CZvCommands commands(&stream);
    std::uint8_t buffer[10] = {};
    // Only 10 bytes fit, so the result is the buffer size, not the 40 announced.
    EXPECT_EQ(commands.BinaryCommand(0x21, 0, buffer, sizeof buffer, 1000), 10);
    EXPECT_EQ(QByteArray(reinterpret_cast<char *>(buffer), 10), big.left(10));

    ScriptedStream shortForm({{Raw({0xC0, 0x21}), Raw({5, 1, 2, 3, 4, 5})}});
    CZvCommands shortCommands(&shortForm);
    // In the short form the result is the announced 5, although the buffer takes only 2.
    EXPECT_EQ(shortCommands.BinaryCommand(0x21, 0, buffer, 2, 1000), 5) << "the announced count";
    // All six answer bytes were read, the 3 that did not fit included, so none are left to be
    // taken for the next answer.
    EXPECT_EQ(shortForm.input.size(), 0);
}

TEST(ZvCommandsBinary, BinaryRequestReportsStatusOverflowAndChecksum)
{
    const QByteArray data(300, 'd');
    struct Case
    {
        QByteArray answer;
        int bufferSize;
        int result;
        // The length BinaryRequest stores through its count pointer: the announced length even
        // when the buffer is too small.
        int received;
    } cases[] = {
        {Extended(4, data), 400, CZvCommands::ReqOk, 300},
        {Extended(4, data, true), 400, CZvCommands::ReqChecksum, 300},
        {Extended(4, data), 200, CZvCommands::ReqTooLong, 300},
        {Extended(4, data).left(100), 400, CZvCommands::ReqCommError, 95},
        {Raw({0xF5}), 400, CZvCommands::ReqCommError, 0},
        {Raw({2, 7, 8}), 400, CZvCommands::ReqOk, 2},
        {Raw({0}), 400, CZvCommands::ReqOk, 0},
    };
    for (const Case &c : cases) {
        ScriptedStream stream({{Raw({0xC0, 0x30}), c.answer}});
        CZvCommands commands(&stream);
        std::vector<std::uint8_t> buffer(std::size_t(c.bufferSize));
        int received = -1;
        EXPECT_EQ(commands.BinaryRequest(0x30, buffer.data(), 0, &received, c.bufferSize, 1000, 0, nullptr), c.result)
            << c.answer.left(8).toHex().constData();
        // Cutting the frame to 100 bytes leaves 95 data bytes after the five header bytes (239,
        // kind, three length bytes), which is what gets reported.
        EXPECT_EQ(received, c.received) << c.answer.left(8).toHex().constData();
        // A bare status byte fails the request, yet it is still copied into the buffer.
        if (c.answer == Raw({0xF5})) {
            EXPECT_EQ(buffer[0], 0xF5) << "the status is handed back";
        }
    }
}

TEST(ZvCommandsBinary, ResyncSucceedsWhenF0ComesWithinThreeBytesOfAnyTry)
{
    // The frame written on each try; 0xF0 is the byte Resync looks for in the reply.
    const QByteArray frame = Raw({0xC8, 0xF6, 0x00, 0x05, 0x55, 0x5A, 0xAA, 0xAF, 0xFF, 0xF0});
    // Shortens the waits so that the cases with empty replies end quickly.
    const auto shortTimeouts = CZvCommands::ScaleTimeoutsForTesting(0.01);
    struct Case
    {
        std::vector<QByteArray> replies;
        bool ok;
        int frames;
    } cases[] = {
        {{Raw({0xF0})}, true, 1},
        {{Raw({1, 2, 0xF0})}, true, 1},
        {{Raw({1, 2, 3, 0xF0}), Raw({0xF0})}, true, 2},
        {{QByteArray(), QByteArray(), Raw({9, 0xF0})}, true, 3},
        {{QByteArray(), QByteArray(), Raw({1, 2, 3})}, false, 3},
    };
    for (const Case &c : cases) {
        ScriptedStream stream;
        for (const QByteArray &reply : c.replies) {
            stream.Add(frame, reply);
        }
        CZvCommands commands(&stream);
        EXPECT_EQ(commands.Resync(), c.ok);
        // Each try writes the frame once, so the written length counts tries: 0xF0 as the fourth
        // reply byte forces a second try, and three failed tries end in false.
        EXPECT_EQ(stream.written.size(), frame.size() * c.frames);
    }
}

TEST(ZvCommandsBinary, ChunkAskedForAgainIsSentTwiceInTheSameAttempt)
{
    // Two chunks of 4 bytes with CRC-16 and CRC-32; the instrument asks for
    // the first one again with 1 '$'.
    ScriptedStream source({}, QStringLiteral("pkg"));
    source.input = "abcdefgh";
    // Each chunk goes out as its 4 bytes, then the CRC-16 and then the CRC-32, both low byte
    // first, the CRC-32 taken from an all-ones start and inverted.
    auto sums = [](const QByteArray &chunk) {
        const auto *d = reinterpret_cast<const std::uint8_t *>(chunk.constData());
        const std::uint16_t c16 = Crc16Update(d, 4, 0);
        const std::uint32_t c32 = Crc32Update(d, 4, 0xFFFFFFFF) ^ 0xFFFFFFFF;
        return chunk + Raw({c16 & 0xFF, c16 >> 8, int(c32 & 0xFF), int((c32 >> 8) & 0xFF), int((c32 >> 16) & 0xFF),
                            int(c32 >> 24)});
    };
    // The header carries the size 8 and the chunk size 4 passed to TransferBlock, and it is
    // written only once, before the first chunk.
    const QByteArray header = Raw({0xC9, 0xF8, 0x01, 0x01, 8, 0, 0, 0, 4, 0, 0});
    // A reply of count 1 with '$' asks for the chunk again; a reply of count 0 accepts it and the
    // next chunk follows.
    ScriptedStream link({{sums("abcd"), Raw({1, '$'})}, {sums("abcd"), Raw({0})}, {sums("efgh"), Raw({0})}});
    CZvCommands commands(&link);
    // The result is the 8 bytes taken from the source, not the 12 data bytes sent.
    EXPECT_EQ(commands.TransferBlock(&source, 8, 3, 4, nullptr), 8u);
    EXPECT_EQ(link.written, header + sums("abcd") + sums("abcd") + sums("efgh"));
}

TEST(ZvCommandsBinary, SingleBlockCarriesOneChecksumAndNeedsZero)
{
    ScriptedStream source({}, QStringLiteral("pkg"));
    source.input = "0123456789";
    const auto *d = reinterpret_cast<const std::uint8_t *>("0123456789");
    const std::uint16_t c16 = Crc16Update(d, 10, 0);
    // With chunk size 0 all 10 bytes form one frame behind a shorter header (C6 rather than C9),
    // carrying only the CRC-16 when the third argument is 1.
    const QByteArray expected = Raw({0xC6, 0xF8, 0x01, 0x01, 10, 0, 0, 0}) + "0123456789" + Raw({c16 & 0xFF, c16 >> 8});
    ScriptedStream link({{expected, Raw({0})}});
    CZvCommands commands(&link);
    EXPECT_EQ(commands.TransferBlock(&source, 10, 1, 0, nullptr), 10u);
    EXPECT_EQ(link.written, expected);
}

TEST(ZvCommandsBinary, ProgrammingWaitsAtLeastTenSeconds)
{
    // The duration replies are read little-endian: 10 27 00 is 10000 ms and 30 75 00 is 30000 ms.
    ScriptedStream link({{Raw({0xC1, 0xF8, 0x04}), Raw({3, 0x10, 0x27, 0x00})}, // 10000 ms
                         {Raw({0xC1, 0xF8, 0x03}), Raw({3, 0x30, 0x75, 0x00})}, // 30000 ms
                         {Raw({0xC1, 0xF8, 0x02}), Raw({0})}});
    CZvCommands commands(&link);
    EXPECT_TRUE(commands.WriteDataBlock(nullptr, 2, true));
    // The 30000 ms reported before programming is the read time-out in force at the end.
    EXPECT_EQ(link.timeouts.back().first, 30000);

    // Without the preliminary queries only the programming frame goes out, and a reply of 1 makes
    // WriteDataBlock fail.
    ScriptedStream failing({{Raw({0xC1, 0xF8, 0x02}), Raw({1})}});
    CZvCommands failingCommands(&failing);
    EXPECT_FALSE(failingCommands.WriteDataBlock(nullptr, 2, false));
    // No duration was reported, yet the wait is still 10000 ms.
    EXPECT_EQ(failing.timeouts.back().first, 10000);
}

TEST(ZvCommandsBinary, TextFirmwareFormatsGoOutAsTheirFramesAndBlocks)
{
    // ":" records: one record of 2 data bytes: a frame '7' with the data,
    // then a frame '9' with b0, b2, b1; each answered by the fixed 7 bytes.
    const QByteArray ok = Raw({0x01, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x17});
    // Frame layout: 01, the code, the data length, 00, the data, then Checksum16 over all of that
    // low byte first, then 0x17.
    auto frame = [](char code, const QByteArray &data) {
        QByteArray f = Raw({0x01, code, int(data.size()), 0x00}) + data;
        const std::uint16_t sum =
            CZvCommands::Checksum16(reinterpret_cast<const std::uint8_t *>(f.constData()), std::size_t(f.size()));
        return f + Raw({sum & 0xFF, sum >> 8, 0x17});
    };
    const QByteArray dataFrame = frame('7', Raw({0xAB, 0xCD}));
    const QByteArray tailFrame = frame('9', Raw({0x12, 0x56, 0x34}));
    ScriptedStream hexLink({{dataFrame, ok}, {tailFrame, ok}});
    ScriptedStream hexSource({}, QStringLiteral("hex"));
    // The line before the ':' record is skipped, and the record's data AB CD and its three bytes
    // 12 34 56 go out in two frames.
    hexSource.input = "HEADER000000\r\n:1234560002ABCDFF";
    CZvCommands hex(&hexLink);
    // The text is 14 + 17 = 31 characters, and the expected result is 30.
    EXPECT_EQ(hex.SendHexRecords(&hexSource, 31, nullptr), 30) << "the text length minus one";
    EXPECT_EQ(hexLink.written, dataFrame + tailFrame);
    // For 01 02 the checksum is 0xFFFD, which is 0x10000 minus the byte sum 3.
    EXPECT_EQ(CZvCommands::Checksum16(reinterpret_cast<const std::uint8_t *>("\x01\x02"), 2), 0xFFFD);

    // S-records: cut before every 'S' but the first, each answered 'P'.
    ScriptedStream sLink({{"S1xx\r\n", "P"}, {"S9yy\r\n", "N"}});
    ScriptedStream sSource({}, QStringLiteral("srec"));
    sSource.input = "S1xx\r\nS9yy\r\n";
    CZvCommands srec(&sLink);
    EXPECT_EQ(srec.SendSRecords(&sSource, 12, nullptr), 6) << "the characters acknowledged";

    // Flash blocks: lines joined, CR, announced with DLE "FBLO 1;n;"; then the
    // CRC as a signed decimal with "FVAL".
    const QByteArray block = "abcdef\r";
    // The CRC goes out as std::int32_t, so a value at or above 0x80000000 is written with a minus
    // sign.
    const std::uint32_t crc = CCrc32().Compute(block.constData(), 0xFFFFFFFF, int(block.size()));
    const QByteArray closing = "\x10"
                               "FVAL " +
                               QByteArray::number(std::int32_t(crc)) + "\r";
    // The 7 in "FBLO 1;7;" is the length of "abcdef\r": the two lines joined without their line
    // ends, plus one CR.
    ScriptedStream fLink({{"\x10"
                           "FBLO 1;7;" +
                               block,
                           ">k"},
                          {closing, ">k"}});
    ScriptedStream fSource({}, QStringLiteral("flash"));
    fSource.input = "abc\r\ndef\r\n";
    CZvCommands flash(&fLink);
    // The result is the 10 source bytes read, not the 7 sent in the block.
    EXPECT_EQ(flash.SendFlashBlocks(&fSource, 10, nullptr, false), 10);
    EXPECT_EQ(fLink.written, "\x10"
                             "FBLO 1;7;" +
                                 block + closing);
}

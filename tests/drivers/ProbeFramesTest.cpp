/*
 * Checks two probe framing routines against a scripted peer. One is how WriteCorA lays out its
 * arguments and which answer length it accepts. The other is how ReadFrame sizes a frame from its
 * header byte and purges the input on a bad frame.
 */
#include "DriverLink.h"

#include "drivers/HarvoltDIDDevice.h"
#include "drivers/UCILiveDevice.h"

using namespace Device;

using ProbeFrames = DriverLink;

TEST_F(ProbeFrames, WriteCorAWritesItsValuesHighByteFirst)
{
    auto &probe = Attach<CHarvoltDIDDevice>(DevHarvoltDID);
    peer.SetFallback([](const KvTest::PeerMessage &) { return QByteArray("abcd"); });
    // 0x1234 goes out as 12 34, 5 as 00 05, and 0xFFFFABCD as its low 16 bits ab cd, each high
    // byte first, and the frame ends in 0d. The peer's four-byte answer makes the call succeed.
    EXPECT_TRUE(probe.WriteCorA(0x1234, 5, 0xFFFFABCD));
    EXPECT_EQ(stream->Log(QStringLiteral("write")),
              QStringList{QStringLiteral("write 10 57 44 43 6f 72 41 12 34 00 05 ab cd 0d")});

    // Three bytes back are not an answer.
    peer.SetFallback([](const KvTest::PeerMessage &) { return QByteArray("abc"); });
    EXPECT_FALSE(probe.WriteCorA(1, 2, 3));
}

TEST_F(ProbeFrames, ReadFrameTakesHeaderPlusOneBytesOrPurges)
{
    auto &probe = Attach<CUCILiveDevice>(DevUCILive);
    std::uint8_t buffer[16] = {};
    struct Case
    {
        QByteArray bytes;
        int capacity;
        int result;
    };
    // Per the test name, C3 announces 3 + 1 = 4 bytes and C0 announces 1. A capacity below that,
    // too few bytes or an unknown header byte gives 252 and one purge.
    const Case cases[] = {
        {QByteArray::fromHex("C3") + "wxyz", 3, 252},  {QByteArray::fromHex("C3") + "wxyz", 4, 4},
        {QByteArray::fromHex("C0") + "w", 1, 1},       {QByteArray::fromHex("C3") + "wx", 4, 252}, // cut short
        {QByteArray::fromHex("B3") + "wxyz", 16, 252},                                             // no frame header
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().constData());
        stream->ClearLog();
        peer.Inject(c.bytes);
        EXPECT_EQ(probe.ReadFrame(buffer, c.capacity, 50), c.result);
        EXPECT_EQ(stream->Log(QStringLiteral("purge")).size(), c.result == 252 ? 1 : 0);
        if (c.result == 4)
            EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(buffer), 4), QByteArray("wxyz"));
        // Clears any bytes left over so they cannot start the next case's frame.
        stream->Inner().PurgeInput();
    }
    // With nothing injected, ReadFrame returns 0.
    EXPECT_EQ(probe.ReadFrame(buffer, 4, 50), 0);
}

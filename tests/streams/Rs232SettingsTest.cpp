/*
 * Tests the mapping between a TRs232Settings block and a termios line. Rs232MapToLine yields a
 * TRs232Line holding termios flags, baud, DTR and RTS states and a mask of wishes termios cannot
 * carry. Rs232MapFromLine turns such a line back into a block, and RoundTrip chains the two so a
 * block can be compared with itself. Rs232BytesPerSecond estimates throughput, and Rs232CheckBlock
 * refuses impossible values.
 */
#include "streams/Rs232Settings.h"

#include <gtest/gtest.h>

using namespace StreamIO;

namespace {

// Sets only the line fields, so queues, time-outs and the marker keep their defaults.
TRs232Settings Block(std::uint32_t baud, std::uint8_t data, std::uint32_t parity, std::uint32_t stop, std::uint8_t flow)
{
    TRs232Settings b;
    b.baudRate = baud;
    b.dataBits = data;
    b.parity = parity;
    b.stopBits = stop;
    b.flowControl = flow;
    return b;
}

// What the block reads back as after it went through termios, with the
// queue sizes and time-outs (not part of the line) carried over.
TRs232Settings RoundTrip(const TRs232Settings &block)
{
    termios start{};
    const TRs232Line line = Rs232MapToLine(block, start);
    // Passing the unexpressed mask lets wishes termios cannot hold come back as asked.
    TRs232Settings back = Rs232MapFromLine(line.tio, line.baudRate, line.unexpressed);
    // The line does not carry these fields, so they are copied over. The comparison then depends
    // only on what survived termios.
    back.rxQueue = block.rxQueue;
    back.txQueue = block.txQueue;
    back.readTimeout = block.readTimeout;
    back.writeTimeout = block.writeTimeout;
    return back;
}

} // namespace

TEST(Rs232Settings, DefaultBlockIsTheProgramsDefaults)
{
    const TRs232Settings b;
    EXPECT_EQ(b.marker, 0xA500u);
    EXPECT_EQ(b.baudRate, 9600u);
    EXPECT_EQ(b.dataBits, 8);
    EXPECT_EQ(b.rxQueue, 1024);
    EXPECT_EQ(b.txQueue, 256);
    EXPECT_EQ(b.readTimeout, 500);
    EXPECT_EQ(b.writeTimeout, 10);
}

TEST(Rs232Settings, BytesPerSecondCountsParityAndExtraStopBit)
{
    EXPECT_EQ(Rs232BytesPerSecond(TRs232Settings{}), 960u);
    EXPECT_EQ(Rs232BytesPerSecond(Block(9600, 8, 1, 2, 0)), 800u);
    EXPECT_EQ(Rs232BytesPerSecond(Block(115200, 7, 0, 0, 0)), 10080u);
    // Integer order: 300 / 11 = 27, * 8 / 8 = 27.
    EXPECT_EQ(Rs232BytesPerSecond(Block(300, 8, 2, 0, 0)), 27u);
}

TEST(Rs232Settings, BlocksTermiosCanCarryReadBackUnchanged)
{
    // Every block uses only values termios can express, so each must round-trip exactly with an
    // empty unexpressed mask.
    const TRs232Settings cases[] = {
        Block(9600, 8, 0, 0, 0),
        Block(115200, 7, 1, 2, Rs232FlowXonXoff),
        Block(57600, 5, 2, 0, Rs232FlowCtsRts),
        Block(1200, 6, 3, 0, 0),
        Block(250000, 8, 4, 2, Rs232FlowXonXoff | Rs232FlowCtsRts),
    };
    for (const TRs232Settings &block : cases) {
        EXPECT_EQ(RoundTrip(block), block) << "baud " << block.baudRate << " parity " << block.parity;
        const TRs232Line line = Rs232MapToLine(block, termios{});
        EXPECT_EQ(line.unexpressed, 0u);
    }
}

TEST(Rs232Settings, LineIsRawBinaryWithParityCheckingOnlyWithParity)
{
    termios cooked{};
    // Starts from cooked-mode flags to prove the mapping clears them rather than relying on a zero
    // start.
    cooked.c_iflag = ICRNL | IXON | ISTRIP | PARMRK;
    cooked.c_oflag = OPOST;
    cooked.c_lflag = ICANON | ECHO | ISIG;
    TRs232Line line = Rs232MapToLine(Block(9600, 8, 0, 0, 0), cooked);
    EXPECT_EQ(line.tio.c_iflag & (ICRNL | IXON | ISTRIP | PARMRK | INPCK), 0u);
    EXPECT_EQ(line.tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(line.tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
    // VMIN of 0 means a read returns without waiting for a minimum byte count.
    EXPECT_EQ(line.tio.c_cc[VMIN], 0);
    EXPECT_TRUE(line.tio.c_cflag & CREAD);

    line = Rs232MapToLine(Block(9600, 8, 1, 0, Rs232FlowXonXoff), cooked);
    // Input parity checking appears only once a parity is chosen; it was cleared in the no-parity
    // case above.
    EXPECT_TRUE(line.tio.c_iflag & INPCK);
    EXPECT_EQ(line.tio.c_cc[VSTART], 0x11);
    EXPECT_EQ(line.tio.c_cc[VSTOP], 0x13);
}

TEST(Rs232Settings, WishesTermiosCannotCarryAreAppliedNearestAndReportedAsAsked)
{
    // 1.5 stop bits: two are set.
    TRs232Line line = Rs232MapToLine(Block(9600, 5, 0, 1, 0), termios{});
    EXPECT_TRUE(line.tio.c_cflag & CSTOPB);
    EXPECT_TRUE(line.unexpressed & Rs232UnexpressedStop15);
    // Reads back as 1 although CSTOPB alone would read as two, because the unexpressed bit records
    // what was asked.
    EXPECT_EQ(RoundTrip(Block(9600, 5, 0, 1, 0)).stopBits, 1u);

    // DSR/DTR handshake: DTR simply held on.
    line = Rs232MapToLine(Block(9600, 8, 0, 0, Rs232FlowDsrDtr), termios{});
    EXPECT_TRUE(line.dtr);
    EXPECT_TRUE(line.unexpressed & Rs232UnexpressedDsrDtr);
    EXPECT_EQ(RoundTrip(Block(9600, 8, 0, 0, Rs232FlowDsrDtr)).flowControl, Rs232FlowDsrDtr);

    // RTS held off wins over the CTS/RTS handshake; the block still says CTS.
    line = Rs232MapToLine(Block(9600, 8, 0, 0, Rs232FlowCtsRts | Rs232FlowRtsOff), termios{});
    EXPECT_FALSE(line.rts);
    EXPECT_EQ(line.tio.c_cflag & CRTSCTS, 0u);
    // RTS held off both drops CRTSCTS and leaves RTS low, yet only the handshake bit returns.
    EXPECT_EQ(RoundTrip(Block(9600, 8, 0, 0, Rs232FlowCtsRts | Rs232FlowRtsOff)).flowControl,
              Rs232FlowCtsRts); // "RTS held off" is never read back
}

TEST(Rs232Settings, ValuesNoLineCanTakeAreRefused)
{
    EXPECT_EQ(Rs232CheckBlock(TRs232Settings{}), 0u);
    // A zero baud and data bit counts of 4 or 9 are refused with 87.
    EXPECT_EQ(Rs232CheckBlock(Block(0, 8, 0, 0, 0)), 87u);
    EXPECT_EQ(Rs232CheckBlock(Block(9600, 4, 0, 0, 0)), 87u);
    EXPECT_EQ(Rs232CheckBlock(Block(9600, 9, 0, 0, 0)), 87u);
    // Unknown parity and stop values fall back to none and one.
    const TRs232Settings odd = RoundTrip(Block(9600, 8, 9, 7, 0));
    EXPECT_EQ(odd.parity, 0u);
    EXPECT_EQ(odd.stopBits, 0u);
}

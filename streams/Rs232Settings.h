#pragma once

#include <termios.h>

#include <cstddef>
#include <cstdint>

namespace StreamIO {

// The 36-byte line settings block the device layer hands to a serial stream
// and reads back from it, copied as a whole; the layout is the program's.
struct TRs232Settings
{
    std::uint32_t marker = 0xA500;
    std::uint32_t baudRate = 9600;
    std::uint8_t dataBits = 8;
    std::uint32_t parity = 0;     // 0 none, 1 even, 2 odd, 3 mark, 4 space
    std::uint32_t stopBits = 0;   // 0 one, 1 one and a half, 2 two
    std::uint8_t flowControl = 0; // Rs232Flow* flags
    std::uint16_t rxQueue = 1024;
    std::uint16_t txQueue = 256;
    std::int32_t readTimeout = 500; // ms, -1 none
    std::int32_t writeTimeout = 10; // ms, -1 none

    bool operator==(const TRs232Settings &) const = default;
};
static_assert(sizeof(TRs232Settings) == 36);
static_assert(offsetof(TRs232Settings, parity) == 12);
static_assert(offsetof(TRs232Settings, flowControl) == 20);
static_assert(offsetof(TRs232Settings, rxQueue) == 22);
static_assert(offsetof(TRs232Settings, readTimeout) == 28);

constexpr std::uint32_t Rs232Marker = 0xA500;
// Every field 0: what a failed read-back leaves.
constexpr TRs232Settings Rs232ZeroBlock{0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

enum : std::uint8_t {
    Rs232FlowXonXoff = 0x01,
    Rs232FlowDsrDtr = 0x02,
    Rs232FlowCtsRts = 0x04,
    Rs232FlowRtsOff = 0x08,
};

// Wishes of a block that termios cannot carry; the nearest setting is applied
// and the wish is remembered so that reading the block back returns it.
enum : std::uint32_t {
    Rs232UnexpressedDsrDtr = 0x01,    // no DSR/DTR flow control: DTR held on
    Rs232UnexpressedStop15 = 0x02,    // 1.5 stop bits: two are set
    Rs232UnexpressedRtsOffCts = 0x04, // CTS output flow with RTS held off: no flow control
};

// A block mapped onto a tty: the termios flags (speed left alone), the exact
// speed, and the modem lines to raise or drop.
struct TRs232Line
{
    termios tio{};
    std::uint32_t baudRate = 0;
    bool dtr = true;
    bool rts = true;
    std::uint32_t unexpressed = 0;
};

// Bytes a second the block's framing allows: baud / (10 + parity bit +
// extra stop bit) * data bits / 8, in integers and in that order.
std::uint32_t Rs232BytesPerSecond(const TRs232Settings &block);

// 0, or 87 for a block whose values no line can take (baud 0, data bits
// outside 5..8). The marker is checked by the caller.
std::uint32_t Rs232CheckBlock(const TRs232Settings &block);

// The raw, binary line state for block, built on top of current.
TRs232Line Rs232MapToLine(const TRs232Settings &block, const termios &current);

// The block a tty shows: framing and flow from tio, speed as the driver has
// it. Wishes noted in unexpressed are reported as asked for where the tty
// still shows the setting that stood in for them; queue sizes and time-outs
// are the caller's.
TRs232Settings Rs232MapFromLine(const termios &tio, std::uint32_t baudRate, std::uint32_t unexpressed);

} // namespace StreamIO

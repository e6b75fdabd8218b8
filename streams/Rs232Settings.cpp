/*
 * Translates the program's serial settings block to and from termios. Rs232MapToLine builds a raw
 * binary line state on top of the tty's current flags and records the wishes termios cannot carry.
 * Rs232MapFromLine rebuilds a block from a tty's flags, its exact speed and those recorded wishes,
 * so a block can survive a round trip. Rs232CheckBlock and Rs232BytesPerSecond work on the block
 * alone.
 */
#include "streams/Rs232Settings.h"

namespace StreamIO {

std::uint32_t Rs232BytesPerSecond(const TRs232Settings &block)
{
    // Example: 9600 baud, even parity, one stop bit and 8 data bits give bits 11, then 9600 / 11 =
    // 872 and 872 * 8 / 8 = 872 bytes a second. With 7 data bits it is 872 * 7 / 8 = 763.
    const std::uint32_t bits = 10 + (block.parity != 0 ? 1 : 0) + (block.stopBits != 0 ? 1 : 0);
    return block.baudRate / bits * block.dataBits / 8;
}

std::uint32_t Rs232CheckBlock(const TRs232Settings &block)
{
    // Only baud and data bits are tested. A parity or stop-bit value out of range passes, and
    // Rs232MapToLine then treats it as no parity or one stop bit.
    if (block.baudRate == 0 || block.dataBits < 5 || block.dataBits > 8) {
        return 87;
    }
    return 0;
}

TRs232Line Rs232MapToLine(const TRs232Settings &block, const termios &current)
{
    TRs232Line line;
    termios &t = line.tio;
    // Starting from the current flags keeps everything this function does not set, including the
    // speed fields, which the caller sets separately.
    t = current;
    line.baudRate = block.baudRate;

    // Binary mode: no translation, no echo, no signals; errors and NULs
    // are passed on, nothing aborts the line.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY | IGNPAR | INPCK |
                   IUCLC | IMAXBEL);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag |= CREAD | CLOCAL;
    // With VMIN and VTIME both 0, a read returns at once with whatever is there; any waiting is
    // left to the caller.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;

    t.c_cflag &= ~CSIZE;
    switch (block.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
    }

    t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    switch (block.parity) {
    case 1: t.c_cflag |= PARENB; break;
    case 2: t.c_cflag |= PARENB | PARODD; break;
    case 3: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 4: t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (t.c_cflag & PARENB) {
        t.c_iflag |= INPCK;
    }

    t.c_cflag &= ~CSTOPB;
    if (block.stopBits == 1) {
        t.c_cflag |= CSTOPB;
        line.unexpressed |= Rs232UnexpressedStop15;
    } else if (block.stopBits == 2) {
        t.c_cflag |= CSTOPB;
    }

    if (block.flowControl & Rs232FlowXonXoff) {
        t.c_iflag |= IXON | IXOFF;
        t.c_cc[VSTART] = 0x11;
        t.c_cc[VSTOP] = 0x13;
    }

    if (block.flowControl & Rs232FlowDsrDtr) {
        line.unexpressed |= Rs232UnexpressedDsrDtr;
    }
    line.dtr = true;

    t.c_cflag &= ~CRTSCTS;
    line.rts = true;
    if (block.flowControl & Rs232FlowRtsOff) {
        // RTS low wins over the handshake; the kernel's CRTSCTS would drive
        // RTS itself, so CTS output flow cannot be kept with it.
        line.rts = false;
        if (block.flowControl & Rs232FlowCtsRts) {
            line.unexpressed |= Rs232UnexpressedRtsOffCts;
        }
    } else if (block.flowControl & Rs232FlowCtsRts) {
        t.c_cflag |= CRTSCTS;
    }
    return line;
}

TRs232Settings Rs232MapFromLine(const termios &tio, std::uint32_t baudRate, std::uint32_t unexpressed)
{
    TRs232Settings block;
    block.marker = Rs232Marker;
    block.baudRate = baudRate;
    switch (tio.c_cflag & CSIZE) {
    case CS5: block.dataBits = 5; break;
    case CS6: block.dataBits = 6; break;
    case CS7: block.dataBits = 7; break;
    default: block.dataBits = 8; break;
    }
    block.parity = 0;
    if (tio.c_cflag & PARENB) {
        const bool odd = tio.c_cflag & PARODD;
        if (tio.c_cflag & CMSPAR) {
            block.parity = odd ? 3 : 4;
        } else {
            block.parity = odd ? 2 : 1;
        }
    }
    block.stopBits = 0;
    if (tio.c_cflag & CSTOPB) {
        // Example: a block with stopBits 1 reads back as 1 while CSTOPB is still set, but as 0
        // once the tty has been switched to one stop bit.
        block.stopBits = (unexpressed & Rs232UnexpressedStop15) ? 1 : 2;
    }
    block.flowControl = 0;
    if (tio.c_iflag & (IXON | IXOFF)) {
        block.flowControl |= Rs232FlowXonXoff;
    }
    if (unexpressed & Rs232UnexpressedDsrDtr) {
        block.flowControl |= Rs232FlowDsrDtr;
    }
    if ((tio.c_cflag & CRTSCTS) || (unexpressed & Rs232UnexpressedRtsOffCts)) {
        block.flowControl |= Rs232FlowCtsRts;
    }
    return block;
}

} // namespace StreamIO

/*
 * Sets and reads a tty's bit rate through termios2, so rates outside the standard table take
 * effect exactly. A standard rate keeps its B-constant; any other is sent as BOTHER, with the
 * number itself in the speed fields.
 */
#include "streams/Rs232Speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace StreamIO {

namespace {

struct Rate
{
    std::uint32_t baud;
    tcflag_t code;
};

// Standard rates keep their B-constant, so that programs that only know
// those (and the other end of a pseudo-terminal) read the rate back.
constexpr Rate kStandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

tcflag_t CodeOf(std::uint32_t baudRate)
{
    for (const Rate &rate : kStandardRates) {
        if (rate.baud == baudRate) {
            return rate.code;
        }
    }
    // Example: 9600 yields B9600, while 250000 yields BOTHER.
    return BOTHER;
}

} // namespace

int SetLineSpeed(int fd, std::uint32_t baudRate)
{
    struct termios2 t
    {};
    // Reading the current state first keeps every other flag of the line as it is.
    if (::ioctl(fd, TCGETS2, &t) != 0) {
        return errno;
    }
    const tcflag_t code = CodeOf(baudRate);
    // Both the output code and the input code (shifted by IBSHIFT) are replaced, so both
    // directions get the same rate.
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= code | (code << IBSHIFT);
    t.c_ispeed = baudRate;
    t.c_ospeed = baudRate;
    if (::ioctl(fd, TCSETS2, &t) != 0) {
        return errno;
    }
    return 0;
}

std::uint32_t GetLineSpeed(int fd)
{
    struct termios2 t
    {};
    if (::ioctl(fd, TCGETS2, &t) != 0) {
        return 0;
    }
    return t.c_ospeed;
}

} // namespace StreamIO

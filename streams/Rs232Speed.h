#pragma once

#include <cstdint>

namespace StreamIO {

// Any bit rate, standard or not, through the kernel's termios2 (glibc's
// cfsetspeed only knows the B-constants). Kept apart because the kernel's
// termios header cannot live beside <termios.h>.
// SetLineSpeed returns 0 or an errno.
int SetLineSpeed(int fd, std::uint32_t baudRate);
// The output rate the driver has set, 0 on failure (errno set).
std::uint32_t GetLineSpeed(int fd);

} // namespace StreamIO

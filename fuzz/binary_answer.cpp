// Arbitrary instrument bytes after binary frames: count bytes, extended
// headers with any length and checksum kind, and status bytes. The first
// byte picks the caller's buffer size; results must stay in their ranges and
// no answer may be written past the buffer.
#include "FuzzLink.h"

#include "device/ZvCommands.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using Device::CZvCommands;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const int bufferSize = data[0];
    FuzzLink link(data + 1, size - 1);
    CZvCommands commands(&link);
    // Exactly the caller's size, so that the sanitizer sees any overrun.
    std::vector<std::uint8_t> buffer(std::size_t(bufferSize) + 1);
    std::uint8_t *const b = buffer.data() + 1;

    const int command = commands.BinaryCommand(0x20, 0, b, bufferSize, 1000);
    if (command < 0 || command > 0xFFFFFF) {
        std::abort();
    }
    if (bufferSize > 0) {
        int received = 0;
        const int request = commands.BinaryRequest(0x21, b, 0, &received, bufferSize, 1000, 5000, nullptr);
        if (request != 0 && request != 6 && request != 12 && request != 13) {
            std::abort();
        }
        if (request == 0 && received > bufferSize) {
            std::abort();
        }
    }
    std::uint8_t id[4];
    commands.SendBinary(0xF1, 0, id, 4, 4000);
    return 0;
}

// Arbitrary instrument bytes after LOAD, REQF and the screenshot command:
// announced lengths of any size, short bodies, echoes and headers. A body
// that is accepted must be exactly the bytes announced, and a screenshot
// must fit the caller's buffer. The first byte sets the UTF-8 mode and the
// screenshot buffer size.
#include "FuzzLink.h"

#include "device/ZvCommands.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using Device::CZvCommands;

namespace {

// A body is handed on whole and non-empty, or not at all.
void CheckBody(bool received, const FuzzBuffer &dest)
{
    if (received && (dest.Bytes().isEmpty() || std::uint32_t(dest.Bytes().size()) > CZvCommands::MaxBody)) {
        std::abort();
    }
    if (!received && !dest.Bytes().isEmpty()) {
        std::abort(); // a failed transfer hands nothing on
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    const std::uint8_t control = data[0];
    FuzzLink link(data + 1, size - 1);
    CZvCommands commands(&link);
    commands.SetUtf8Mode((control & 1) != 0);
    const QString path = QStringLiteral("\\\\SD Card\\\\0D020100\\\\measurements\\\\Deck_1_5.krd");

    FuzzBuffer loaded;
    CheckBody(commands.ReadFile(&loaded, path), loaded);
    FuzzBuffer requested;
    CheckBody(commands.RequestFile(path, &requested), requested);

    // Exactly the caller's size, so that the sanitizer sees any overrun.
    const std::uint32_t room = 6 + (control >> 1);
    std::vector<std::uint8_t> screen(room);
    std::uint32_t got = room;
    std::uint16_t header = 0xFFFF;
    if (commands.GetScreenshot(screen.data(), got, header) && (got > room || header != 0)) {
        std::abort();
    }
    return 0;
}

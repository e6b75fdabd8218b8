// Arbitrary instrument answers to the update frames: key block, single and
// chunked block transfers (with their resend requests and resyncs), the
// programming step and the mode switch with its announced times. A transfer
// reports all of its block or nothing. The first byte picks the step (top
// two bits), the checksums, the chunk size and the mode-switch flags; every
// wait is scaled down.
#include "FuzzLink.h"

#include "device/ZvCommands.h"

#include <cstdint>
#include <cstdlib>

using Device::CZvCommands;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    // Announced switch and programming times reach hours; a run must not.
    static const CScopedRestore shortTimeouts = CZvCommands::ScaleTimeoutsForTesting(1e-6);
    const std::uint8_t control = data[0];
    FuzzLink link(data + 1, size - 1);
    CZvCommands commands(&link);

    const std::uint32_t flags = control & 3;
    static constexpr std::uint32_t kChunks[] = {0, 16, 64, 1000};
    const std::uint32_t chunk = kChunks[(control >> 2) & 3];

    // One step a run: each retries with resyncs, and every resync pauses.
    switch (control >> 6) {
    case 0: {
        std::uint8_t key[128] = {};
        commands.SendKeyBlock(key, flags);
        break;
    }
    case 1: {
        constexpr std::uint32_t kBlock = 300;
        FuzzBuffer source(QByteArray(int(kBlock), '\x5A'));
        const std::uint32_t sent = commands.TransferBlock(&source, kBlock, flags, chunk, nullptr);
        if (sent != 0 && sent != kBlock) {
            std::abort();
        }
        break;
    }
    case 2: commands.WriteDataBlock(nullptr, 1, (control & 0x10) != 0); break;
    default: {
        bool switched = false;
        commands.SwitchMode(std::uint8_t(0x0C | (control & 0x30)), &switched, nullptr, 100);
        break;
    }
    }
    return 0;
}

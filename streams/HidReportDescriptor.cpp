/*
 * Walks a HID report descriptor's items to find the longest input, output and feature report in
 * bytes, whether reports carry ids, and the id of the first feature item. Global Report Size,
 * Report Count and Report ID items set the state. Each Input, Output or Feature main item
 * multiplies that state into a bit total kept per kind and per id. Push and Pop save and restore
 * the state, and local and other items are skipped.
 */
#include "streams/HidReportDescriptor.h"

#include <algorithm>
#include <array>

namespace StreamIO {

namespace {

struct GlobalState
{
    std::uint32_t reportSize = 0;
    std::uint32_t reportCount = 0;
    std::uint8_t reportId = 0;
};

constexpr int kKinds = 3;                   // input, output, feature
constexpr std::uint64_t kBitCap = 1u << 20; // a report is far below this

} // namespace

THidReportLengths ParseHidReportDescriptor(const std::uint8_t *data, std::size_t size)
{
    // Bits per report id and kind.
    std::array<std::array<std::uint64_t, 256>, kKinds> bits{};
    GlobalState global;
    // A Push beyond 16 levels is ignored, as is a Pop with nothing saved.
    std::array<GlobalState, 16> stack{};
    std::size_t depth = 0;
    THidReportLengths result;
    bool featureSeen = false;

    std::size_t pos = 0;
    while (pos < size) {
        const std::uint8_t prefix = data[pos];
        if (prefix == 0xFE) { // long item: size byte, tag byte, data
            // A long item skips its prefix, size and tag bytes plus its data; a long item cut
            // short ends the walk.
            if (pos + 2 >= size) {
                break;
            }
            pos += 3 + data[pos + 1];
            continue;
        }
        static constexpr std::size_t kSizes[] = {0, 1, 2, 4};
        // The low two bits code the data size, with 3 standing for 4 bytes; the data is
        // little-endian.
        const std::size_t length = kSizes[prefix & 3];
        if (pos + 1 + length > size) {
            break;
        }
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < length; ++i) {
            value |= static_cast<std::uint32_t>(data[pos + 1 + i]) << (8 * i);
        }
        pos += 1 + length;

        const int type = (prefix >> 2) & 3;
        const int tag = prefix >> 4;
        if (type == 1) { // global
            switch (tag) {
            case 7: global.reportSize = value; break;
            case 8:
                global.reportId = static_cast<std::uint8_t>(value);
                result.numbered = true;
                break;
            case 9: global.reportCount = value; break;
            case 10:
                if (depth < stack.size()) {
                    stack[depth++] = global;
                }
                break;
            case 11:
                if (depth > 0) {
                    global = stack[--depth];
                }
                break;
            default: break;
            }
        } else if (type == 0) { // main
            int kind = -1;
            switch (tag) {
            case 8: kind = 0; break;
            case 9: kind = 1; break;
            case 11: kind = 2; break;
            default: break;
            }
            if (kind >= 0) {
                // Each factor is capped at 0xFFFF so the product fits, and each total stops at
                // kBitCap.
                const std::uint64_t add =
                    static_cast<std::uint64_t>(std::min<std::uint32_t>(global.reportSize, 0xFFFF)) *
                    std::min<std::uint32_t>(global.reportCount, 0xFFFF);
                std::uint64_t &total = bits[kind][global.reportId];
                total = std::min(total + add, kBitCap);
                if (kind == 2 && !featureSeen) {
                    featureSeen = true;
                    result.featureId = global.reportId;
                }
            }
        }
    }

    int *lengths[kKinds] = {&result.input, &result.output, &result.feature};
    // Bits round up to bytes, plus one for the id byte: size 8 and count 63 give 504 bits, which
    // is 63 bytes and a length of 64.
    for (int kind = 0; kind < kKinds; ++kind) {
        std::uint64_t longest = 0;
        for (std::uint64_t b : bits[kind]) {
            longest = std::max(longest, b);
        }
        *lengths[kind] = longest == 0 ? 0 : static_cast<int>((longest + 7) / 8 + 1);
    }
    return result;
}

} // namespace StreamIO

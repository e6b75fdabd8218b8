// Arbitrary parameter blocks and records of the type-0 hardness tester: a
// block always decodes, and a record is only encoded when every word lies
// inside the instrument's limits, however far out of range its values are.
#include "drivers/Harvolt3Params.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Device::Harvolt3Block block{};
    std::memcpy(block.data(), data, std::min(size, block.size()));
    Device::DecodeHarvolt3Block(block);

    Device::THarvolt3Params params;
    if (size >= 40) {
        std::memcpy(&params.value1, data, 4);
        std::memcpy(&params.value2, data + 4, 4);
        std::memcpy(&params.value3, data + 8, 4);
        std::memcpy(&params.value4, data + 12, 4);
        std::memcpy(&params.value5, data + 16, 4);
        std::memcpy(&params.value6, data + 20, 4);
        std::memcpy(&params.value7, data + 24, 4);
        std::memcpy(&params.value8, data + 28, 4);
        std::memcpy(&params.value9, data + 32, 4);
        std::memcpy(&params.value10, data + 36, 4);
    } else {
        params = Device::DecodeHarvolt3Block(block);
    }
    const auto encoded = Device::EncodeHarvolt3Block(params);
    if (!encoded) {
        return 0;
    }
    auto word = [&](int i) {
        return unsigned((*encoded)[std::size_t(2 * i)] | (*encoded)[std::size_t(2 * i + 1)] << 8);
    };
    if (word(0) < 21000 || word(0) > 23000 || word(1) < 7000 || word(1) > 13000 || word(2) < word(1) + 800 ||
        word(2) > 15000 || word(9) < 5000 || word(9) > 8000) {
        std::abort();
    }
    for (int i = 3; i <= 8; ++i) {
        if (word(i) != 0 && (word(i) * 16 < 9800 || word(i) * 16 > 500000)) {
            std::abort();
        }
    }
    return 0;
}

#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace Device {

// The ten values of the hardness tester's parameter block, in the order the
// instrument's tools show them. The driver only moves, scales and checks
// them; their meaning is the instrument's.
struct THarvolt3Params
{
    float value1 = 0;         // word 0, x 100
    float value2 = 0;         // word 1, x 1000
    float value3 = 0;         // word 2, x 1000
    std::uint32_t value4 = 0; // word 3, / 16
    std::uint32_t value5 = 0; // word 5: parallel with value6, / 16
    std::uint32_t value6 = 0; // word 4, / 16
    std::uint32_t value7 = 0; // word 6, / 16
    std::uint32_t value8 = 0; // word 7: parallel with value7, / 16
    std::uint32_t value9 = 0; // word 8, / 16
    float value10 = 0;        // word 9, x 100000

    bool operator==(const THarvolt3Params &) const = default;
};

// The block on the wire: ten 16-bit words, little-endian.
using Harvolt3Block = std::array<std::uint8_t, 20>;

// Reads a block as the instrument sends it.
THarvolt3Params DecodeHarvolt3Block(const Harvolt3Block &block);

// The block for a record, or nothing when a value does not fit its word or
// lies outside the instrument's limits; such a record must not be sent.
std::optional<Harvolt3Block> EncodeHarvolt3Block(const THarvolt3Params &params);

} // namespace Device

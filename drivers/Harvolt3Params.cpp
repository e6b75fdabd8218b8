#include "drivers/Harvolt3Params.h"

#include <cmath>

namespace Device {

namespace {

std::uint16_t Word(const Harvolt3Block &block, int index)
{
    return std::uint16_t(block[std::size_t(2 * index)] | block[std::size_t(2 * index + 1)] << 8);
}

// R x P / (R - P) from two words scaled by 16; a pair that would divide by
// zero or go negative reads as R = 2, P = 1.
std::uint32_t Parallel(std::uint16_t wordR, std::uint16_t wordP)
{
    std::uint64_t r = std::uint64_t(wordR) * 16;
    std::uint64_t p = std::uint64_t(wordP) * 16;
    if (p >= r) {
        r = 2;
        p = 1;
    }
    return std::uint32_t(r * p / (r - p));
}

// A scaled float as its word, unnarrowed: -1 when it is not a number.
double ScaledWord(float value, double scale)
{
    const double scaled = double(value) * scale + 0.5;
    return std::isfinite(scaled) ? std::trunc(scaled) : -1.0;
}

// (value + 8) / 16 in single precision, truncated.
double SixteenthWord(float value)
{
    const float word = (value + 8.0f) / 16.0f;
    return std::isfinite(word) ? std::trunc(double(word)) : -1.0;
}

// The parallel combination of two values as its word; a zero pair gives 0.
double ParallelWord(std::uint32_t a, std::uint32_t b)
{
    const float sum = float(a) + float(b);
    if (sum == 0.0f) {
        return 0.0;
    }
    return SixteenthWord(float(a) * float(b) / sum);
}

bool Within(double word, double low, double high)
{
    return word >= low && word <= high;
}

} // namespace

THarvolt3Params DecodeHarvolt3Block(const Harvolt3Block &block)
{
    THarvolt3Params out;
    out.value1 = float(Word(block, 0)) / 100.0f;
    out.value2 = float(Word(block, 1)) / 1000.0f;
    out.value3 = float(Word(block, 2)) / 1000.0f;
    out.value4 = std::uint32_t(Word(block, 3)) * 16;
    out.value6 = std::uint32_t(Word(block, 4)) * 16;
    out.value5 = Parallel(Word(block, 4), Word(block, 5));
    out.value7 = std::uint32_t(Word(block, 6)) * 16;
    out.value8 = Parallel(Word(block, 6), Word(block, 7));
    out.value9 = std::uint32_t(Word(block, 8)) * 16;
    out.value10 = float(Word(block, 9)) * 0.00001f;
    return out;
}

std::optional<Harvolt3Block> EncodeHarvolt3Block(const THarvolt3Params &params)
{
    // Checked before narrowing to 16 bits, so that a value far out of range
    // cannot wrap into the limits.
    const double words[10] = {
        ScaledWord(params.value1, 100.0),    ScaledWord(params.value2, 1000.0),
        ScaledWord(params.value3, 1000.0),   SixteenthWord(float(params.value4)),
        SixteenthWord(float(params.value6)), ParallelWord(params.value5, params.value6),
        SixteenthWord(float(params.value7)), ParallelWord(params.value8, params.value7),
        SixteenthWord(float(params.value9)), ScaledWord(params.value10, 100000.0),
    };
    for (const double word : words) {
        if (word < 0 || word > 65535) {
            return std::nullopt;
        }
    }
    if (!Within(words[0], 21000, 23000) || !Within(words[1], 7000, 13000) || !Within(words[2], 8000, 15000) ||
        words[2] - words[1] < 800 || !Within(words[9], 5000, 8000)) {
        return std::nullopt;
    }
    for (int i = 3; i <= 8; ++i) {
        const double sixteenfold = words[i] * 16;
        if (sixteenfold != 0 && !Within(sixteenfold, 9800, 500000)) {
            return std::nullopt;
        }
    }
    Harvolt3Block block{};
    for (int i = 0; i < 10; ++i) {
        const auto word = std::uint16_t(words[i]);
        block[std::size_t(2 * i)] = std::uint8_t(word & 0xFF);
        block[std::size_t(2 * i + 1)] = std::uint8_t(word >> 8);
    }
    return block;
}

} // namespace Device

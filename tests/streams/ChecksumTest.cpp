/*
 * Checks the CRC helpers, the hash helper and the XOR scrambler against fixed expected values and
 * against two bit-by-bit reference registers. The references restate each CRC engine one bit at a
 * time, so the real engines must agree with them over many lengths, start values and buffer
 * alignments. Each test also pins down how null pointers, zero lengths and undersized buffers are
 * answered.
 */
#include "streams/Crc.h"
#include "streams/Hash.h"
#include "streams/XorScrambler.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <random>
#include <vector>

namespace {

const QByteArray Check = QByteArrayLiteral("123456789");

// The MSB-first engine exactly as its rule reads: whole big-endian words with
// 32 single-bit steps, then a 16-step and an 8-step tail, from the start value.
std::uint32_t ReferenceMsbFirst(const std::vector<std::uint8_t> &bytes, std::uint32_t crc)
{
    // Steps the register left one bit at a time and folds in the polynomial when the top bit was
    // set before the step, as the MSB-first division requires.
    const auto shift = [&crc](int steps) {
        for (int i = 0; i < steps; ++i) {
            crc = (crc << 1) ^ ((crc & 0x80000000u) ? 0x04C11DB7u : 0u);
        }
    };
    std::size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4) {
        // Each group of four bytes is packed big-endian, with the first byte in the top eight
        // bits, before its 32 steps.
        crc ^= std::uint32_t(bytes[i]) << 24 | std::uint32_t(bytes[i + 1]) << 16 | std::uint32_t(bytes[i + 2]) << 8 |
               bytes[i + 3];
        shift(32);
    }
    // The tail is 0 to 3 bytes. For 7 bytes one word is taken and the tail is 3: a 16-step with
    // bytes 4 and 5, then an 8-step with byte 6. A tail of 2 gets only the 16-step and a tail of 1
    // only the 8-step.
    const std::size_t tail = bytes.size() - i;
    if (tail >= 2) {
        // The two tail bytes go into the top 16 bits so that the 16 steps shift exactly them out.
        crc ^= (std::uint32_t(bytes[i]) << 8 | bytes[i + 1]) << 16;
        shift(16);
        i += 2;
    }
    if (tail == 1 || tail == 3) {
        crc ^= std::uint32_t(bytes[i]) << 24;
        shift(8);
    }
    return crc;
}

// A reflected CRC register stepped bit by bit.
std::uint32_t ReferenceReflected(const std::uint8_t *bytes, std::size_t length, std::uint32_t crc,
                                 std::uint32_t reversedPoly)
{
    for (std::size_t i = 0; i < length; ++i) {
        // In the reflected form the byte enters the low eight bits and bits leave at the bottom,
        // so the polynomial is passed bit-reversed.
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) ? (crc >> 1) ^ reversedPoly : crc >> 1;
        }
    }
    return crc;
}

} // namespace

TEST(Crc, LongInputsAtAnyAlignmentMatchTheBitwiseRegister)
{
    std::mt19937 random(3);
    std::vector<std::uint8_t> bytes(1100);
    for (auto &b : bytes) {
        b = static_cast<std::uint8_t>(random());
    }
    // Lengths around the eight-byte steps, from unaligned starts, with a
    // start value that sets the register's high bits.
    for (const std::size_t length : {1u, 7u, 8u, 9u, 15u, 16u, 17u, 1031u}) {
        // Offsets 0 to 3 put the start address on every remainder modulo four.
        for (std::size_t offset = 0; offset < 4; ++offset) {
            const std::uint8_t *p = bytes.data() + offset;
            EXPECT_EQ(Crc16Update(p, length, 0xC35A), ReferenceReflected(p, length, 0xC35A, 0xA001))
                << length << " at " << offset;
            EXPECT_EQ(Crc32Update(p, length, 0xFFFFFFFF), ReferenceReflected(p, length, 0xFFFFFFFF, 0xEDB88320))
                << length << " at " << offset;
        }
    }
}

TEST(Crc, PublishedCheckValuesWithCallerStartAndFinish)
{
    EXPECT_EQ(Crc8Update(Check.constData(), 9, 0), 0xA1);
    EXPECT_EQ(Crc16Update(Check.constData(), 9, 0), 0xBB3D);
    // Update applies neither a start inversion nor a final one: the caller starts at all ones and
    // xors the result with all ones itself.
    EXPECT_EQ(Crc32Update(Check.constData(), 9, 0xFFFFFFFF) ^ 0xFFFFFFFFu, 0xCBF43926u);
    // Split updates continue where the first part stopped.
    EXPECT_EQ(Crc16Update(Check.constData() + 4, 5, Crc16Update(Check.constData(), 4, 0)), 0xBB3D);
    // A caller's own table is used in place of the standard one.
    std::array<std::uint16_t, 256> zero{};
    // An all-zero table cannot produce the standard result, so getting 0 from start 0x1234 shows
    // that the passed table was used instead of the built-in one.
    EXPECT_EQ(Crc16Update(Check.constData(), 9, 0x1234, zero.data()), 0);
    EXPECT_EQ(Crc16Update(Check.constData(), 9, 0, Crc16ArcTable().data()), 0xBB3D);
    // Null or empty input gives 0 whatever the start.
    EXPECT_EQ(Crc8Update(nullptr, 9, 0x55), 0);
    EXPECT_EQ(Crc16Update(Check.constData(), 0, 0x55), 0);
    EXPECT_EQ(Crc32Update(nullptr, 0, 0x55), 0u);
}

TEST(Crc, MsbFirstEngineMatchesItsWordAndTailRule)
{
    const CCrc32 crc;
    // Compute takes the start value before the length, unlike the Update functions.
    EXPECT_EQ(crc.Compute(Check.constData(), 0xFFFFFFFF, 9), 0x0376E6E7u);

    // Two words and a one-byte tail by hand.
    const std::uint32_t words[] = {0x31323334, 0x35363738};
    // The words are the bytes 0x31 to 0x38 of the check string, packed big-endian, so two words
    // plus the tail "9" cover the same nine bytes as the call above.
    std::uint32_t byWords = crc.UpdateWords(words, 0xFFFFFFFF, 2);
    // Compute resumes from the register the word pass left, so the split must match the one-call
    // result.
    EXPECT_EQ(crc.Compute("9", byWords, 1), 0x0376E6E7u);

    std::mt19937 random(7);
    // Lengths 1 to 13 give 0 to 3 whole words with every tail length from 0 to 3.
    for (int length = 1; length <= 13; ++length) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
        for (auto &b : bytes) {
            b = static_cast<std::uint8_t>(random());
        }
        const std::uint32_t start = static_cast<std::uint32_t>(random());
        // Inputs shorter than a word continue from the given start value too.
        EXPECT_EQ(crc.Compute(bytes.data(), start, length), ReferenceMsbFirst(bytes, start)) << length;
    }

    EXPECT_EQ(crc.Compute(nullptr, 0xFFFFFFFF, 9), 0u);
    EXPECT_EQ(crc.Compute(Check.constData(), 0xFFFFFFFF, 0), 0u);
    EXPECT_EQ(crc.UpdateWords(words, 0xFFFFFFFF, 0), 0u);
    EXPECT_EQ(crc.UpdateWords(nullptr, 0xFFFFFFFF, 2), 0u);
}

TEST(Hash, Sha256DigestAndSizeChecks)
{
    std::uint8_t digest[64] = {};
    // 99 is a marker that shows whether the call writes the length.
    std::size_t length = 99;
    ASSERT_TRUE(ComputeHash(QStringLiteral("SHA256"), "abc", 3, digest, sizeof(digest), length));
    ASSERT_EQ(length, 32u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(digest), 32).toHex(),
              QByteArrayLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));

    std::uint8_t small[16] = {};
    // A 16-byte buffer is too small, so the call fails but still reports the 32 bytes needed.
    EXPECT_FALSE(ComputeHash(QStringLiteral("SHA256"), "abc", 3, small, sizeof(small), length));
    EXPECT_EQ(length, 32u);

    // Size query only.
    EXPECT_TRUE(ComputeHash(QStringLiteral("SHA256"), nullptr, 1, nullptr, 64, length));
    EXPECT_EQ(length, 32u);

    // An empty name, no data, no room and an unknown name each fail and reset the length to 0.
    for (const auto &[name, dataLength, capacity] :
         {std::tuple{QString(), 3, 64}, std::tuple{QStringLiteral("SHA256"), 0, 64},
          std::tuple{QStringLiteral("SHA256"), 3, 0}, std::tuple{QStringLiteral("NOSUCHHASH"), 3, 64}}) {
        length = 99;
        EXPECT_FALSE(ComputeHash(name, "abc", static_cast<std::size_t>(dataLength), digest,
                                 static_cast<std::size_t>(capacity), length))
            << name.toStdString();
        EXPECT_EQ(length, 0u);
    }
    // Data without a digest buffer has nowhere to go.
    EXPECT_FALSE(ComputeHash(QStringLiteral("SHA256"), "abc", 3, nullptr, 64, length));
}

TEST(XorScrambler, CyclesTheKeyAndRestoresOnSecondPass)
{
    const std::uint8_t key[] = {0x01, 0x02, 0x04};
    std::uint8_t data[7] = {};
    ScrambleXor(data, sizeof(data), key, 3);
    // Seven bytes over a three-byte key: byte i gets key[i % 3].
    const std::uint8_t expected[7] = {0x01, 0x02, 0x04, 0x01, 0x02, 0x04, 0x01};
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + 7), std::vector<std::uint8_t>(expected, expected + 7));
    // Applying XOR twice with the same key cancels out.
    ScrambleXor(data, sizeof(data), key, 3);
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + 7), std::vector<std::uint8_t>(7, 0));

    // Without a usable key the built-in 255 bytes cycle.
    std::vector<std::uint8_t> zeros(300, 0);
    ScrambleXor(zeros.data(), zeros.size(), key, 0);
    const auto &builtIn = DefaultScrambleKey();
    EXPECT_TRUE(std::equal(builtIn.begin(), builtIn.end(), zeros.begin()));
    // Bytes 255 to 299 repeat the first 45 key bytes, which shows the key wraps after 255 bytes.
    EXPECT_TRUE(std::equal(zeros.begin() + 255, zeros.end(), builtIn.begin()));
    // The call without key arguments also uses the built-in key, so it undoes the pass above.
    ScrambleXor(zeros.data(), zeros.size());
    EXPECT_EQ(zeros, std::vector<std::uint8_t>(300, 0));
}

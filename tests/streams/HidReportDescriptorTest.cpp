#include "streams/HidReportDescriptor.h"

#include <gtest/gtest.h>

#include <vector>

using namespace StreamIO;

namespace {

// A vendor-defined probe: 16 input bytes and a 22-byte feature report, no ids.
const std::vector<std::uint8_t> kUnnumbered = {
    0x06, 0x00, 0xFF, // usage page (vendor)
    0x09, 0x01,       // usage
    0xA1, 0x01,       // collection (application)
    0x75, 0x08,       //   report size 8
    0x95, 0x10,       //   report count 16
    0x81, 0x02,       //   input
    0x95, 0x16,       //   report count 22
    0xB1, 0x02,       //   feature
    0xC0,             // end collection
};

} // namespace

TEST(HidReportDescriptor, LengthsCountTheReportIdByte)
{
    const THidReportLengths l = ParseHidReportDescriptor(kUnnumbered.data(), kUnnumbered.size());
    EXPECT_EQ(l.input, 17);
    EXPECT_EQ(l.feature, 23);
    EXPECT_EQ(l.output, 0);
    EXPECT_FALSE(l.numbered);
}

TEST(HidReportDescriptor, NumberedReportsGiveTheLongestAndTheFirstFeatureId)
{
    const std::vector<std::uint8_t> d = {
        0x75, 0x08, 0x85, 0x03, 0x95, 0x04, 0xB1, 0x02, // id 3: 4-byte feature
        0xA4,                                           // push
        0x85, 0x05, 0x95, 0x3F, 0xB1, 0x02,             // id 5: 63-byte feature
        0x75, 0x01, 0x95, 0x04, 0x81, 0x02,             // id 5: 4 input bits
        0xB4,                                           // pop: id 3, size 8, count 4
        0x81, 0x02,                                     // id 3: 4 input bytes
    };
    const THidReportLengths l = ParseHidReportDescriptor(d.data(), d.size());
    EXPECT_TRUE(l.numbered);
    EXPECT_EQ(l.featureId, 3);
    EXPECT_EQ(l.feature, 64);
    EXPECT_EQ(l.input, 5);
}

TEST(HidReportDescriptor, TruncatedOrHostileDescriptorsStayBounded)
{
    // Cut at every length: never reads past the end, lengths only grow.
    int last = 0;
    for (std::size_t n = 0; n <= kUnnumbered.size(); ++n) {
        const THidReportLengths l = ParseHidReportDescriptor(kUnnumbered.data(), n);
        EXPECT_GE(l.feature, last);
        last = l.feature;
    }
    // Huge sizes and counts are capped instead of overflowing; a long item
    // whose length runs off the end just ends the walk.
    const std::vector<std::uint8_t> big = {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0x97, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0xB1, 0x02, 0xB1, 0x02, 0xFE, 0xFF, 0x00};
    const THidReportLengths l = ParseHidReportDescriptor(big.data(), big.size());
    EXPECT_GT(l.feature, 0);
    EXPECT_LE(l.feature, (1 << 20) / 8 + 1);
}

/*
 * Tests how CPackageHeader parses package files that PackageBuilder assembles. Read takes a
 * 16-byte header, one 18-byte record per component and a 161-byte trailer. ReadBlockDescriptors is
 * then called on the same stream and reads on from where Read stopped. Each test starts from a
 * default Package, changes one field or cuts the serialized bytes short, and reads the result
 * through a MemoryStream. The MemoryStream can be built without seeking, so the same limits can be
 * checked on a stream that cannot report its length.
 */
#include "device/PackageHeader.h"

#include "MemoryStream.h"
#include "tests/support/PackageBuilder.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <functional>
#include <optional>
#include <vector>

using namespace Device;
using namespace PackageBuilder;

namespace {

// Wraps the bytes in a MemoryStream and runs only Read, not the block table. Pass seekable = false
// to get a stream that cannot tell the reader how long it is.
bool ReadPackage(const QByteArray &bytes, CPackageHeader &header, bool seekable = true)
{
    MemoryStream stream(bytes, seekable);
    return header.Read(&stream);
}

constexpr int HeaderAndTrailer = 16 + 161;

} // namespace

TEST(PackageHeader, ReadsHeaderComponentsAndTrailer)
{
    Package p;
    // The first component uses blocks 0 and 1 and every later one uses block 2, so all ranges fit
    // the three-block table. The flag bytes pick the size text: 0x30 gives bytes, 0x40 megabytes,
    // 0x20 kilobytes, and no size bits give none.
    p.components = {
        Component{0x02 | 0x80, 5, 13, {2, 3, 4}, "A1b", 0, 0, 2},
        Component{0x30, 1, 2, {0, 0, 1}, "xyz", 0, 2, 1},     // bytes rule, even for size 0
        Component{0x40, 0, 8, {9, 9, 9}, "\0\0\0", 25, 2, 1}, // 2.5 MB
        Component{0x20, 0, 1, {1, 0, 0}, "\0\0\0", 25, 2, 1}, // 100 kB
        Component{0x00, 0, 1, {1, 0, 0}, "\0\0\0", 25, 2, 1}, // no size text
    };
    // The data lengths 4, 2 and 1 add up to the seven data bytes left after the descriptor table.
    p.blocks = {Block{4, 0x11, 0x52, 0x21, 0x07}, Block{2}, Block{1}};
    const QByteArray bytes = p.Bytes();

    MemoryStream stream(bytes);
    CPackageHeader h;
    ASSERT_TRUE(h.Read(&stream));
    EXPECT_TRUE(h.m_headerValid && h.m_componentsComplete && h.m_trailerValid);
    // Read leaves the stream just past the trailer and has not touched the descriptors yet.
    EXPECT_EQ(stream.position, std::uint32_t(HeaderAndTrailer + 5 * 18));

    EXPECT_EQ(h.m_contents.version.Value(), 0x100000007ULL);
    ASSERT_EQ(h.m_contents.Count(), 5);
    const SContentEntry &first = h.m_contents.entries[0];
    // The whole flag byte is stored, including bit 0x80 and not only the bits the reader acts on.
    EXPECT_EQ(first.presentFlags, 0x82);
    EXPECT_EQ(first.order, 5);
    EXPECT_EQ(first.kind, 13);
    EXPECT_EQ(first.version, CVersion::FromParts(2, 3, 4, 0));
    EXPECT_EQ(first.hardwareText, QStringLiteral("A1b"));
    EXPECT_EQ(first.firstBlock, 0);
    EXPECT_EQ(first.blockCount, 2);
    EXPECT_EQ(h.m_contents.entries[1].hardwareText, QString()); // flag bit 1 clear
    EXPECT_EQ(h.m_contents.entries[1].sizeText, QStringLiteral("0 B"));
    EXPECT_EQ(h.m_contents.entries[2].sizeText, QStringLiteral("2.5 MB"));
    EXPECT_EQ(h.m_contents.entries[3].sizeText, QStringLiteral("100 kB"));
    EXPECT_EQ(h.m_contents.entries[4].sizeText, QString());

    EXPECT_EQ(h.m_componentCount, 5u);
    EXPECT_EQ(h.m_blockCount, 3u);
    EXPECT_EQ(h.m_osVersion, CVersion::FromParts(4, 5, 6, 0));
    EXPECT_EQ(h.m_deviceType, 0x0D000042u);
    EXPECT_EQ(h.m_packageClass, 2);
    EXPECT_EQ(h.m_valueA, 0xA1A2A3A4u);
    EXPECT_EQ(h.m_valueB, 0xB1B2B3B4u);
    EXPECT_EQ(h.m_hwRevisionLow, 0x2101);
    EXPECT_EQ(h.m_hwRevisionHigh, 0x0205);
    EXPECT_EQ(h.m_keyBlock[0], 0x5A);
    EXPECT_EQ(h.m_keyBlock[127], 127 ^ 0x5A);

    std::vector<SBlockDescriptor> blocks;
    // Reads on from the position Read left, so the two calls must run in this order on one stream.
    ASSERT_TRUE(h.ReadBlockDescriptors(&stream, blocks));
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0].dataLength, 4u);
    EXPECT_EQ(blocks[0].enterMode, 0x11);
    EXPECT_EQ(blocks[0].leaveMode, 0x52);
    EXPECT_EQ(blocks[0].payloadKind, 0x21);
    EXPECT_EQ(blocks[0].targetModule, 0x07);
    // After the table the stream is at the block data: 4 + 2 + 1 = 7 bytes.
    EXPECT_EQ(stream.data.mid(int(stream.position)), QByteArray("ddddddd"));
}

TEST(PackageHeader, ComponentCountMustBeOneTo2000)
{
    // The counts sit just below, on and just above each end of the accepted range.
    for (std::uint32_t count : {0u, 1u, 2000u, 2001u}) {
        Package p;
        p.components.assign(count, Component{});
        CPackageHeader h;
        EXPECT_EQ(ReadPackage(p.Bytes(), h), count == 1 || count == 2000) << count;
        // A count above 2000 is refused before any record is kept. Counts inside the range keep
        // every record, and a count of 0 keeps none.
        EXPECT_EQ(h.m_contents.Count(), count == 2001 ? 0 : int(count)) << count;
    }
}

TEST(PackageHeader, RefusesBrokenHeadersRecordsAndTrailers)
{
    struct Case
    {
        const char *what;
        std::function<void(Package &)> change;
        bool accepted;
    };
    // Each case changes one field of an otherwise valid package. Classes 0, 1 and 4 pass, 3 and 5
    // do not, and kind 13 passes while 14 does not.
    const Case cases[] = {
        {"magic", [](Package &p) { p.magic = 0x40765A41; }, false},
        {"format", [](Package &p) { p.format = 2; }, false},
        {"revision", [](Package &p) { p.revision = 0; }, false},
        {"kind 13", [](Package &p) { p.components[0].kind = 13; }, true},
        {"kind 14", [](Package &p) { p.components[0].kind = 14; }, false},
        {"component without blocks", [](Package &p) { p.components[0].blockCount = 0; }, false},
        {"no blocks", [](Package &p) { p.blockCount = 0; }, false},
        {"class 0", [](Package &p) { p.packageClass = 0; }, true},
        {"class 1", [](Package &p) { p.packageClass = 1; }, true},
        {"class 3", [](Package &p) { p.packageClass = 3; }, false},
        {"class 4", [](Package &p) { p.packageClass = 4; }, true},
        {"class 5", [](Package &p) { p.packageClass = 5; }, false},
        {"component range past the block table", [](Package &p) { p.components[0].firstBlock = 1; }, false},
    };
    for (const Case &c : cases) {
        Package p;
        c.change(p);
        CPackageHeader h;
        EXPECT_EQ(ReadPackage(p.Bytes(), h), c.accepted) << c.what;
    }
}

TEST(PackageHeader, FileEndingInsideAComponentRecordIsRefused)
{
    Package p;
    p.components.assign(6, Component{});
    // Four whole records plus nine bytes of the fifth. The four finished records stay in the
    // contents even though Read fails.
    const QByteArray bytes = p.Bytes().left(16 + 4 * 18 + 9); // inside the fifth record
    CPackageHeader h;
    EXPECT_FALSE(ReadPackage(bytes, h));
    EXPECT_FALSE(h.m_componentsComplete);
    EXPECT_EQ(h.m_contents.Count(), 4);

    // Fifteen bytes cannot hold the 16-byte header.
    EXPECT_FALSE(ReadPackage(p.Bytes().left(15), h));
    // 16 + 108 + 160 bytes leaves the 161-byte trailer one byte short.
    EXPECT_FALSE(ReadPackage(p.Bytes().left(16 + 6 * 18 + 160), h)); // short trailer
    EXPECT_FALSE(h.m_trailerValid);
}

TEST(PackageHeader, InflatedBlockCountsAreRefusedBeforeAllocation)
{
    // More descriptors than the file holds: refused when the stream can tell
    // its length, and beyond what any component can name in every case.
    for (std::uint32_t count : {2u, 1000u, 0xFFFFFFFFu}) {
        Package p;
        p.blockCount = count;
        CPackageHeader h;
        EXPECT_FALSE(ReadPackage(p.Bytes(), h)) << count;
    }
    Package p;
    p.blockCount = 0x7FFFFFFF;
    CPackageHeader h;
    // Without a length to compare against, this count is still refused by a limit that does not
    // depend on the file.
    EXPECT_FALSE(ReadPackage(p.Bytes(), h, false));

    // A stream that cannot seek: the count is taken, the table read until the
    // stream runs dry, and nothing sized by the count survives.
    p.blockCount = 1000;
    MemoryStream pipe(p.Bytes(), false);
    // On the pipe a count of 1000 gets past Read, and only reading the table finds the missing
    // descriptors.
    ASSERT_TRUE(h.Read(&pipe));
    std::vector<SBlockDescriptor> blocks;
    EXPECT_FALSE(h.ReadBlockDescriptors(&pipe, blocks));
    // The failed read leaves the output vector empty, so nothing sized by the bogus count is kept.
    EXPECT_TRUE(blocks.empty());
}

TEST(PackageHeader, BlockDataLongerThanTheFileIsRefused)
{
    Package p;
    p.blocks = {Block{3}, Block{5}};
    p.components[0].blockCount = 2;
    QByteArray bytes = p.Bytes();
    // The blocks declare 3 + 5 = 8 data bytes, but one byte fewer follows the table.
    bytes.chop(1);

    MemoryStream stream(bytes);
    CPackageHeader h;
    ASSERT_TRUE(h.Read(&stream));
    std::vector<SBlockDescriptor> blocks;
    EXPECT_FALSE(h.ReadBlockDescriptors(&stream, blocks));

    p.blocks = {Block{0xFFFFFFF0}};
    p.components[0].blockCount = 1;
    // Keeps the header, the trailer, one record and 16 more bytes, far fewer than the 0xFFFFFFF0
    // data bytes the block declares.
    bytes = p.Bytes().left(HeaderAndTrailer + 18 + 16);
    MemoryStream huge(bytes);
    ASSERT_TRUE(h.Read(&huge));
    EXPECT_FALSE(h.ReadBlockDescriptors(&huge, blocks));
}

TEST(PackageHeader, NoStreamIsRefused)
{
    CPackageHeader h;
    EXPECT_FALSE(h.Read(nullptr));
    std::vector<SBlockDescriptor> blocks;
    // Both readers refuse a null stream instead of using it.
    EXPECT_FALSE(h.ReadBlockDescriptors(nullptr, blocks));
}

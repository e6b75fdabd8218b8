/*
 * Exercises CZVArchive, a buffered reader and writer of numbers and tagged strings. It works over
 * a stream registered under a handle, over a stream it is given and owns, or over a path. Most
 * cases wrap a SpyStream in an archive with a small buffer; the spy keeps its bytes in `data` and
 * counts the reads, writes, seeks and closes made on it. The cases then compare those bytes or
 * counts. Failures come out as thrown codes that CodeOf returns, and each case checks the code and
 * the state left behind.
 */
#include "streams/ZVArchive.h"

#include "platform/FileException.h"
#include "streams/RamStream.h"
#include "tests/streams/StreamFixture.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <functional>

using namespace StreamIO;

namespace {

// Each value is cut to one byte, so byte tables can be written as int lists.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        out.append(static_cast<char>(v));
    }
    return out;
}

// Bytes that differ from their neighbours: 0, 1, 2, ...
QByteArray Counting(int count)
{
    // For up to 256 bytes each byte equals its offset, so a byte read back shows the position it
    // came from.
    QByteArray out(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        out[i] = static_cast<char>(i);
    }
    return out;
}

// What a storing archive on a registered spy leaves in it.
QByteArray Stored(const std::function<void(CZVArchive &)> &fill, std::uint16_t mode = CZVArchive::Store)
{
    SpyStream spy;
    CZVArchive ar(spy.GetHandle(), mode, 64);
    fill(ar);
    // Close writes what is still in the 64-byte buffer, so `data` is complete only after it.
    ar.Close();
    return spy.data;
}

} // namespace

class ZVArchiveTest : public StreamLayerTest
{};

TEST_F(ZVArchiveTest, StoresValuesInTheArchiveByteOrderAndLoadsThemBack)
{
    // Store writes little-endian and BigEndian reverses each value, so 0x1234 becomes 34 12 or 12
    // 34. Loading needs the same byte-order flag ORed with Load.
    struct Case
    {
        std::uint16_t mode;
        QByteArray bytes;
    } cases[] = {
        {CZVArchive::Store,
         Bytes({0x34, 0x12, 0x44, 0x33, 0x22, 0x11, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01})},
        {CZVArchive::BigEndian,
         Bytes({0x12, 0x34, 0x11, 0x22, 0x33, 0x44, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08})},
    };
    for (const Case &c : cases) {
        const QByteArray bytes = Stored(
            [](CZVArchive &ar) {
                ar.WriteWord(0x1234);
                ar.WriteDword(0x11223344);
                ar.WriteQword(0x0102030405060708);
            },
            c.mode);
        EXPECT_EQ(bytes.toHex(' '), c.bytes.toHex(' '));

        SpyStream spy(bytes);
        CZVArchive ar(spy.GetHandle(), c.mode | CZVArchive::Load, 16);
        EXPECT_EQ(ar.Read<std::uint16_t>(), 0x1234);
        EXPECT_EQ(ar.Read<std::uint32_t>(), 0x11223344u);
        EXPECT_EQ(ar.Read<std::uint64_t>(), 0x0102030405060708u);
    }
}

TEST_F(ZVArchiveTest, FloatingPointValuesTravelAsTheirBits)
{
    const QByteArray bytes = Stored([](CZVArchive &ar) {
        ar.Write(1.5f);
        ar.Write(-2.25);
    });
    // The float and the double go out as their IEEE bit patterns, little-endian, with no
    // conversion.
    EXPECT_EQ(bytes, Bytes({0x00, 0x00, 0xC0, 0x3F, 0, 0, 0, 0, 0, 0, 0x02, 0xC0}));
    SpyStream spy(bytes);
    CZVArchive ar(spy.GetHandle(), CZVArchive::Load);
    EXPECT_EQ(ar.Read<float>(), 1.5f);
    EXPECT_EQ(ar.Read<double>(), -2.25);
}

TEST_F(ZVArchiveTest, WritesStringsWithTheWideTag)
{
    // A written string is tag 0xFE, then a 16-bit unit count in the archive's byte order, then
    // that many UTF-16 units. Null and empty strings both give only the tag and a zero count.
    const QByteArray abc = Bytes({0xFE, 0x03, 0x00, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00});
    EXPECT_EQ(Stored([](CZVArchive &ar) { ar.WriteString(u"abc"); }), abc);
    EXPECT_EQ(Stored([](CZVArchive &ar) { ar.WriteString(QString()); }), Bytes({0xFE, 0, 0}));
    EXPECT_EQ(Stored([](CZVArchive &ar) { ar.WriteString(u""); }), Bytes({0xFE, 0, 0}));
    // The format stores C strings: the text ends at its first zero unit.
    EXPECT_EQ(Stored([](CZVArchive &ar) { ar.WriteString(QStringView(u"ab\0c", 4)); }),
              Bytes({0xFE, 0x02, 0x00, 0x61, 0x00, 0x62, 0x00}));
    // Big-endian units in big-endian mode.
    EXPECT_EQ(Stored([](CZVArchive &ar) { ar.WriteString(u"\u20ACa"); }, CZVArchive::BigEndian),
              Bytes({0xFE, 0x00, 0x02, 0x20, 0xAC, 0x00, 0x61}));

    SpyStream spy(abc);
    CZVArchive ar(spy.GetHandle(), CZVArchive::Load);
    EXPECT_EQ(ar.ReadString(), QStringLiteral("abc"));
}

TEST_F(ZVArchiveTest, ReadsTaggedStrings)
{
    // Tag 0xFF means `count` single-byte characters, cut at the first zero; any other tag means
    // `count` UTF-16 units kept as stored, zeros included. A zero count gives a null string.
    struct Case
    {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {Bytes({0xFF, 0x03, 0x00, 0x61, 0x62, 0x63}), QStringLiteral("abc")},
        {Bytes({0xFF, 0x03, 0x00, 0x61, 0x00, 0x63}), QStringLiteral("a")},           // 8-bit text ends at a zero byte
        {Bytes({0xFF, 0x02, 0x00, 0x80, 0xE4}), QString::fromUtf16(u"\u20AC\u00E4")}, // Windows-1252
        {Bytes({0xFF, 0x00, 0x00}), QString()},
        {Bytes({0x00, 0x02, 0x00, 0x61, 0x00, 0x00, 0x00}),
         QString::fromUtf16(u"a\0", 2)}, // any other tag: UTF-16 as stored
    };
    for (const Case &c : cases) {
        // The 0x5A byte after each case shows that the reader consumed the full stored length,
        // even past a zero that ended the text.
        SpyStream spy(c.bytes + Bytes({0x5A}));
        CZVArchive ar(spy.GetHandle(), CZVArchive::Load, 16);
        EXPECT_EQ(ar.ReadString(), c.text) << c.bytes.toHex(' ').constData();
        EXPECT_EQ(ar.Read<std::uint8_t>(), 0x5A) << "the whole stored length is consumed";
    }
}

TEST_F(ZVArchiveTest, StringLongerThan65535UnitsThrows122AndWritesNothing)
{
    const QString longest(0xFFFF, QLatin1Char('x'));
    const QString tooLong(0x10000, QLatin1Char('x'));
    SpyStream spy;
    {
        CZVArchive ar(spy.GetHandle(), CZVArchive::Store, 64);
        ar.WriteString(u"q");
        // The throw comes before anything is buffered, so the longest string follows "q" directly.
        EXPECT_EQ(CodeOf([&] { ar.WriteString(tooLong); }), 122u);
        ar.WriteString(longest);
        ar.Close();
    }
    // "q" takes 5 bytes (tag, count and one unit); the longest string takes 3 + 2 * 65535, and its
    // count FF FF shows that 65535 still fits.
    ASSERT_EQ(spy.data.size(), 5 + 3 + 2 * 0xFFFF);
    EXPECT_EQ(spy.data.left(8), Bytes({0xFE, 0x01, 0x00, 0x71, 0x00, 0xFE, 0xFF, 0xFF}));

    // Close also closed the spy; reopening it lets the same bytes be loaded.
    ASSERT_TRUE(spy.Open({}, 0));
    CZVArchive ar(spy.GetHandle(), CZVArchive::Load, 16);
    EXPECT_EQ(ar.ReadString(), QStringLiteral("q"));
    EXPECT_EQ(ar.ReadString(), longest);
}

TEST_F(ZVArchiveTest, LoadsABlockLargerThanItsBufferWithOneStreamReadPerRefill)
{
    const QByteArray content = Counting(100);
    SpyStream spy(content);
    CZVArchive ar(spy.GetHandle(), CZVArchive::Load, 16);
    QByteArray block(100, '\0');
    // Of the 100 bytes, 16 come from the fill at construction; the rest come from refills of 16,
    // 16, 16, 16, 16 and 4, each a single stream read.
    ar.ReadBytes(block.data(), 100);
    EXPECT_EQ(block, content);
    EXPECT_EQ(spy.reads, 7); // 16 bytes at construction, six refills for the other 84
    EXPECT_EQ(ar.GetPosition(), 100u);
    // Reading past the 100 bytes throws 38.
    EXPECT_EQ(CodeOf([&] { ar.Read<std::uint8_t>(); }), 38u);
}

TEST_F(ZVArchiveTest, StoresWithOneStreamWritePerFlush)
{
    SpyStream spy;
    CZVArchive ar(spy.GetHandle(), CZVArchive::Store, 16);
    for (std::uint32_t i = 0; i < 10; ++i) {
        ar.WriteDword(i);
    }
    EXPECT_EQ(spy.writes, 2); // the buffer filled twice
    const QByteArray block(40, 'b');
    ar.WriteBytes(block.constData(), 40); // 8 pending: flush, then two whole buffers and 8
    EXPECT_EQ(spy.writes, 5);
    EXPECT_EQ(ar.GetPosition(), 80u);
    ar.Close();
    // Close writes the last 8 buffered bytes in one more call.
    EXPECT_EQ(spy.writes, 6);
    ASSERT_EQ(spy.data.size(), 80);
    // Dword 9 is the tenth value, at offset 36, little-endian.
    EXPECT_EQ(spy.data.mid(36, 4), Bytes({9, 0, 0, 0}));
    EXPECT_EQ(spy.data.mid(40), block);
}

TEST_F(ZVArchiveTest, AFailedReadLeavesTheMissingDataUnconsumed)
{
    SpyStream spy(Bytes({1, 2, 3}));
    CZVArchive ar(spy.GetHandle(), CZVArchive::Load, 16);
    // Only 3 bytes exist, so the 4-byte read throws 38 and consumes none of them; the next read
    // still starts at byte 1.
    EXPECT_EQ(CodeOf([&] { ar.Read<std::uint32_t>(); }), 38u);
    EXPECT_EQ(ar.Read<std::uint16_t>(), 0x0201);
    std::uint8_t tooMuch[17];
    // 17 bytes exceed both the 16-byte buffer and what is left, and fail the same way.
    EXPECT_EQ(CodeOf([&] { ar.ReadBytes(tooMuch, 17); }), 38u);
}

TEST_F(ZVArchiveTest, SeekToTheCurrentPositionMakesNoStreamCall)
{
    const QByteArray content = Counting(40);
    SpyStream spy(content);
    CZVArchive ar(spy.GetHandle(), CZVArchive::Load, 16);
    ar.Read<std::uint16_t>();
    const int seeks = spy.seeks, reads = spy.reads;
    // Position 2 is already current, so the archive makes neither a seek nor a read on the spy.
    ar.Seek(2);
    EXPECT_EQ(spy.seeks, seeks);
    EXPECT_EQ(spy.reads, reads);

    // Seeking beyond the buffered 16 bytes and back reads the right byte each way, and afterwards
    // the position is one past the byte read.
    ar.Seek(30);
    EXPECT_EQ(ar.Read<std::uint8_t>(), 30);
    ar.Seek(5);
    EXPECT_EQ(ar.Read<std::uint8_t>(), 5);
    EXPECT_EQ(ar.GetPosition(), 6u);
}

TEST_F(ZVArchiveTest, AFailedSeekLeavesTheArchiveWhereItWas)
{
    const QByteArray content = Counting(40);
    SpyStream spy(content);
    CZVArchive ar(spy.GetHandle(), CZVArchive::Load, 16);
    ar.Read<std::uint32_t>();
    EXPECT_EQ(CodeOf([&] { ar.Seek(100); }), 132u); // the spy lands at its end
    // The archive keeps position 4 and its data, so the next 36 bytes still read from offset 4.
    EXPECT_EQ(ar.GetPosition(), 4u);
    QByteArray rest(36, '\0');
    ar.ReadBytes(rest.data(), 36);
    EXPECT_EQ(rest, content.mid(4));
}

TEST_F(ZVArchiveTest, StoringOnAHandleEmptiesTheStream)
{
    CRamStream ram(QStringLiteral("RAM:archive"), OpenRead | OpenWrite | CreateAlways);
    const QByteArray old(100, 'o');
    ram.Write(old.constData(), 100);
    {
        CZVArchive ar(ram.GetHandle(), CZVArchive::Store);
        // Storing on a handle truncates the stream at construction, which discards the 100 old
        // bytes.
        EXPECT_EQ(ram.GetLength(), 0u);
        ar.WriteWord(7);
    } // the destructor closes the archive, and with it the stream
    EXPECT_FALSE(ram.IsOpen());
    EXPECT_NE(FindStream(ram.GetHandle()), nullptr) << "a handle's stream stays registered";
}

TEST_F(ZVArchiveTest, RefusesWhatItsModeOrStateForbids)
{
    SpyStream spy(Bytes({1, 2, 3, 4}));
    {
        CZVArchive loading(spy.GetHandle(), CZVArchive::Load);
        // On a loading archive, Flush and writes throw 29.
        EXPECT_EQ(CodeOf([&] { loading.Flush(); }), 29u);
        EXPECT_EQ(CodeOf([&] { loading.WriteByte(1); }), 29u);
        EXPECT_EQ(spy.data, Bytes({1, 2, 3, 4})) << "a write must not touch a loading archive's data";
        EXPECT_EQ(loading.Read<std::uint8_t>(), 1);
        loading.Close();
        // Close closes the spy once; any later call, even another Close, throws 38.
        EXPECT_EQ(spy.closes, 1);
        EXPECT_EQ(CodeOf([&] { loading.Read<std::uint8_t>(); }), 38u);
        EXPECT_EQ(CodeOf([&] { loading.Close(); }), 38u);
    }
    ASSERT_TRUE(spy.Open({}, 0));
    CZVArchive storing(spy.GetHandle(), CZVArchive::Store);
    // A storing archive refuses reads with 30.
    EXPECT_EQ(CodeOf([&] { storing.Read<std::uint8_t>(); }), 30u);
    storing.Close();
    EXPECT_EQ(CodeOf([&] { storing.WriteByte(1); }), 38u);

    // A handle with no registered stream, or a null stream pointer, throws 6 at construction.
    EXPECT_EQ(CodeOf([] { CZVArchive ar(0x12345, CZVArchive::Load); }), 6u);
    EXPECT_EQ(CodeOf([] { CZVArchive ar(std::unique_ptr<CIoStream>(), CZVArchive::Load); }), 6u);
}

TEST_F(ZVArchiveTest, AShortWriteThrows29AndDropsTheBufferedBytes)
{
    SpyStream spy;
    spy.writeLimit = 3;
    CZVArchive ar(spy.GetHandle(), CZVArchive::Store, 16);
    ar.WriteDword(0x01020304);
    // The spy takes only 3 of the 4 bytes, so Flush throws 29 and the position counts the 3
    // written. The unwritten byte is dropped, so Close makes no second write.
    EXPECT_EQ(CodeOf([&] { ar.Flush(); }), 29u);
    EXPECT_EQ(ar.GetPosition(), 3u);
    ar.Close(); // nothing left to write
    EXPECT_EQ(spy.writes, 1);
}

TEST_F(ZVArchiveTest, AnArchiveGivenAStreamOwnsIt)
{
    bool deleted = false;
    struct Owned : SpyStream
    {
        bool *flag;
        explicit Owned(bool *f) : flag(f) {}
        ~Owned() override { *flag = true; }
    };
    {
        CZVArchive ar(std::make_unique<Owned>(&deleted), CZVArchive::Store);
        ar.WriteByte(1);
        ar.Abort();
        // Abort deletes the owned stream at once, before the archive leaves its scope.
        EXPECT_TRUE(deleted);
    }
    deleted = false;
    auto closed = std::make_unique<Owned>(&deleted);
    closed->open = false;
    // A stream given closed makes the constructor throw 6, and the stream is still deleted.
    EXPECT_EQ(CodeOf([&] { CZVArchive ar(std::move(closed), CZVArchive::Load); }), 6u);
    EXPECT_TRUE(deleted);
}

TEST_F(ZVArchiveTest, PathArchivesRoundTripAndHoldTheFileAgainstWriters)
{
    const QString path = KvTest::NewTempFolder() + QStringLiteral("/project.zvm");
    // Loading a path that does not exist throws 2.
    EXPECT_EQ(CodeOf([&] { CZVArchive ar(path, CZVArchive::Load); }), 2u);
    {
        CZVArchive ar(path, CZVArchive::Store);
        ar.WriteString(u"Zevrak");
        ar.WriteDword(5);
        // While a storing archive holds the file, another storing archive throws 32.
        EXPECT_EQ(CodeOf([&] { CZVArchive second(path, CZVArchive::Store); }), 32u);
        EXPECT_EQ(CodeOf([&] { CZVArchive reader(path, CZVArchive::Load); }), 32u)
            << "a reader that does not share writing must wait for the writer";
    }
    CZVArchive ar(path, CZVArchive::Load);
    EXPECT_EQ(ar.ReadString(), QStringLiteral("Zevrak"));
    EXPECT_EQ(ar.Read<std::uint32_t>(), 5u);
    // After the writer closed, two loading archives can read the same file at the same time.
    CZVArchive second(path, CZVArchive::Load);
    EXPECT_EQ(second.ReadString(), QStringLiteral("Zevrak"));
}

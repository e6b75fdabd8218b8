/*
 * Exercises CRamStream and the CRamDisk that holds its files. A file lives while any stream holds
 * it, and later opens are judged against the creator's open and share flags. Seek, read, write and
 * truncate follow the file length. The FIFO mode passes bytes between threads through a ring that
 * wraps. Failures are compared as numeric codes, taken from CodeOf around a call or from
 * GetLastError afterwards. A code of 0 in the tables means the call went through.
 */
#include "streams/RamStream.h"

#include "platform/FileException.h"
#include "streams/RamDisk.h"
#include "tests/streams/StreamFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

using namespace StreamIO;

namespace {

// Opens for reading and writing, creates or empties the file, and grants no sharing, so any second
// opener of the same name is refused.
constexpr std::uint32_t Private = OpenRead | OpenWrite | CreateAlways; // 0x0033
// Names given without a prefix are reported back with "RAM:" added, so this is the form GetName
// returns.
const QString Temp = QStringLiteral("RAM:temp.usd");

} // namespace

class RamStreamTest : public StreamLayerTest
{};

TEST_F(RamStreamTest, AFileIsHeldByItsStreamsAndVanishesWithTheLast)
{
    auto first = std::make_unique<CRamStream>(Temp, Private);
    first->Write("abc", 3);
    // The lambda's stream opens and closes at once, but the open is refused because the first
    // stream shares nothing.
    EXPECT_EQ(CodeOf([] { CRamStream second(Temp, Private); }), 32u) << "created without share bits";
    EXPECT_EQ(GetRamDisk()->FileCount(), 1u);
    // Dropping the only stream removes the file. A later OpenRead, which does not create, then
    // fails with 2.
    first.reset();
    EXPECT_EQ(GetRamDisk()->FileCount(), 0u);
    EXPECT_EQ(CodeOf([] { CRamStream again(Temp, OpenRead); }), 2u);
}

TEST_F(RamStreamTest, NamesAreCaseSensitiveAfterAPrefixOfAnyCase)
{
    CRamStream shared(QStringLiteral("temp.usd"), Private | ShareRead);
    EXPECT_EQ(shared.GetName(), Temp);
    shared.Write("abc", 3);
    // The prefix matches in any case, so this reaches the same file and sees its 3 bytes.
    // ShareRead on the creator permits the read-only open.
    CRamStream same(QStringLiteral("ram:temp.usd"), OpenRead);
    EXPECT_EQ(same.GetLength(), 3u);
    // The part after the prefix compares case-sensitively, so "Temp.usd" is a separate, new file
    // of length 0.
    CRamStream other(QStringLiteral("RAM:Temp.usd"), Private);
    EXPECT_EQ(other.GetLength(), 0u);
    // A second colon in a stream name and a colon inside a disk prefix are both refused with 123.
    // A bare prefix gets its colon appended.
    EXPECT_EQ(CodeOf([] { CRamStream bad(QStringLiteral("RAM:a:b"), Private); }), 123u);
    EXPECT_EQ(CodeOf([] { CRamDisk disk(QStringLiteral("R:AM")); }), 123u);
    EXPECT_EQ(CRamDisk(QStringLiteral("MEM")).Prefix(), QStringLiteral("MEM:"));
}

TEST_F(RamStreamTest, LaterOpenersAreCheckedAgainstTheCreatorsFlags)
{
    struct Case
    {
        std::uint32_t creator, opener, code;
    } cases[] = {
        {Private, Private, 32},
        {Private | ShareRead, OpenRead, 0},
        {Private | ShareRead, OpenRead | OpenWrite, 32},
        {Private | ShareRead | ShareWrite, OpenRead | OpenWrite, 0},
        {Private | ShareRead | ShareWrite, OpenWrite | CreateNew, 80},
        {Private | ShareRead, OpenWrite | CreateAlways, 32}, // truncating needs share-write
        {OpenWrite | OpenAlways | Fifo | ShareWrite, OpenWrite | CreateAlways, 110},
        {OpenWrite | OpenAlways | Fifo | ShareRead, OpenRead, 0}, // a shared FIFO follows the share bits
        {OpenWrite | OpenAlways | Fifo | ShareRead, OpenWrite, 32},
        {OpenWrite | OpenAlways | Fifo, OpenRead | Fifo, 0}, // an unshared FIFO: one reader, one writer
        {OpenWrite | OpenAlways | Fifo, OpenWrite | Fifo, 32},
    };
    // The creator lives only for one iteration, so every row starts with no file on the disk.
    for (const Case &c : cases) {
        CRamStream creator(Temp, c.creator);
        EXPECT_EQ(CodeOf([&] { CRamStream opener(Temp, c.opener); }), c.code)
            << std::hex << c.creator << " then " << c.opener;
    }
}

TEST_F(RamStreamTest, TruncatingOpenEmptiesASharedFile)
{
    CRamStream first(Temp, Private | ShareRead | ShareWrite);
    first.Write("abcdef", 6);
    // Both streams share one file, so the second stream's CreateAlways empties the bytes written
    // through the first.
    CRamStream second(Temp, Private);
    EXPECT_EQ(first.GetLength(), 0u);
}

TEST_F(RamStreamTest, SeekTruncateAndReadFollowTheFileLength)
{
    enum Op { Read20, WriteAt, Seek, Truncate, HugeWrite };
    struct Case
    {
        const char *what;
        std::uint32_t length; // bytes written first, position left at 0
        Op op;
        // a is a position, offset or count; b is a write size or seek origin. result is the call's
        // return value and errorAfter the GetLastError afterwards.
        std::int64_t a, b;
        std::uint32_t code, result, lengthAfter, errorAfter;
    } cases[] = {
        {"read more than there is", 10, Read20, 0, 0, 0, 10, 10, 0},
        {"read at the end", 10, Read20, 10, 0, 0, 0, 10, 38},
        {"read beyond the end", 10, Read20, 50, 0, 0, 0, 10, 38},
        {"write 3 at 10 of an empty file", 0, WriteAt, 10, 3, 0, 3, 13, 0},
        {"seek end -5 of 3 bytes", 3, Seek, -5, SeekEnd, 131, 0, 3, 131},
        {"seek begin 4 of 3 bytes", 3, Seek, 4, SeekBegin, 132, 0, 3, 132},
        {"seek begin 3 of 3 bytes", 3, Seek, 3, SeekBegin, 0, 3, 3, 0},
        {"seek begin -1", 3, Seek, -1, SeekBegin, 131, 0, 3, 131},
        {"seek current -1 at 0", 3, Seek, -1, SeekCurrent, 131, 0, 3, 131},
        {"seek end -3", 3, Seek, -3, SeekEnd, 0, 0, 3, 0},
        {"seek origin 0", 3, Seek, 0, 0, 132, 0, 3, 132},
        {"seek origin 4", 3, Seek, 0, 4, 132, 0, 3, 132},
        {"truncate at 2", 10, Truncate, 2, 0, 0, 0, 2, 0},
        {"truncate beyond the end", 3, Truncate, 8, 0, 0, 0, 8, 0},
        {"truncate at 0", 10, Truncate, 0, 0, 0, 0, 0, 0},
        {"write past 4 GiB", 3, HugeWrite, 0xFFFFFFF0, 100, 14, 0, 3, 14},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        CRamStream ram(Temp, Private);
        // Fills the file to the row's length and rewinds, so each operation starts from position
        // 0.
        const std::vector<char> fill(c.length, 'f');
        ram.Write(fill.data(), c.length);
        ram.SeekTo(0);
        std::uint32_t result = 0;
        const std::uint32_t code = CodeOf([&] {
            char buffer[20];
            // Sized by b, so only the write rows get real bytes (100 for HugeWrite). Seek rows get
            // a few bytes from the origin value, unused.
            const std::vector<char> bytes(static_cast<std::size_t>(c.b), 'w');
            switch (c.op) {
            case Read20:
                ram.SeekTo(static_cast<std::uint32_t>(c.a));
                result = ram.Read(buffer, 20);
                break;
            case WriteAt:
            case HugeWrite:
                ram.SeekTo(static_cast<std::uint32_t>(c.a));
                result = ram.Write(bytes.data(), static_cast<std::uint32_t>(c.b));
                break;
            // The expected values show that a target below 0 gives 131 and one past the end gives
            // 132. Seeking exactly to the end returns 3 for a 3-byte file. Origins 0 and 4 are
            // refused with 132. For example, SeekEnd -5 on 3 bytes targets -2 and so yields 131.
            case Seek: result = ram.Seek(static_cast<std::int32_t>(c.a), static_cast<std::uint32_t>(c.b)); break;
            case Truncate:
                ram.SeekTo(static_cast<std::uint32_t>(c.a));
                ram.Truncate();
                break;
            }
        });
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(ram.GetLastError(), c.errorAfter);
        EXPECT_EQ(ram.GetLength(), c.lengthAfter);
        // Truncating to 0 also releases the storage, not just the length.
        if (c.op == Truncate && c.a == 0) {
            EXPECT_EQ(ram.GetCapacity(), 0u);
        }
    }
}

TEST_F(RamStreamTest, BytesBetweenTheOldEndAndALaterWriteAreZero)
{
    CRamStream ram(Temp, Private);
    ram.Write("abcdef", 6);
    // Cuts the file to "ab", then writes at 5, which leaves a gap at 2..4. The old "cde" must not
    // reappear there.
    ram.SeekTo(2);
    ram.Truncate();
    ram.SeekTo(5);
    ram.Write("z", 1);
    char buffer[6];
    ram.SeekTo(0);
    ASSERT_EQ(ram.Read(buffer, 6), 6u);
    EXPECT_EQ(QByteArray(buffer, 6), QByteArray("ab\0\0\0z", 6));
}

TEST_F(RamStreamTest, AClosedStreamRefusesWithCode6)
{
    CRamStream ram(Temp, Private);
    ram.Close();
    char c;
    EXPECT_EQ(CodeOf([&] { ram.Read(&c, 1); }), 6u);
    EXPECT_EQ(CodeOf([&] { ram.Write(&c, 1); }), 6u);
    EXPECT_EQ(CodeOf([&] { ram.GetLength(); }), 6u);
    EXPECT_EQ(CodeOf([&] { ram.Truncate(); }), 6u);
    EXPECT_EQ(CodeOf([&] { ram.Reserve(10); }), 6u);
    // After Reopen, a further Open does not throw but returns false and sets last error 50.
    ASSERT_TRUE(ram.Reopen());
    EXPECT_FALSE(ram.Open(Temp, Private));
    EXPECT_EQ(ram.GetLastError(), 50u);
    // OpenAlways creates the file. Because the stream is read-only, writes and truncation fail
    // with 29.
    CRamStream reader(QStringLiteral("RAM:r"), OpenRead | OpenAlways);
    EXPECT_EQ(CodeOf([&] { reader.Write(&c, 1); }), 29u);
    EXPECT_EQ(CodeOf([&] { reader.Truncate(); }), 29u);
}

TEST_F(RamStreamTest, FifoKeepsByteOrderAcrossTheRingsWrapBetweenThreads)
{
    CRamStream writer(QStringLiteral("RAM:fifo"), OpenWrite | OpenAlways | Fifo);            // 0x1012
    auto reader = std::make_unique<CRamStream>(QStringLiteral("RAM:fifo"), OpenRead | Fifo); // 0x1001
    EXPECT_FALSE(reader->IsSeekable());
    // An unshared FIFO admits one reader, so a second read open is refused with 32.
    EXPECT_EQ(CodeOf([] { CRamStream second(QStringLiteral("RAM:fifo"), OpenRead | Fifo); }), 32u);

    constexpr std::uint32_t Total = 1 << 20;
    // The byte depends on its index, so a lost, repeated or reordered byte shows up as a mismatch.
    auto byteAt = [](std::uint32_t i) { return static_cast<char>((i * 131u) >> 3); };
    std::thread producer([&] {
        std::vector<char> chunk(700);
        for (std::uint32_t sent = 0; sent < Total;) {
            // Keep the ring small, so that it wraps instead of growing.
            while (writer.GetLength() > 1500) {
                std::this_thread::yield();
            }
            const std::uint32_t n = std::min<std::uint32_t>(700, Total - sent);
            for (std::uint32_t k = 0; k < n; ++k) {
                chunk[k] = byteAt(sent + k);
            }
            writer.Write(chunk.data(), n);
            sent += n;
        }
    });
    std::uint32_t received = 0, mismatches = 0;
    char buffer[333];
    while (received < Total) {
        const std::uint32_t got = reader->Read(buffer, sizeof buffer);
        // An empty FIFO read returns 0 with last error 38 rather than blocking. The loop yields
        // and tries again.
        if (got == 0) {
            EXPECT_EQ(reader->GetLastError(), 38u);
            std::this_thread::yield();
        }
        for (std::uint32_t k = 0; k < got; ++k) {
            mismatches += buffer[k] != byteAt(received + k);
        }
        received += got;
        // Reads consume from the FIFO without moving the position, which stays at 0.
        EXPECT_EQ(reader->GetPosition(), 0u);
    }
    producer.join();
    EXPECT_EQ(mismatches, 0u);
    // Capacity under 4096 after 1 MiB passed through shows the ring was reused rather than grown.
    EXPECT_LT(reader->GetCapacity(), 4096u) << "the data went round the ring";
    EXPECT_EQ(CodeOf([&] { reader->Seek(0, SeekBegin); }), 132u);

    reader.reset();
    // Once the old reader is gone, a new reader may open. PurgeInput drops the pending "xy".
    CRamStream second(QStringLiteral("RAM:fifo"), OpenRead | Fifo);
    writer.Write("xy", 2);
    second.PurgeInput();
    EXPECT_EQ(second.GetLength(), 0u);
}

/*
 * Checks that CCorrosionData reads a corrosion block built by TCorrosionBlockBytes through
 * BlockArchive::Load and writes it back through BlockArchive::Store. Each test builds the bytes,
 * sometimes changes a field or a byte, loads them into a new store and checks the accessors. Some
 * tests also store the data again and compare the result with the input. The failing cases check
 * that Load returns false and leaves the store as it was: empty, with the mode set to -1, or
 * untouched when the store already held data.
 */
#include "data/CorrosionData.h"

#include "tests/data/BlockArchive.h"
#include "tests/data/BlockBytes.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace BlockBytes;
using BlockArchive::Load;
using BlockArchive::Store;

namespace {

// The seven frame texts that a store built with the series arguments in
// EmptyStoreWritesNoLineSection writes. The sixth constructor argument "\\" comes out as an empty
// text, and the seventh text is empty as well.
const std::array<std::u16string, 7> SeriesTexts{u"0.0.0.0", u"0.0.0.0", u"-", u"-", u"RA-6VA", u"", u""};

// Fixture that gives each test a store with empty texts and a two-line block in the form the store
// writes back unchanged.
class CorrosionBlock : public StreamLayerTest
{
protected:
    // A new store for every load, because Load refuses a store that already holds a line (see
    // StoreThatHoldsALineRefusesWithoutReadingPastTheFrame). All six texts are empty, so the frame
    // texts are written empty too.
    std::unique_ptr<CCorrosionData> NewStore() const
    {
        return std::make_unique<CCorrosionData>(QString(), QString(), QString(), QString(), QString(), QString());
    }

    // Two lines of 50 readings, two comments referred to by readings, and
    // the values a store would write back exactly as they are.
    static TCorrosionBlockBytes TwoLines()
    {
        TCorrosionBlockBytes b;
        b.frame.comment = u"deck 3";
        b.probeType = 1;
        b.gridSpacingX = 250.0;
        b.palette = 2;
        b.potential = -321;
        b.lineOfLast = 4;
        b.readingType = 2;
        b.currentLine = 4;
        b.mode = 3;
        b.lines = {TCorrosionBlockBytes::Line(1, 50), TCorrosionBlockBytes::Line(4, 50)};
        b.lines[0].largest = -100;
        b.lines[0].smallest = -513;
        b.lines[0].storedValue = 77;
        b.lines[1].smallestSecond = -2.5f;
        // Comment ids point into the comment table set below. Id 2 is used by two readings so that
        // the reference count has something to count.
        b.lines[0].readings[10].commentId = 1;
        b.lines[1].readings[20].commentId = 2;
        b.lines[1].readings[21].commentId = 2;
        // With this flag set, EvaluatedPotential returns the alternate value -777, as the
        // round-trip test expects.
        b.lines[1].readings[22].flags = 0x0800;
        b.lines[1].readings[22].alternate = -777;
        b.comments = {{1, u"crack"}, {2, u"wet spot", 0}};
        return b;
    }
};

} // namespace

TEST_F(CorrosionBlock, TwoLinesWithCommentsLoadAndStoreBackUnchanged)
{
    // frame.time is not set here, so the builder's default stamp 1'700'000'000 is the one expected
    // after loading.
    const auto bytes = TwoLines().Build();
    auto store = NewStore();
    int32_t mode = 0;
    // Load reports the measurement mode through its out-parameter, separately from the store's own
    // copy.
    ASSERT_TRUE(Load(*store, bytes, mode));

    EXPECT_EQ(mode, 3);
    EXPECT_EQ(store->GetMeasurementMode(), 3);
    // AllLines adds up both lines: 50 + 50 = 100.
    EXPECT_EQ(store->GetReadingCount(CCorrosionData::AllLines), 100);
    EXPECT_EQ(store->GetReadingCount(1), 50);
    EXPECT_EQ(store->GetReadingCount(0), 0);
    EXPECT_EQ(store->GetCurrentLine(), 4);
    EXPECT_EQ(store->GetComment(), QStringLiteral("deck 3"));
    EXPECT_EQ(store->GetTimeStamp(), 1'700'000'000u);
    EXPECT_EQ(store->GetCommentText(store->GetReading(10, 1)->commentId), QStringLiteral("crack"));
    EXPECT_EQ(store->GetCommentText(store->GetReading(21, 4)->commentId), QStringLiteral("wet spot"));
    EXPECT_EQ(store->CountCommentRefs(2, false, true), 2);
    EXPECT_EQ(store->GetReading(22, 4)->EvaluatedPotential(), -777);
    int first = 0, last = 0, smallest = 0, largest = 0;
    ASSERT_TRUE(store->GetLineRange(&first, &last, &smallest, &largest, 1));
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 49);
    EXPECT_EQ(smallest, -513);
    EXPECT_EQ(largest, -100);
    const TCorrosionLineValues *values = store->GetLineValues(1);
    EXPECT_EQ(values->storedValue, 77);
    EXPECT_EQ(values->secondValueCount, 50);
    // 50 second values with sum 1225, the same as 0 + 1 + ... + 49, which are the builder's
    // default per-reading values.
    EXPECT_DOUBLE_EQ(values->secondValueSum, 49 * 50 / 2);
    EXPECT_EQ(store->GetLineValues(4)->smallestSecondValue, -2.5f);
    TCorrosionParams params;
    store->GetSettings(&params);
    EXPECT_EQ(params.probeType, 1);
    EXPECT_EQ(params.gridSpacingX, 250.0);
    EXPECT_EQ(params.palette, 2);
    EXPECT_EQ(store->GetChannelState(0)->potential, -321);
    EXPECT_EQ(store->GetChannelState(0)->readingType, 2);

    // The block is in the canonical form, so the store writes it back byte
    // for byte, and a second round trip changes nothing either.
    const auto stored = Store(*store, mode);
    // The stored bytes are compared with the built bytes, so every field the store keeps must come
    // back in the same place and encoding.
    EXPECT_EQ(stored, bytes);
    auto again = NewStore();
    int32_t mode2 = 0;
    ASSERT_TRUE(Load(*again, stored, mode2));
    // A second load and store must also reproduce the bytes exactly, so loading added nothing that
    // only shows on a later pass.
    EXPECT_EQ(Store(*again, mode2), stored);
}

// An empty store writes no line section, and its output matches a builder block with no lines.
TEST_F(CorrosionBlock, EmptyStoreWritesNoLineSection)
{
    auto store = NewStore();
    // The stamp is set first. Without it, Store would stamp the current time and the bytes would
    // not match the builder's default.
    store->SetTimeStamp(1'700'000'000);
    const auto stored = Store(*store, 1);
    // 209 bytes with all texts empty. The series texts add 7+7+1+1+6 = 22 UTF-16 units, that is 44
    // bytes, which gives the 253 checked below.
    EXPECT_EQ(stored.size(), 209u);
    EXPECT_EQ(stored, TCorrosionBlockBytes().Build());

    CCorrosionData series(QStringLiteral("0.0.0.0"), QStringLiteral("0.0.0.0"), QStringLiteral("-"),
                          QStringLiteral("-"), QStringLiteral("RA-6VA"), QStringLiteral("\\"));
    series.SetTimeStamp(1'700'000'000);
    TCorrosionBlockBytes expected;
    expected.frame.texts = SeriesTexts;
    EXPECT_EQ(Store(series, 1), expected.Build());
    EXPECT_EQ(expected.Build().size(), 253u);
}

// Storing a store with a zero stamp writes the current time into the store itself, so a later load
// reads the same stamp back.
TEST_F(CorrosionBlock, StoringUnstampedSeriesStampsItWithTheCurrentTime)
{
    auto store = NewStore();
    const auto before = static_cast<uint64_t>(QDateTime::currentSecsSinceEpoch());
    const auto stored = Store(*store, 0);
    const auto stamp = store->GetTimeStamp();
    EXPECT_GE(stamp, before);
    // Five seconds of slack for a slow run between reading the clock and storing.
    EXPECT_LE(stamp, before + 5);
    auto loaded = NewStore();
    int32_t mode = 0;
    ASSERT_TRUE(Load(*loaded, stored, mode));
    EXPECT_EQ(loaded->GetTimeStamp(), stamp);
}

// A block without comment markers loads or is refused depending on the version number alone.
TEST_F(CorrosionBlock, VersionOneEndsAfterTwoBytesVersionTwoDoesNot)
{
    for (uint16_t version : {1, 2}) {
        TCorrosionBlockBytes b;
        b.frame.version = version;
        b.commentMarkers = false;
        auto bytes = b.Build();
        // the two bytes between the mode and the block end: any value
        bytes[bytes.size() - 6] = 0x5A;
        bytes[bytes.size() - 5] = 0xC3;
        auto store = NewStore();
        int32_t mode = 0;
        EXPECT_EQ(Load(*store, bytes, mode), version == 1) << version;
    }
}

// When both text 4 and text 5 are "KR3500", the time is read as milliseconds and rounded half up
// to seconds.
TEST_F(CorrosionBlock, KR3500StampsInMillisecondsRoundHalfUp)
{
    const uint64_t s = 1'650'000'123;
    // s*1000+499 rounds down to s, and s*1000+500 rounds up to s+1.
    for (auto [ms, expected] : {std::pair{s * 1000 + 499, s}, std::pair{s * 1000 + 500, s + 1}}) {
        TCorrosionBlockBytes b;
        b.frame.texts[4] = u"KR3500";
        b.frame.texts[5] = u"KR3500";
        b.frame.time = ms;
        auto store = NewStore();
        int32_t mode = 0;
        ASSERT_TRUE(Load(*store, b.Build(), mode));
        EXPECT_EQ(store->GetTimeStamp(), expected);
        EXPECT_TRUE(store->IsKR3500());
    }
    // Another model keeps the stamp as it is.
    TCorrosionBlockBytes other;
    // Only text 4 is set, so the block does not count as that model and the millisecond value is
    // kept unchanged.
    other.frame.texts[4] = u"KR3500";
    other.frame.time = s * 1000 + 500;
    auto store = NewStore();
    int32_t mode = 0;
    ASSERT_TRUE(Load(*store, other.Build(), mode));
    EXPECT_EQ(store->GetTimeStamp(), s * 1000 + 500);
}

// Line indices must strictly rise and stay below 10000. Positions within a line must differ but
// need not be in order.
TEST_F(CorrosionBlock, LineOrderAndPositionsDecideWhetherTheBlockLoads)
{
    using Lines = std::vector<uint32_t>;
    struct Case
    {
        Lines indices;
        bool loads;
    } cases[] = {
        {{0, 2, 5}, true}, {{3, 3}, false}, {{5, 4}, false}, {{9999}, true}, {{10000}, false},
    };
    for (const Case &c : cases) {
        TCorrosionBlockBytes b;
        for (uint32_t index : c.indices) {
            b.lines.push_back(TCorrosionBlockBytes::Line(index, 3));
        }
        auto store = NewStore();
        int32_t mode = 0;
        ASSERT_EQ(Load(*store, b.Build(), mode), c.loads) << ::testing::PrintToString(c.indices);
        if (c.loads) {
            for (uint32_t index : c.indices) {
                EXPECT_EQ(store->GetReadingCount(static_cast<int>(index)), 3) << index;
            }
            // After a successful load the current line is the index of the last line in the block.
            EXPECT_EQ(store->GetCurrentLine(), static_cast<int>(c.indices.back()));
        } else {
            EXPECT_TRUE(store->IsEmpty());
        }
    }

    TCorrosionBlockBytes twice;
    twice.lines = {TCorrosionBlockBytes::Line(0, 3)};
    // Reading 2 gets the same position as reading 0. The duplicate makes the load fail and leaves
    // the store empty.
    twice.lines[0].readings[2].position = 0;
    auto store = NewStore();
    int32_t mode = 0;
    EXPECT_FALSE(Load(*store, twice.Build(), mode));
    EXPECT_TRUE(store->IsEmpty());

    // Out of order but distinct positions are fine.
    TCorrosionBlockBytes shuffled;
    shuffled.lines = {TCorrosionBlockBytes::Line(0, 3)};
    // Swapping the first and last reading changes their order but keeps all positions distinct, so
    // the load succeeds.
    std::swap(shuffled.lines[0].readings[0], shuffled.lines[0].readings[2]);
    auto store2 = NewStore();
    ASSERT_TRUE(Load(*store2, shuffled.Build(), mode));
    EXPECT_EQ(store2->GetReadingCount(0), 3);
}

TEST_F(CorrosionBlock, CommentSectionNeedsItsEndFromVersionTwo)
{
    TCorrosionBlockBytes b;
    b.frame.version = 2;
    b.lines = {TCorrosionBlockBytes::Line(0, 2)};
    // Two comments share id 7. Only the first text, "joint", is kept, so two comments remain.
    b.comments = {{7, u"joint"}, {7, u"second with the same id"}, {3, u"edge"}};
    auto store = NewStore();
    int32_t mode = 0;
    ASSERT_TRUE(Load(*store, b.Build(), mode));
    EXPECT_EQ(store->GetComments().size(), 2u);
    EXPECT_EQ(store->GetCommentText(7), QStringLiteral("joint"));
    EXPECT_EQ(store->GetCommentText(3), QStringLiteral("edge"));
    // Version 2 has no alternate potential: the reading is 4 bytes shorter.
    EXPECT_EQ(store->GetReading(1, 0)->alternatePotential, 0);

    // Without the section end (the block end follows the comments) it is refused.
    auto bytes = b.Build();
    // Removes the four bytes before the final four-byte block end, which are the comment section's
    // end in this layout.
    bytes.erase(bytes.end() - 8, bytes.end() - 4);
    auto refused = NewStore();
    EXPECT_FALSE(Load(*refused, bytes, mode));
    EXPECT_TRUE(refused->IsEmpty());
    // The refusal also clears the comments read before the missing end was found.
    EXPECT_TRUE(refused->GetComments().empty());
}

// Out-of-range values do not make the load fail. Each case changes one group of fields and checks
// the value it is brought to.
TEST_F(CorrosionBlock, LoadedValuesAreBroughtIntoRange)
{
    struct Case
    {
        std::function<void(TCorrosionBlockBytes &)> change;
        std::function<void(const CCorrosionData &, int32_t mode)> check;
    } cases[] = {
        {[](auto &b) { b.mode = 9; }, [](auto &, int32_t m) { EXPECT_EQ(m, 5); }},
        {[](auto &b) { b.mode = 0xFFFFFFFF; }, [](auto &, int32_t m) { EXPECT_EQ(m, 5); }},
        {[](auto &b) { b.readingType = 7; },
         [](auto &s, int32_t) { EXPECT_EQ(s.GetChannelState(0)->readingType, -1); }},
        {[](auto &b) { b.lineOfLast = 12000; },
         [](auto &s, int32_t) { EXPECT_EQ(s.GetChannelState(0)->lineOfLastReading, 9999); }},
        {[](auto &b) { b.lineOfLast = 0xFFFF; },
         [](auto &s, int32_t) { EXPECT_EQ(s.GetChannelState(0)->lineOfLastReading, 0); }},
        {[](auto &b) { b.orientation = 7; },
         [](auto &s, int32_t) {
             // Orientation 7 becomes 0, while -1 is kept.
             TCorrosionParams p;
             s.GetSettings(&p);
             EXPECT_EQ(p.orientation, 0);
         }},
        {[](auto &b) { b.orientation = -1; },
         [](auto &s, int32_t) {
             TCorrosionParams p;
             s.GetSettings(&p);
             EXPECT_EQ(p.orientation, -1);
         }},
        {[](auto &b) {
             b.palette = 9;
             b.probeType = 3;
             // Palette 9 and probe type 3 become 0. A nonzero flag byte, such as 7, reads as true.
             b.flags = {0, 7, 0, 1};
         },
         [](auto &s, int32_t) {
             TCorrosionParams p;
             s.GetSettings(&p);
             EXPECT_EQ(p.palette, 0);
             EXPECT_EQ(p.probeType, 0);
             EXPECT_EQ(p.flags, (std::array<bool, 4>{false, true, false, true}));
         }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        TCorrosionBlockBytes b;
        cases[i].change(b);
        auto store = NewStore();
        int32_t mode = 0;
        // SCOPED_TRACE comes after the assertion, so a failed load is labelled by the streamed
        // index instead.
        ASSERT_TRUE(Load(*store, b.Build(), mode)) << i;
        SCOPED_TRACE(i);
        cases[i].check(*store, mode);
    }
}

TEST_F(CorrosionBlock, ResolutionWithoutAWholeClassWidthLoadsAsTen)
{
    // Any resolution that is not a positive whole number (0, -5, 0.5, NaN, infinity) loads as 10.
    // 25 is kept.
    for (double resolution : {0.0, -5.0, 0.5, std::nan(""), std::numeric_limits<double>::infinity(), 25.0}) {
        TCorrosionBlockBytes b;
        b.resolution = resolution;
        auto store = NewStore();
        int32_t mode = 0;
        ASSERT_TRUE(Load(*store, b.Build(), mode)) << resolution;
        EXPECT_EQ(store->GetDistributionResolution(), resolution == 25.0 ? 25 : 10) << resolution;
    }
}

// A store that already holds a reading refuses the block right after the frame and keeps its own
// comment, readings and instrument info.
TEST_F(CorrosionBlock, StoreThatHoldsALineRefusesWithoutReadingPastTheFrame)
{
    auto store = NewStore();
    store->SetComment(QStringLiteral("mine"));
    ASSERT_TRUE(store->AddReading(std::make_unique<TCorrosionReading>(), 0, false, 0, 0, true, false));
    TCorrosionBlockBytes b = TwoLines();
    int32_t mode = 42;
    uint32_t end = 0;
    // end receives the offset where Load stopped.
    EXPECT_FALSE(Load(*store, b.Build(), mode, 4096, &end));
    // 38 bytes of frame plus "deck 3" as 6 UTF-16 units (12 bytes) gives 50. Nothing after the
    // frame is read.
    EXPECT_EQ(end, 38u + 2 * 6); // the frame with the comment "deck 3"
    // In this refusal the mode out-parameter stays 42 and is not set to -1, unlike a damaged
    // block.
    EXPECT_EQ(mode, 42);
    EXPECT_EQ(store->GetReadingCount(CCorrosionData::AllLines), 1);
    EXPECT_EQ(store->GetComment(), QStringLiteral("mine"));
    EXPECT_EQ(store->GetInstrumentInfo(), CInstrumentInfo());
}

TEST_F(CorrosionBlock, WrongMagicMarkersOrVersionAreRefused)
{
    // Each change breaks one check: the magic, version 0, the parameter marker, the channel marker
    // (set to the parameter marker's value), and the block end.
    std::function<void(TCorrosionBlockBytes &)> changes[] = {
        [](auto &b) { b.frame.magic = 0x4B726437; }, [](auto &b) { b.frame.version = 0; },
        [](auto &b) { b.paramMarker = 0; },          [](auto &b) { b.channelMarker = ParamMarker; },
        [](auto &b) { b.blockEnd = false; },
    };
    for (auto &change : changes) {
        TCorrosionBlockBytes b = TwoLines();
        change(b);
        auto store = NewStore();
        int32_t mode = 0;
        EXPECT_FALSE(Load(*store, b.Build(), mode));
        EXPECT_TRUE(store->IsEmpty());
    }
}

// Under the sanitizers: every cut and every damaged byte either loads or
// fails cleanly, and a failure leaves the store exactly empty.
TEST_F(CorrosionBlock, TruncatedOrDamagedBlockFailsCleanlyAtEveryOffset)
{
    TCorrosionBlockBytes b = TwoLines();
    // Eight readings per line keep the block, and so the two loops over every offset, short.
    b.lines[0].readings.resize(8);
    b.lines[1].readings.resize(8);
    const auto bytes = b.Build();
    // New-store defaults. gridSpacingX 150.0 differs from the block's 250.0, so any partial
    // settings read would show up here.
    auto expectUntouched = [](const CCorrosionData &store, std::size_t at) {
        EXPECT_TRUE(store.IsEmpty()) << at;
        EXPECT_TRUE(store.GetComments().empty()) << at;
        EXPECT_TRUE(store.GetComment().isEmpty()) << at;
        EXPECT_EQ(store.GetTimeStamp(), 0u) << at;
        EXPECT_EQ(store.GetCurrentLine(), 0) << at;
        TCorrosionParams params;
        store.GetSettings(&params);
        EXPECT_EQ(params.gridSpacingX, 150.0) << at;
    };
    // A failed load leaves the store as it was, so one store serves every
    // cut, and any trace a failure left would show in the next.
    auto store = NewStore();
    // Every prefix shorter than the whole block must fail, and each failure must set mode to -1.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        int32_t mode = 0;
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        ASSERT_FALSE(Load(*store, cut, mode)) << n;
        EXPECT_EQ(mode, -1) << n;
        expectUntouched(*store, n);
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        auto damaged = bytes;
        // XOR with 0xA5 flips four bits of one byte. The result may still load.
        damaged[at] ^= 0xA5;
        int32_t mode = 0;
        if (Load(*store, damaged, mode)) {
            // A successful load fills the store, which would make every later load refuse at the
            // frame. So it is replaced with a new one.
            store = NewStore();
        } else {
            expectUntouched(*store, at);
        }
    }
}

TEST_F(CorrosionBlock, StoringTooLongACommentFails)
{
    auto store = NewStore();
    // A 70000-character comment makes Serialize fail and set the mode to -1.
    store->SetComment(QString(70000, QLatin1Char('x')));
    SpyStream spy;
    StreamIO::CZVArchive ar(spy.GetHandle(), StreamIO::CZVArchive::Store, 64);
    int32_t mode = 2;
    EXPECT_FALSE(store->Serialize(ar, mode));
    EXPECT_EQ(mode, -1);
}

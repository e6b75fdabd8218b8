/*
 * Checks that CCovermeterData reads and writes a covermeter block built by TCoverBlockBytes
 * through BlockArchive::Load and Store. The tests cover round trips that reproduce the bytes
 * exactly, defaults taken from old versions, and values clamped on load. They also cover rising
 * line indices in the line and snapshot sections, the remapping of Y lines in old mode-4 blocks,
 * and refusal of damaged or cut input. A failed load must leave the store as new, and the
 * truncation tests check this against a new store used as reference.
 */
#include "data/CovermeterData.h"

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

// Fixture with store factories, the canonical three-line block, and a Load wrapper that hides the
// mode out-parameter.
class CoverBlock : public StreamLayerTest
{
protected:
    // Five empty texts, so the frame texts are written empty. A default-constructed store writes
    // the series texts instead.
    static std::unique_ptr<CCovermeterData> EmptyTextStore()
    {
        return std::make_unique<CCovermeterData>(QString(), QString(), QString(), QString(), QString());
    }

    // Three X lines of 200 consecutive readings, alignment off.
    static TCoverBlockBytes ThreeLines()
    {
        TCoverBlockBytes b;
        b.mode = 2;
        b.lines = {TCoverBlockBytes::Line(0, 200), TCoverBlockBytes::Line(1, 200), TCoverBlockBytes::Line(2, 200)};
        return b;
    }

    // What a new store holds, as the builder's raw fields.
    static TCoverBlockBytes NewStoreBytes()
    {
        TCoverBlockBytes b;
        b.diameterX = 6;
        b.diameterY = 6;
        b.spacingX = 0;
        b.spacingY = 0;
        b.align = 1;
        b.measuredCover = 0;
        b.calibrationDiameter = 0;
        b.referenceCover = 0;
        b.mode = 0;
        return b;
    }

    // mode is optional. The mode Load reports is copied out only when a pointer is given.
    static bool LoadInto(CCovermeterData &store, const TCoverBlockBytes &b, int32_t *mode = nullptr)
    {
        int32_t m = 0;
        const bool ok = Load(store, b.Build(), m);
        if (mode != nullptr) {
            *mode = m;
        }
        return ok;
    }
};

} // namespace

TEST_F(CoverBlock, ThreeLinesLoadAndTwoRoundTripsAreByteIdentical)
{
    const auto bytes = ThreeLines().Build();
    // Reading this size back from Store below confirms that nothing was dropped or padded.
    ASSERT_EQ(bytes.size(), 17013u);
    auto store = EmptyTextStore();
    int32_t mode = 0;
    ASSERT_TRUE(Load(*store, bytes, mode));
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(store->MeasurementMode(), 2);
    for (int line = 0; line < 3; ++line) {
        ASSERT_NE(store->LineReadings(line), nullptr);
        EXPECT_EQ(store->LineReadings(line)->size(), 200u);
        EXPECT_EQ(store->LineSummary(line)->readingCount, 200);
    }
    EXPECT_EQ(store->LineReadings(3), nullptr);
    // The current line becomes the last loaded line, which is 2.
    EXPECT_EQ(store->GetCurrentLine(), 2);
    EXPECT_EQ(store->TimeStamp(), 1'700'000'000u);
    // Builder defaults pass through unchanged: diameterX 16 and spacingY 200.
    EXPECT_EQ(store->Settings().diameterX, 16);
    EXPECT_EQ(store->Settings().spacingY, 200);
    EXPECT_FALSE(store->Settings().alignRebars);

    const auto first = Store(*store, mode);
    EXPECT_EQ(first.size(), 17013u);
    auto again = EmptyTextStore();
    int32_t mode2 = 0;
    ASSERT_TRUE(Load(*again, first, mode2));
    EXPECT_EQ(Store(*again, mode2), first);
}

TEST_F(CoverBlock, NewStoreWritesTheEmptyBlockField)
{
    TCoverBlockBytes expected = NewStoreBytes();
    // 143 bytes with empty texts. The series texts add 22 UTF-16 units, that is 44 bytes, which
    // gives 187.
    ASSERT_EQ(expected.Build().size(), 143u);
    auto store = EmptyTextStore();
    store->SetTimeStamp(1'700'000'000);
    EXPECT_EQ(Store(*store, 0), expected.Build());

    // A default-constructed store carries the series texts, written as seven frame texts with the
    // last two empty.
    CCovermeterData series; // the texts a series passes
    series.SetTimeStamp(1'700'000'000);
    expected.frame.texts = {u"0.0.0.0", u"0.0.0.0", u"-", u"-", u"RA-6VA", u"", u""};
    const auto stored = Store(series, 0);
    EXPECT_EQ(stored.size(), 187u);
    EXPECT_EQ(stored, expected.Build());
}

// A zero stamp is replaced with the current time when storing, and loading reads the same value
// back.
TEST_F(CoverBlock, StoringUnstampedSeriesStampsItWithTheCurrentTime)
{
    auto store = EmptyTextStore();
    const auto before = static_cast<uint64_t>(QDateTime::currentSecsSinceEpoch());
    const auto stored = Store(*store, 0);
    EXPECT_GE(store->TimeStamp(), before);
    EXPECT_LE(store->TimeStamp(), before + 5);
    auto loaded = EmptyTextStore();
    int32_t mode = 0;
    ASSERT_TRUE(Load(*loaded, stored, mode));
    EXPECT_EQ(loaded->TimeStamp(), store->TimeStamp());
}

// A version 13 block lacks the later settings. Load fills them with defaults, copies spacingY from
// spacingX, and takes lastPosition from the last reading of the last line.
TEST_F(CoverBlock, VersionThirteenTakesTheDefaultsAndTheLastReadingsPosition)
{
    TCoverBlockBytes b;
    b.frame.version = 13;
    b.spacingX = 120;
    b.averagedCover = 77;
    b.minLimit = 30;
    b.mode = 1;
    b.lines = {TCoverBlockBytes::Line(0, 10), TCoverBlockBytes::Line(1, 25)};
    b.lines[1].readings[24].position = 31;
    auto store = EmptyTextStore();
    ASSERT_TRUE(LoadInto(*store, b));
    const TCoverEvalSettings &s = store->Settings();
    EXPECT_EQ(s.diameterY, 16);
    EXPECT_EQ(s.spacingX, 120);
    EXPECT_EQ(s.spacingY, 120);
    EXPECT_EQ(s.maxLimit, 255);
    EXPECT_FALSE(s.sharpening);
    EXPECT_EQ(s.signalGain, 0.0);
    EXPECT_EQ(s.signalOffset, 0.0);
    EXPECT_EQ(s.probeClass, 1);
    EXPECT_EQ(store->GetPositionScale(), CPositionScale::Default);
    EXPECT_EQ(s.estimatedDiameter, 6);
    EXPECT_EQ(s.correctionModel, 1);
    EXPECT_FALSE(s.correctionAvailable);
    EXPECT_TRUE(s.neighbourCorrection); // the spacing byte was not 0
    EXPECT_FALSE(s.calibrationOn);
    EXPECT_EQ(s.measuredCover, 1);
    EXPECT_EQ(s.calibrationDiameter, 6);
    EXPECT_EQ(s.referenceCover, 1);
    EXPECT_EQ(s.coverCalculation, 0);
    EXPECT_EQ(store->LiveState().averagedCover, 77);
    EXPECT_EQ(store->LiveState().lastSnapshotCover, 0);
    EXPECT_EQ(store->LiveState().lastPosition, 31);
    EXPECT_TRUE(store->LiveState().movingForward);
    EXPECT_EQ(store->LineReadings(1)->size(), 25u);

    // With spacingX 0, neighbour correction is off and spacingX is raised to 50.
    b.spacingX = 0;
    auto unspaced = EmptyTextStore();
    ASSERT_TRUE(LoadInto(*unspaced, b));
    EXPECT_FALSE(unspaced->Settings().neighbourCorrection);
    EXPECT_EQ(unspaced->Settings().spacingX, 50);

    // Version 12 is below the oldest version accepted, so the load fails and the store has no
    // readings.
    b.frame.version = 12;
    auto old = EmptyTextStore();
    EXPECT_FALSE(LoadInto(*old, b));
    EXPECT_FALSE(old->HasReadings());
}

TEST_F(CoverBlock, MeasurementModeFiveIsRefusedAndUnknownModesLoadAsOne)
{
    TCoverBlockBytes b = ThreeLines();
    // Mode 5 is refused and sets mode to -1. Mode 7, which is unknown, is loaded as mode 1.
    b.mode = 5;
    auto store = EmptyTextStore();
    int32_t mode = 0;
    EXPECT_FALSE(LoadInto(*store, b, &mode));
    EXPECT_EQ(mode, -1);
    EXPECT_FALSE(store->HasReadings());

    b.mode = 7;
    ASSERT_TRUE(LoadInto(*store, b, &mode));
    EXPECT_EQ(mode, 1);

    // Mode 0 has no line section: the snapshots follow the mode directly.
    TCoverBlockBytes snapshotsOnly;
    snapshotsOnly.mode = 0;
    snapshotsOnly.snapshots = {{4, 0, 30, 20, {{3}, {9}}}};
    auto snaps = EmptyTextStore();
    ASSERT_TRUE(LoadInto(*snaps, snapshotsOnly, &mode));
    EXPECT_EQ(mode, 0);
    ASSERT_NE(snaps->LineSnapshots(4), nullptr);
    EXPECT_EQ(snaps->LineSnapshots(4)->size(), 2u);
    EXPECT_EQ(snaps->LineSummary(4)->snapshotCount, 10);
    EXPECT_FALSE(snaps->HasReadings());
}

// In both the line section and the snapshot section, indices must strictly rise and stay within
// the CoverLineCount slots. 123 is accepted and 124 is refused.
TEST_F(CoverBlock, LinesMustRiseInEachSection)
{
    using Lines = std::vector<uint32_t>;
    struct Case
    {
        Lines indices;
        Lines slots; // empty: refused
    } cases[] = {
        {{0, 3, 5}, {0, 3, 5}}, {{0, 3, 2}, {}}, {{4, 4}, {}}, {{123}, {123}}, {{124}, {}},
    };
    for (const Case &c : cases) {
        TCoverBlockBytes b;
        b.mode = 1;
        // Copied before any line is added, so this block carries the same indices as snapshots
        // only.
        TCoverBlockBytes snapshotsToo = b;
        for (uint32_t index : c.indices) {
            b.lines.push_back(TCoverBlockBytes::Line(index, 4));
            snapshotsToo.snapshots.push_back({index, 0, 30, 20, {{1}}});
        }
        for (const TCoverBlockBytes &block : {b, snapshotsToo}) {
            auto store = EmptyTextStore();
            const bool withLines = !block.lines.empty();
            ASSERT_EQ(LoadInto(*store, block), !c.slots.empty()) << ::testing::PrintToString(c.indices);
            int filled = 0;
            for (int slot = 0; slot < CoverLineCount; ++slot) {
                // Counts filled slots over the whole range, so a line loaded into a wrong slot is
                // also caught.
                filled += withLines ? store->LineReadings(slot) != nullptr : store->LineSnapshots(slot) != nullptr;
            }
            EXPECT_EQ(filled, static_cast<int>(c.slots.size()));
            for (uint32_t slot : c.slots) {
                EXPECT_NE(withLines ? static_cast<const void *>(store->LineReadings(static_cast<int>(slot)))
                                    : store->LineSnapshots(static_cast<int>(slot)),
                          nullptr)
                    << slot;
            }
        }
    }
}

// In version 14 mode 4, indices from 8 up are Y lines stored at index + 54: 8 → 62, 9 → 63, 11 →
// 65. Slot 8 stays empty.
TEST_F(CoverBlock, OldModeFourBlocksNumberedTheirYLinesFromEight)
{
    TCoverBlockBytes b;
    b.frame.version = 14;
    b.mode = 4;
    for (uint32_t index : {0, 1, 8, 9, 11}) {
        b.lines.push_back(TCoverBlockBytes::Line(index, 3));
    }
    auto store = EmptyTextStore();
    ASSERT_TRUE(LoadInto(*store, b));
    for (int slot : {0, 1, 62, 63, 65}) {
        EXPECT_NE(store->LineReadings(slot), nullptr) << slot;
    }
    EXPECT_EQ(store->LineReadings(8), nullptr);
    EXPECT_EQ(store->GetCurrentLine(), 65);
    EXPECT_EQ(store->LiveState().line, 65);

    // Changing the last index to 9 repeats the previous Y line. Strict rising is checked on the
    // indices as written, so the block is refused.
    b.lines.back().index = 9; // not above the previous Y line
    auto refused = EmptyTextStore();
    EXPECT_FALSE(LoadInto(*refused, b));

    // From version 15 on, or in other modes, index 8 is simply line 8.
    b.lines.back().index = 11;
    b.frame.version = 15;
    auto newer = EmptyTextStore();
    ASSERT_TRUE(LoadInto(*newer, b));
    EXPECT_NE(newer->LineReadings(8), nullptr);
    EXPECT_NE(newer->LineReadings(11), nullptr);
}

// Settings are clamped, not refused. Each case changes a few fields and checks the clamped values.
TEST_F(CoverBlock, SettingsAreClampedOnLoad)
{
    struct Case
    {
        std::function<void(TCoverBlockBytes &)> change;
        std::function<void(const CCovermeterData &)> check;
    } cases[] = {
        {[](auto &b) {
             b.frame.version = 21;
             b.spacingX = 30;
             // With version 21, spacingX 30 is raised to 50 and spacingY 400 is lowered to 300.
             b.spacingY = 400;
         },
         [](auto &s) {
             EXPECT_EQ(s.Settings().spacingX, 50);
             EXPECT_EQ(s.Settings().spacingY, 300);
         }},
        {[](auto &b) {
             b.minLimit = 20;
             // maxLimit 25 is raised to 30, ten above minLimit 20.
             b.maxLimit = 25;
         },
         [](auto &s) {
             EXPECT_EQ(s.Settings().minLimit, 20);
             EXPECT_EQ(s.Settings().maxLimit, 30);
         }},
        {[](auto &b) {
             b.minLimit = 5;
             // minLimit 5 is raised to 10 and maxLimit 200 is lowered to 190.
             b.maxLimit = 200;
         },
         [](auto &s) {
             EXPECT_EQ(s.Settings().minLimit, 10);
             EXPECT_EQ(s.Settings().maxLimit, 190);
         }},
        {[](auto &b) {
             b.minLimit = 150;
             // minLimit 150 with maxLimit 255 is lowered to 142, and maxLimit stays 255.
             b.maxLimit = 255;
         },
         [](auto &s) {
             EXPECT_EQ(s.Settings().minLimit, 142);
             EXPECT_EQ(s.Settings().maxLimit, 255);
         }},
        {[](auto &b) {
             b.diameterX = 2;
             b.diameterY = 50;
             // diameterX 2 → 6, diameterY 50 → 40, coverOffset 60 → 50.
             b.coverOffset = 60;
         },
         [](auto &s) {
             EXPECT_EQ(s.Settings().diameterX, 6);
             EXPECT_EQ(s.Settings().diameterY, 40);
             EXPECT_EQ(s.Settings().coverOffset, 50);
         }},
        {[](auto &b) {
             b.measuringRange = 9;
             b.unitSystem = 4;
             b.probeClass = 3;
             // Out-of-range selectors go to fixed values: measuringRange 3, unitSystem 0,
             // probeClass 1, coverCalculation 0.
             b.coverCalculation = 2;
         },
         [](auto &s) {
             EXPECT_EQ(s.Settings().measuringRange, 3);
             EXPECT_EQ(s.Settings().unitSystem, 0);
             EXPECT_EQ(s.Settings().probeClass, 1);
             EXPECT_EQ(s.Settings().coverCalculation, 0);
         }},
        {[](auto &b) {
             b.signalGain = 1.5;
             b.signalOffset = std::nan("");
             b.lineHeight = 10;
             // gain 1.5 and a NaN offset both become 0. lineHeight 10 → 50, gridWidth 3000 → 2032.
             b.gridWidth = 3000;
         },
         [](auto &s) {
             EXPECT_EQ(s.Settings().signalGain, 0.0);
             EXPECT_EQ(s.Settings().signalOffset, 0.0);
             EXPECT_EQ(s.Settings().lineHeight, 50);
             EXPECT_EQ(s.Settings().gridWidth, 2032);
         }},
        {[](auto &b) {
             b.liveLine = 126;
             b.readingType = 7;
             b.liveSignal1 = 1e-9f;
             // liveLine 126 → 123, readingType 7 → -1. A signal of 1e-9 and a NaN signal both
             // become 0.
             b.liveSignal2 = std::nanf("");
         },
         [](auto &s) {
             EXPECT_EQ(s.LiveState().line, 123);
             EXPECT_EQ(s.LiveState().readingType, -1);
             EXPECT_EQ(s.LiveState().signal1, 0.0f);
             EXPECT_EQ(s.LiveState().signal2, 0.0f);
         }},
        {[](auto &b) { b.liveLine = 200; }, [](auto &s) { EXPECT_EQ(s.LiveState().line, 0); }},
        {[](auto &b) {
             b.frame.version = 20;
             b.probeClass = 2;
             // In version 20, probe class 2 with probeBit1 set loads as class 1. Without the bit
             // it stays 2 and selects the class-2 position scale.
             b.probeBit1 = 1;
         },
         [](auto &s) { EXPECT_EQ(s.Settings().probeClass, 1); }},
        {[](auto &b) {
             b.frame.version = 20;
             b.probeClass = 2;
             b.probeBit1 = 0;
         },
         [](auto &s) {
             EXPECT_EQ(s.Settings().probeClass, 2);
             EXPECT_EQ(s.GetPositionScale(), CPositionScale::ProbeClass2);
         }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        TCoverBlockBytes b;
        cases[i].change(b);
        auto store = EmptyTextStore();
        ASSERT_TRUE(LoadInto(*store, b)) << i;
        SCOPED_TRACE(i);
        cases[i].check(*store);
    }
}

// A plausible scale such as 3.0 is kept. NaN, infinity, 0, 0.5, a negative value or 12 falls back
// to the scale of the probe class: class 2 gives ProbeClass2, and classes 1 and 0 give Default.
TEST_F(CoverBlock, PositionScaleOutsideAPlausibleBandFallsBackToTheProbeClass)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double scale;
        uint32_t probeClass;
        double expected;
    } cases[] = {
        {3.0, 1, 3.0},
        {std::nan(""), 2, CPositionScale::ProbeClass2},
        {inf, 1, CPositionScale::Default},
        {0.0, 1, CPositionScale::Default},
        {0.5, 2, CPositionScale::ProbeClass2},
        {-2.749, 1, CPositionScale::Default},
        {12.0, 0, CPositionScale::Default},
    };
    for (const Case &c : cases) {
        TCoverBlockBytes b;
        b.positionScale = c.scale;
        b.probeClass = c.probeClass;
        auto store = EmptyTextStore();
        ASSERT_TRUE(LoadInto(*store, b)) << c.scale;
        EXPECT_EQ(store->GetPositionScale(), c.expected) << c.scale;
        // The fallback value reaches both the store's scale and the settings copy.
        EXPECT_EQ(store->Settings().positionScale, c.expected) << c.scale;
    }
}

// NaN and tiny negative signals become 0, both in line readings and in snapshot records.
TEST_F(CoverBlock, SignalsBelowTheNoiseFloorAreZeroOnLoadAndStore)
{
    TCoverBlockBytes b;
    b.mode = 1;
    b.lines = {TCoverBlockBytes::Line(0, 3)};
    b.lines[0].readings[1].signal1 = std::nanf("");
    b.lines[0].readings[1].signal2 = -1e-8f;
    b.snapshots = {{0, 0, 30, 20, {{5}}}};
    b.snapshots[0].records[0].signal1 = std::numeric_limits<float>::quiet_NaN();
    auto store = EmptyTextStore();
    ASSERT_TRUE(LoadInto(*store, b));
    const TCoverReading *r = store->GetReading(0, 1);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->signal1, 0.0f);
    EXPECT_EQ(r->signal2, 0.0f);
    EXPECT_EQ(store->LineSnapshots(0)->at(5).signal1, 0.0f);
}

TEST_F(CoverBlock, DuplicatePositionsOrAMissingBlockEndAreRefused)
{
    // Each change is enough on its own for refusal: a duplicate reading position, duplicate
    // snapshot records, a missing block end (with or without snapshots), a missing line end, or a
    // wrong magic.
    std::function<void(TCoverBlockBytes &)> changes[] = {
        [](auto &b) { b.lines[1].readings[7].position = 3; },
        [](auto &b) {
            b.snapshots = {{0, 0, 30, 20, {{4}, {4}}}};
        },
        [](auto &b) { b.blockEnd = false; },
        [](auto &b) {
            b.snapshots = {{0, 0, 30, 20, {{4}}}};
            b.blockEnd = false;
        },
        [](auto &b) { b.lines[0].end = false; },
        [](auto &b) { b.frame.magic = 0x4B726437; },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        TCoverBlockBytes b = ThreeLines();
        changes[i](b);
        auto store = EmptyTextStore();
        EXPECT_FALSE(LoadInto(*store, b)) << i;
        EXPECT_FALSE(store->HasReadings()) << i;
        // Neither readings nor snapshots read before the fault may remain.
        EXPECT_EQ(store->LineSnapshots(0), nullptr) << i;
    }
}

// A store holding a reading refuses the block after the frame and keeps its comment, settings and
// instrument info.
TEST_F(CoverBlock, StoreThatHoldsAReadingRefusesAndStaysAsItWas)
{
    auto store = EmptyTextStore();
    store->SetComment(QStringLiteral("mine"));
    ASSERT_TRUE(store->InsertReading(5, 10, TCoverReading{}));
    const TCoverEvalSettings before = store->Settings();
    TCoverBlockBytes b = ThreeLines();
    b.frame.comment = u"other";
    int32_t mode = 42;
    uint32_t end = 0;
    EXPECT_FALSE(Load(*store, b.Build(), mode, 4096, &end));
    // 38 bytes of frame plus "other" as 5 UTF-16 units gives 48.
    EXPECT_EQ(end, 38u + 2 * 5);
    EXPECT_EQ(mode, 42);
    EXPECT_EQ(store->Comment(), QStringLiteral("mine"));
    EXPECT_EQ(store->Settings(), before);
    EXPECT_EQ(store->LineReadings(0), nullptr);
    EXPECT_EQ(store->InstrumentInfo(), CInstrumentInfo());
}

// Under the sanitizers: every cut and every damaged byte either loads or
// fails cleanly, and a failure leaves the store as new.
TEST_F(CoverBlock, TruncatedOrDamagedBlockFailsCleanlyAtEveryOffset)
{
    // Lines and snapshots on different indices (0 and 3, 1 and 70), so a cut can land in either
    // section.
    TCoverBlockBytes b;
    b.mode = 1;
    b.lines = {TCoverBlockBytes::Line(0, 6), TCoverBlockBytes::Line(3, 6)};
    b.snapshots = {{1, 0, 30, 20, {{2}, {9}}}, {70, 0, 30, 20, {{1}}}};
    b.frame.comment = u"slab";
    const auto bytes = b.Build();
    // The reference for "as new": summaries, settings and live state are compared with an
    // untouched store.
    const auto fresh = EmptyTextStore();
    auto expectAsNew = [&](const CCovermeterData &store, std::size_t at) {
        EXPECT_FALSE(store.HasReadings()) << at;
        for (int line : {0, 1, 3, 70}) {
            EXPECT_EQ(store.LineSnapshots(line), nullptr) << at;
            EXPECT_EQ(*store.LineSummary(line), *fresh->LineSummary(line)) << at;
        }
        EXPECT_EQ(store.Settings(), fresh->Settings()) << at;
        EXPECT_EQ(store.LiveState(), fresh->LiveState()) << at;
        EXPECT_TRUE(store.Comment().isEmpty()) << at;
        EXPECT_EQ(store.TimeStamp(), 0u) << at;
        EXPECT_EQ(store.GetCurrentLine(), 0) << at;
    };
    // A failed load leaves the store as it was, so one store serves every
    // cut, and any trace a failure left would show in the next.
    auto store = EmptyTextStore();
    // Every prefix shorter than the whole block fails with mode -1 and leaves the store as new.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        int32_t mode = 0;
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        ASSERT_FALSE(Load(*store, cut, mode)) << n;
        EXPECT_EQ(mode, -1) << n;
        expectAsNew(*store, n);
    }
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        auto damaged = bytes;
        damaged[at] ^= 0xA5;
        int32_t mode = 0;
        if (Load(*store, damaged, mode)) {
            // A store that loaded would refuse every later block, so it is replaced before the
            // next offset.
            store = EmptyTextStore();
        } else {
            expectAsNew(*store, at);
        }
    }
}

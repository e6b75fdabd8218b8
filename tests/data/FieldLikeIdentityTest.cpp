// Loading, evaluating and aligning field-like data gives exactly the
// results it gave when these hashes were taken: every reading, snapshot,
// bar record, line offset and summary, the settings, the live state and
// the statistics, bit for bit. Speed work on the loader and the evaluation
// must leave them alone; a deliberate change of results must say so by
// changing the hashes here.
#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"

#include "tests/data/FieldLikeBytes.h"
#include "tests/data/ProjectTestSupport.h"
#include "tests/data/SeriesSupport.h"
#include "tests/data/ValueHash.h"
#include "tests/streams/StreamFixture.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <type_traits>

namespace {

using FieldLike::CHash;

// Every settings field goes into the running hash in this fixed order, and the order is part of
// the hash, so reordering or adding a field changes every expected value below even when no result
// has changed.
void HashSettings(CHash &h, const TCoverEvalSettings &s)
{
    h << s.neighbourCorrection << s.calibrationOn << s.diameterX << s.spacingX << s.diameterY << s.spacingY
      << s.measuringRange << s.lineHeight << s.gridWidth << s.unitSystem << s.minLimit << s.maxLimit << s.alignRebars
      << s.coverOffset << s.sharpening << s.signalGain << s.signalOffset << s.probeClass << s.positionScale
      << s.correctionAvailable << s.measuredCover << s.calibrationDiameter << s.referenceCover << s.estimatedDiameter
      << s.correctionModel << s.coverCalculation;
}

// The same for a live state; HashCover calls it twice, for the current state and for the state
// kept from the previous line, so both are covered field by field.
void HashLive(CHash &h, const TCoverLiveState &l)
{
    h << l.lastPosition << l.movingForward << l.averagedCover << l.signal1 << l.signal2 << l.probeBit3 << l.probeBit1
      << l.probeBit2 << l.barMarker << l.line << l.storedValue << l.readingType << l.probeClassBits << l.lastBarDiameter
      << l.lastSnapshotCover << l.largestSnapshotCover << l.spacingDeviation << l.largestCover << l.lastBarCover
      << l.statMedian << l.statMean << l.statDeviation << l.statSmallest << l.statLargest << l.statCount;
}

// Everything a cover store holds and derives, but the clock time of a
// placed copy.
std::uint64_t HashCover(const CCovermeterData &store)
{
    CHash h;
    HashSettings(h, store.Settings());
    HashLive(h, store.LiveState());
    HashLive(h, store.PreviousLineState());
    // Scalars that sit outside the two structs: the position scale, the current line, the mode and
    // whether the last evaluation snapped.
    h << store.GetPositionScale() << store.GetCurrentLine() << store.MeasurementMode() << store.LastEvaluationSnapped();
    // Every line slot up to CoverLineCount is walked, empty ones included, so the summaries of
    // lines without readings count as well.
    for (int l = 0; l < CoverLineCount; ++l) {
        const TLineSummary &s = *store.LineSummary(l);
        h << s.offset << s.largestCover << s.smallestCover << s.largestSignal << s.signalSum << s.readingCount
          << s.snapshotCount;
        // The size goes in before the entries, so a reading that moves from one line to the next
        // changes the hash even where the entries, strung together, would read the same.
        h << store.ReadingsOf(l).size();
        for (const auto &[position, r] : store.ReadingsOf(l)) {
            h << position << r.flags << r.marks << r.spare << r.cover << r.extraOffset << r.ownDiameter << r.barState
              << r.reserved << r.link << r.signal1 << r.signal2;
        }
        h << store.SnapshotsOf(l).size();
        for (const auto &[position, r] : store.SnapshotsOf(l)) {
            h << position << r.diameter << r.cover << r.probeCode << r.reserved << r.signal1 << r.signal2;
        }
    }
    std::vector<std::uint8_t> covers;
    std::vector<std::uint8_t> diameters;
    // The returned value is hashed, then the covers and diameters the call filled, taken in pairs.
    h << store.GetBarRecords(&covers, &diameters, 100000, -2);
    for (std::size_t k = 0; k < covers.size(); ++k) {
        h << covers[k] << diameters[k];
    }
    // Each selector runs through the line statistics, the statistics of ComputeDbvStatistics, the
    // signal range and the position and cover range. Every output starts at zero, so an output a
    // call leaves unwritten still hashes a fixed value.
    for (const int selector : {-2, -3, -4, 0, 1}) {
        int count = 0;
        double mean = 0, median = 0, deviation = 0, smallest = 0, largest = 0;
        h << store.ComputeLineStatistics(count, mean, median, deviation, smallest, largest, selector);
        h << count << mean << median << deviation << smallest << largest;
        double quantile5 = 0, quantile10 = 0, below = 0;
        // This call reuses count, mean, median and deviation from the call above, so anything it
        // leaves unwritten keeps that call's value.
        h << store.ComputeDbvStatistics(median, mean, deviation, below, quantile5, quantile10, count, selector);
        h << count << mean << median << deviation << below << quantile5 << quantile10;
        float largestSignal = 0, smallestSignal = 0;
        store.GetLineValueRange(selector, &largestSignal, &smallestSignal);
        h << largestSignal << smallestSignal;
        std::int32_t first = 0, last = 0;
        std::uint8_t smallestCover = 0, largestCover = 0;
        store.GetLineRange(selector, &first, &last, &smallestCover, &largestCover);
        h << first << last << smallestCover << largestCover;
    }
    return h.Value();
}

std::uint64_t HashCorrosion(const CCorrosionData &store)
{
    // The line table values come first, then each line's readings, then the state of every channel
    // and last the extents with their return value.
    CHash h;
    h << store.GetLineTableCount() << store.GetCurrentLine() << store.GetMeasurementMode();
    for (int l = 0; l < store.GetLineTableCount(); ++l) {
        const TCorrosionLineValues &v = *store.GetLineValues(l);
        h << v.storedValue << v.resetByte0 << v.resetByte1 << v.smallestSecondValue << v.secondValueSum
          << v.secondValueCount << v.resetValue << v.largestPotential << v.smallestPotential;
        const CCorrosionData::TLine *line = store.GetLine(l);
        // A line that is absent hashes a size of 0, the same as an empty line, and adds no
        // entries.
        h << (line != nullptr ? line->size() : 0);
        if (line == nullptr) {
            continue;
        }
        for (const auto &[position, r] : *line) {
            h << position << r.flags << r.status << r.spare << r.potential << r.alternatePotential << r.extraByte
              << r.secondValue << r.position << r.commentId << r.text;
        }
    }
    for (int c = 0; c < CCorrosionData::ChannelCount; ++c) {
        const TCorrosionChannelState &s = *store.GetChannelState(c);
        h << s.position << s.movingForward << s.potential << s.secondValue << s.lineOfLastReading << s.storedValue
          << s.readingType << s.resetValue << s.lastPosition << s.farValue << s.summary.median << s.summary.mean
          << s.summary.deviation << s.summary.smallest << s.summary.largest << s.summary.count;
    }
    int first = 0, last = 0, smallest = 0, largest = 0;
    h << store.GetExtents(&first, &last, &smallest, &largest) << first << last << smallest << largest;
    return h.Value();
}

std::uint64_t HashBytes(const std::vector<std::uint8_t> &bytes)
{
    // The raw bytes go in one at a time; the tests use this to check that the generator still
    // yields the same input before any loader runs.
    CHash h;
    for (const std::uint8_t b : bytes) {
        h << b;
    }
    return h.Value();
}

std::string Hex(std::uint64_t v)
{
    // The text is "0x" plus 16 uppercase hex digits, which needs 18 characters and the terminator.
    // Comparing these strings rather than the integers makes a failure print both hashes in the
    // form the tables below are written in.
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(v));
    return text;
}

class FieldLikeIdentity : public StreamLayerTest
{};

} // namespace

// The largest series as a block load leaves it (loaded and evaluated once),
// and as a folder adds it (aligned, and evaluated again where that matters).
TEST_F(FieldLikeIdentity, LargestSeriesLoadsAndAddsToTheSameResults)
{
    // Each case gives the expected hash of the generated bytes, of the store after a direct load,
    // and of the first series after the bytes were added to a folder.
    struct TCase
    {
        bool align;
        std::uint64_t input, loaded, added;
    };
    const TCase cases[] = {
        {true, 0xCA34822E84313414ULL, 0xAFB9A68D4761DE70ULL, 0x230D93C38630F85BULL},
        {false, 0xCAF597BED4290B35ULL, 0x6C5F1484D72A7978ULL, 0xB7A682EFE0FE266BULL},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.align ? "aligned" : "not aligned");
        const std::vector<std::uint8_t> bytes = FieldLike::LargestCoverBlock(c.align);
        EXPECT_EQ(Hex(HashBytes(bytes)), Hex(c.input)) << "the generator changed, not the program";

        // The archive and its stream live in their own scope, so they are destroyed before the
        // loaded store is hashed.
        CCovermeterData loaded;
        {
            StreamIO::CZVArchive archive(std::make_unique<CByteArrayStream>(SeriesSupport::ToQt(bytes)),
                                         StreamIO::CZVArchive::Load);
            std::int32_t mode = 0;
            ASSERT_TRUE(loaded.Serialize(archive, mode));
            EXPECT_EQ(mode, 2);
        }
        EXPECT_EQ(Hex(HashCover(loaded)), Hex(c.loaded));

        CDeviceData folder;
        // The same bytes go through SeriesSupport::AddBlock into a fresh folder, and series 0 of
        // that folder is the one hashed.
        ASSERT_TRUE(SeriesSupport::AddBlock(folder, TMeasSeries::KindCover, bytes, QStringLiteral("largest")));
        EXPECT_EQ(Hex(HashCover(*folder.GetSeries(0)->Cover())), Hex(c.added));
    }
}

// A project of 100 series of mixed sizes and both kinds, opened as the
// File menu opens it.
TEST_F(FieldLikeIdentity, ProjectOpensToTheSameResults)
{
    const std::vector<std::uint8_t> bytes = FieldLike::Project(100);
    EXPECT_EQ(Hex(HashBytes(bytes)), Hex(0xD27C031822291791ULL)) << "the generator changed, not the program";
    const QString path = KvTest::NewTempFolder(QStringLiteral("fieldlike")) + QStringLiteral("/site.zvm");
    ProjectTest::WriteFile(path, SeriesSupport::ToQt(bytes));
    // The scripted user is set up before the document, so any message raised while the project
    // opens lands in its list.
    ProjectTest::CScriptedUser user;
    CDeviceDoc doc;
    ASSERT_TRUE(doc.OpenProject(path, false));
    EXPECT_TRUE(user.messages.empty());

    // One running hash per kind. Each series adds its folder key and name before its store hash,
    // so the order in which GetFolders and the folders give their series is part of the result; a
    // series with both stores feeds both hashes.
    CHash cover;
    CHash corrosion;
    int series = 0;
    for (const auto &[key, folder] : doc.GetFolders()) {
        for (int i = 0; i < folder->GetSeriesCount(); ++i, ++series) {
            const TMeasSeries &s = *folder->GetSeries(i);
            if (s.Cover() != nullptr) {
                cover << key << s.name << HashCover(*s.Cover());
            }
            if (s.Corrosion() != nullptr) {
                corrosion << key << s.name << HashCorrosion(*s.Corrosion());
            }
        }
    }
    // The counter runs over all folders, so 100 here shows that every series of the project
    // arrived somewhere.
    EXPECT_EQ(series, 100);
    EXPECT_EQ(Hex(cover.Value()), Hex(0xA20E8B47122000C2ULL));
    EXPECT_EQ(Hex(corrosion.Value()), Hex(0xA4D23D2E4DD3B433ULL));
    doc.CloseProject(false);
}

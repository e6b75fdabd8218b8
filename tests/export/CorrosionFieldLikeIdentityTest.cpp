// Opening, evaluating, exporting and rebuilding field-like corrosion grids
// gives exactly the results it gave when these hashes were taken: every
// reading and line summary, the comment table, the channel states, the
// statistics with their histograms, the block as stored again, the CSV
// text, and a grid built again reading by reading with gaps filled and
// readings deleted. Work on how the store keeps its readings must leave
// them alone; a deliberate change of results must say so by changing the
// hashes here.
#include "data/ByteArrayStream.h"
#include "data/CorrosionData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "export/SeriesCsvText.h"

#include "tests/data/FieldLikeCorrosion.h"
#include "tests/data/ProjectTestSupport.h"
#include "tests/data/SeriesSupport.h"
#include "tests/data/ValueHash.h"
#include "tests/streams/StreamFixture.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

using FieldLike::CHash;

std::string Hex(std::uint64_t v)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016llX", static_cast<unsigned long long>(v));
    return text;
}

void HashReadings(CHash &h, const CCorrosionData &store)
{
    h << store.GetLineTableCount() << store.GetCurrentLine() << store.GetMeasurementMode() << store.IsEmpty();
    for (int l = 0; l < store.GetLineTableCount(); ++l) {
        const TCorrosionLineValues &v = *store.GetLineValues(l);
        h << v.storedValue << v.resetByte0 << v.resetByte1 << v.smallestSecondValue << v.secondValueSum
          << v.secondValueCount << v.resetValue << v.largestPotential << v.smallestPotential;
        const auto *line = store.GetLine(l);
        h << (line != nullptr) << (line != nullptr ? line->size() : 0);
        if (line != nullptr) {
            for (const auto &[position, r] : *line) {
                h << position << r.flags << r.status << r.spare << r.potential << r.alternatePotential << r.extraByte
                  << r.secondValue << r.position << r.commentId << r.text;
            }
        }
        int first = 0, last = 0, smallest = 0, largest = 0;
        h << store.GetLineRange(&first, &last, &smallest, &largest, l) << first << last << smallest << largest;
        h << store.GetReadingCount(l);
    }
    for (int c = 0; c < CCorrosionData::ChannelCount; ++c) {
        const TCorrosionChannelState &s = *store.GetChannelState(c);
        h << s.position << s.movingForward << s.potential << s.secondValue << s.lineOfLastReading << s.storedValue
          << s.readingType << s.resetValue << s.lastPosition << s.farValue << s.summary.median << s.summary.mean
          << s.summary.deviation << s.summary.smallest << s.summary.largest << s.summary.count
          << store.GetChannelLine(c);
    }
    h << store.GetNextCommentId();
    for (const auto &[id, comment] : store.GetComments()) {
        h << id << comment.id << comment.flag << comment.text << store.CountCommentRefs(id, false, true)
          << store.CountCommentRefs(id, true, true);
    }
}

// What the views, the statistics panel and the exports ask of a store.
void HashDerived(CHash &h, CCorrosionData &store)
{
    int lastLine = -1;
    h << store.GetLastLine(&lastLine) << lastLine << store.GetReadingCount(CCorrosionData::AllLines);
    int first = 0, last = 0, smallest = 0, largest = 0;
    h << store.GetExtents(&first, &last, &smallest, &largest) << first << last << smallest << largest;
    int lines = 0;
    double length = 0.0;
    store.GetMeasuredLineStats(&lines, &length);
    h << lines << length << store.GetPredominantReadingType();

    std::vector<std::uint32_t> histogram(CCorrosionData::HistogramClasses);
    const std::pair<int, int> runs[] = {{CCorrosionData::AllLines, 1},
                                        {CCorrosionData::AllLines, 10},
                                        {CCorrosionData::AllLines, 25},
                                        {0, 1},
                                        {lastLine / 2, 5},
                                        {lastLine, 10}};
    for (const auto &[line, classWidth] : runs) {
        std::uint32_t largestShare = 0, below = 0, above = 0;
        TCorrosionSummary summary;
        h << store.ComputeStatistics(histogram.data(), &largestShare, 700, &below, &above, classWidth, &summary, line);
        for (const std::uint32_t share : histogram) {
            h << share;
        }
        h << largestShare << below << above << summary.median << summary.mean << summary.deviation << summary.smallest
          << summary.largest << summary.count;
    }

    // A view's walk along the middle line from its tenth position, and a
    // selection's range.
    int position = 10;
    if (store.BeginListedReadings(&position, lastLine / 2)) {
        h << position;
        while (const TCorrosionReading *r = store.GetNextListedReading(&position)) {
            h << position << r->potential;
        }
        store.EndListedReadings();
    }
    for (const int p : store.GetPositionsInRange(lastLine / 2, 5, 60)) {
        h << p;
    }
}

QByteArray Stored(CCorrosionData &store)
{
    auto stream = std::make_unique<CByteArrayStream>();
    CByteArrayStream *raw = stream.get();
    StreamIO::CZVArchive archive(std::move(stream), StreamIO::CZVArchive::Store);
    std::int32_t mode = store.GetMeasurementMode();
    EXPECT_TRUE(store.Serialize(archive, mode));
    archive.Flush();
    QByteArray bytes = raw->TakeBytes();
    archive.Close();
    return bytes;
}

std::unique_ptr<CCorrosionData> NewStore()
{
    return std::make_unique<CCorrosionData>(QStringLiteral("1.0.0.0"), QStringLiteral("2.0.0.0"), QStringLiteral("A"),
                                            QStringLiteral("SN2"), QStringLiteral("KR-Vada"), QString());
}

std::unique_ptr<CCorrosionData> Loaded(const std::vector<std::uint8_t> &block)
{
    auto store = NewStore();
    StreamIO::CZVArchive archive(std::make_unique<CByteArrayStream>(SeriesSupport::ToQt(block)),
                                 StreamIO::CZVArchive::Load);
    std::int32_t mode = 0;
    EXPECT_TRUE(store->Serialize(archive, mode));
    return store;
}

class CorrosionFieldLikeIdentity : public StreamLayerTest
{};

} // namespace

// A project of corrosion grids of mixed sizes, one of them a large slab,
// opened as the File menu opens it and exported as the CSV command does.
TEST_F(CorrosionFieldLikeIdentity, ProjectOpensEvaluatesStoresAndExportsToTheSameResults)
{
    const std::vector<std::uint8_t> bytes = FieldLike::CorrosionProject(12);
    CHash input;
    for (const std::uint8_t b : bytes) {
        input << b;
    }
    EXPECT_EQ(Hex(input.Value()), Hex(0x574B4D5B58F4E046ULL)) << "the generator changed, not the program";
    const QString path = KvTest::NewTempFolder(QStringLiteral("fieldlike")) + QStringLiteral("/bridge.zvm");
    ProjectTest::WriteFile(path, SeriesSupport::ToQt(bytes));
    ProjectTest::CScriptedUser user;
    CDeviceDoc doc;
    ASSERT_TRUE(doc.OpenProject(path, false));
    EXPECT_TRUE(user.messages.empty());

    CHash readings;
    CHash derived;
    CHash stored;
    CHash csv;
    int series = 0;
    for (const auto &[key, folder] : doc.GetFolders()) {
        for (int i = 0; i < folder->GetSeriesCount(); ++i, ++series) {
            CCorrosionData *store = folder->GetSeries(i)->Corrosion();
            ASSERT_NE(store, nullptr);
            readings << key << folder->GetSeries(i)->name;
            HashReadings(readings, *store);
            HashDerived(derived, *store);
            stored << Stored(*store);
            for (const bool detailed : {false, true}) {
                QString text;
                AppendSeriesCsvText(*folder, i, text, detailed, false);
                csv << text;
            }
        }
    }
    EXPECT_EQ(series, 12);
    EXPECT_EQ(Hex(readings.Value()), Hex(0x17D2DEA7CFD11ED8ULL));
    EXPECT_EQ(Hex(derived.Value()), Hex(0x328D272DAEA91ABFULL));
    EXPECT_EQ(Hex(stored.Value()), Hex(0x0FFA166FB47B5EC4ULL));
    EXPECT_EQ(Hex(csv.Value()), Hex(0x077537197FE56361ULL));
    doc.CloseProject(false);
}

// A grid placed again reading by reading, as a merge places them: lines from
// the last, each line's readings from both ends inwards so that the gaps
// between are filled and the fillers then overwritten; then readings
// deleted, a line cleared and measured again, and a reading too far from
// its neighbours refused.
TEST_F(CorrosionFieldLikeIdentity, GridPlacedReadingByReadingGivesTheSameResults)
{
    const auto size = FieldLike::CorrosionSeriesSize(1);
    const auto source = Loaded(FieldLike::CorrosionFieldBlock(size.lines, size.positions, 0xD0001));
    auto placed = NewStore();
    for (int line = source->GetLineTableCount() - 1; line >= 0; --line) {
        const auto *map = source->GetLine(line);
        if (map == nullptr) {
            continue;
        }
        std::vector<std::pair<int, TCorrosionReading>> entries(map->begin(), map->end());
        for (std::size_t low = 0, high = entries.size(); low < high;) {
            auto &entry = (low + entries.size() - high) % 2 == 0 ? entries[low++] : entries[--high];
            placed->AddReading(std::make_unique<TCorrosionReading>(entry.second), entry.first, false, line + 2, 0, true,
                               false);
        }
    }
    int lastLine = -1;
    placed->GetLastLine(&lastLine);
    for (int line = 0; line <= lastLine; line += 3) {
        for (int p = line % 7; p < 200; p += 23) {
            placed->DeleteReading(p, line);
        }
    }
    EXPECT_TRUE(placed->ClearLine(lastLine / 2));
    for (const int p : {40, 12, 25, 3}) {
        auto reading = std::make_unique<TCorrosionReading>();
        reading->potential = -300 - p;
        placed->AddReading(std::move(reading), p, false, lastLine / 2, 1, true, false);
    }
    auto far = std::make_unique<TCorrosionReading>();
    EXPECT_FALSE(
        placed->AddReading(std::move(far), CCorrosionData::MaxFillGap + 100, false, lastLine / 2, 0, true, false));

    CHash h;
    HashReadings(h, *placed);
    HashDerived(h, *placed);
    EXPECT_EQ(Hex(h.Value()), Hex(0x3D6D05D57A95E3DAULL));
}

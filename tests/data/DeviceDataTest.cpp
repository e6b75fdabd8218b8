/*
 * Exercises CDeviceData, the per-folder list of measurement series: sorting in each sort mode,
 * index accessors at and past the bounds, which setters flag the owning CDeviceDoc as modified,
 * copy and assignment, and reading folder blocks back through Serialize. Series come either
 * straight from AppendSeries through the Series helper or from encoded instrument blocks through
 * AddBlock. FolderBytes turns a folder back into bytes, so copies and partial writes can be
 * compared and reloaded with LoadArchive. Tests that check the modified flag give the folder a
 * fresh CDeviceDoc with SetOwner before filling it.
 */
#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"

#include "tests/data/SeriesSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace SeriesSupport;

using namespace Qt::StringLiterals;

namespace {

// Collects the series names in current folder order through GetFileName, so a sort result can be
// compared as one list.
QStringList Names(const CDeviceData &folder)
{
    QStringList names;
    for (int i = 0; i < folder.GetSeriesCount(); ++i) {
        names << folder.GetFileName(i);
    }
    return names;
}

// Builds a bare series of the given kind. A series without a cover store is taken to have a
// corrosion store, so the mode and unit system land on whichever store the kind created.
std::unique_ptr<TMeasSeries> Series(int kind, const QString &name, std::uint64_t time, int mode, int unit = 0)
{
    auto s = std::make_unique<TMeasSeries>(kind);
    s->name = name;
    s->timeStamp = time;
    if (s->cover) {
        s->cover->SetMeasurementMode(mode);
        s->cover->SetUnitSystem(unit);
    } else {
        s->corrosion->SetMeasurementMode(mode);
        s->corrosion->SetUnitSystem(unit);
    }
    return s;
}

// Five series whose keys disagree, so that every mode gives its own order.
void FillForSorting(CDeviceData &folder)
{
    // Time stamps 300, 100, 500, 200, 400 and names a, B, c, D, e each follow an order of their
    // own. Measurement modes 5, 3, 5, 3, 1 tie in pairs, so the ties show whether a mode keeps
    // folder order.
    folder.AppendSeries(Series(2, QStringLiteral("a"), 300, 5, 2));
    folder.AppendSeries(Series(1, QStringLiteral("B"), 100, 3, 2));
    folder.AppendSeries(Series(2, QStringLiteral("c"), 500, 5, 0));
    folder.AppendSeries(Series(1, QStringLiteral("D"), 200, 3, 1));
    folder.AppendSeries(Series(2, QStringLiteral("e"), 400, 1, 0));
}

// Mode 1 expects ascending time stamps, B(100), D(200), a(300), e(400), c(500), and mode 2 the
// reverse. Modes 0 and 17 leave the folder in insertion order.
TEST(DeviceData, SortModesOrderTheSeries)
{
    const struct
    {
        int mode;
        QStringList order;
    } cases[] = {
        {1, {u"B"_s, u"D"_s, u"a"_s, u"e"_s, u"c"_s}},
        {2, {u"c"_s, u"e"_s, u"a"_s, u"D"_s, u"B"_s}},
        {3, {u"B"_s, u"D"_s, u"a"_s, u"c"_s, u"e"_s}}, // UTF-16 code units: capitals first
        {4, {u"e"_s, u"c"_s, u"a"_s, u"D"_s, u"B"_s}},
        {5, {u"e"_s, u"B"_s, u"D"_s, u"a"_s, u"c"_s}},
        {6, {u"a"_s, u"c"_s, u"B"_s, u"D"_s, u"e"_s}},
        // Corrosion series count no bars: equal within their mode, order kept.
        {7, {u"e"_s, u"B"_s, u"D"_s, u"a"_s, u"c"_s}},
        {8, {u"e"_s, u"B"_s, u"D"_s, u"a"_s, u"c"_s}},
        {15, {u"e"_s, u"D"_s, u"B"_s, u"c"_s, u"a"_s}},
        {16, {u"e"_s, u"B"_s, u"D"_s, u"a"_s, u"c"_s}},
        {0, {u"a"_s, u"B"_s, u"c"_s, u"D"_s, u"e"_s}},
        {17, {u"a"_s, u"B"_s, u"c"_s, u"D"_s, u"e"_s}},
    };
    // Each case starts from a fresh document and folder, so the modified flag and the order
    // checked come from this Sort call alone.
    for (const auto &c : cases) {
        CDeviceDoc doc;
        CDeviceData folder;
        folder.SetOwner(&doc);
        FillForSorting(folder);
        folder.Sort(c.mode);
        EXPECT_EQ(Names(folder), c.order) << "mode " << c.mode;
        EXPECT_EQ(folder.GetSortMode(), c.mode);
        EXPECT_TRUE(doc.IsModified());
        // Sort also renumbers displayIndex to match each series' new position.
        for (int i = 0; i < folder.GetSeriesCount(); ++i) {
            EXPECT_EQ(folder.GetSeries(i)->displayIndex, i);
        }
    }
}

// A cover block of `lines` lines of `readings` readings and `snapshots`
// bar records on line 0.
std::vector<std::uint8_t> ScanBlock(std::uint32_t mode, int lines, int readings, int snapshots)
{
    // Reading lines are numbered from 0 upwards. All snapshot records go into a single snapshot
    // line at positions 0, 10, 20 and so on, and no snapshot line is added when snapshots is zero.
    BlockBytes::TCoverBlockBytes b;
    b.mode = mode;
    for (int l = 0; l < lines; ++l) {
        b.lines.push_back(BlockBytes::TCoverBlockBytes::Line(static_cast<std::uint32_t>(l), readings));
    }
    if (snapshots > 0) {
        BlockBytes::TSnapshotLineBytes line;
        for (int k = 0; k < snapshots; ++k) {
            line.records.push_back({.position = 10 * k});
        }
        b.snapshots.push_back(line);
    }
    return b.Build();
}

// Lines, length and snapshots disagree, two cover series tie on every
// key (R before V in the folder), a cover series of a lower mode and two
// corrosion series of mode 5 frame them.
TEST(DeviceData, SortModesByLinesLengthAndSnapshots)
{
    // P, Q and R differ in line count (3, 1, 2), readings per line (10, 40, 5) and snapshots (1,
    // 3, 0). T has mode 1 and comes first in every case, and the corrosion series come last.
    const struct
    {
        const char *name;
        int kind;
        std::vector<std::uint8_t> block;
    } series[] = {
        {"P", 1, ScanBlock(2, 3, 10, 1)},    {"Q", 1, ScanBlock(2, 1, 40, 3)}, {"R", 1, ScanBlock(2, 2, 5, 0)},
        {"S2", 2, CorrosionBlock(5, 2, 30)}, {"T", 1, ScanBlock(1, 5, 5, 2)},  {"V", 1, ScanBlock(2, 2, 5, 0)},
        {"S1", 2, CorrosionBlock(5, 1, 20)},
    };
    const struct
    {
        int mode;
        QStringList order;
    } cases[] = {
        {9, {u"T"_s, u"Q"_s, u"R"_s, u"V"_s, u"P"_s, u"S1"_s, u"S2"_s}},
        {10, {u"T"_s, u"P"_s, u"R"_s, u"V"_s, u"Q"_s, u"S2"_s, u"S1"_s}},
        {11, {u"T"_s, u"R"_s, u"V"_s, u"P"_s, u"Q"_s, u"S1"_s, u"S2"_s}},
        {12, {u"T"_s, u"Q"_s, u"P"_s, u"R"_s, u"V"_s, u"S2"_s, u"S1"_s}},
        // Corrosion series have no snapshots: equal, in folder order.
        {13, {u"T"_s, u"R"_s, u"V"_s, u"P"_s, u"Q"_s, u"S2"_s, u"S1"_s}},
        {14, {u"T"_s, u"Q"_s, u"P"_s, u"R"_s, u"V"_s, u"S2"_s, u"S1"_s}},
    };
    // No owner is attached here, so Sort is also exercised without a document. Mode 9, for
    // example, expects line counts ascending among the mode-2 cover series, Q(1), R(2), V(2),
    // P(3), with the tied R and V kept in folder order.
    for (const auto &c : cases) {
        CDeviceData folder;
        for (const auto &s : series) {
            ASSERT_TRUE(AddBlock(folder, s.kind, s.block, QString::fromLatin1(s.name)));
        }
        folder.Sort(c.mode);
        EXPECT_EQ(Names(folder), c.order) << "mode " << c.mode;
    }
}

TEST(DeviceData, IndicesBeyondTheCountGiveDefaultsAndNegativeOnesThrow)
{
    CDeviceData folder;
    FillForSorting(folder);
    folder.GetSeries(0)->zoomX = 3;
    // Five series were added, so index 5 is the first one past the end, and each getter returns
    // its default instead of failing.
    EXPECT_EQ(folder.GetTime(5), 0u);
    EXPECT_EQ(folder.GetZoomX(5), 1);
    EXPECT_EQ(folder.GetZoomY(5), 1);
    EXPECT_EQ(folder.GetUnit(5), 4);
    EXPECT_EQ(folder.GetSeries(5), nullptr);
    EXPECT_TRUE(folder.GetFileName(5).isEmpty());
    EXPECT_TRUE(folder.IsZoomed(0));
    // Negative indices, by contrast, throw std::invalid_argument from getters and setters alike.
    EXPECT_THROW(folder.GetTime(-1), std::invalid_argument);
    EXPECT_THROW(folder.SetName(-1, QString()), std::invalid_argument);
}

TEST(DeviceData, SettersMarkTheProjectModifiedExceptAnUnchangedComment)
{
    CDeviceDoc doc;
    CDeviceData folder;
    folder.SetOwner(&doc);
    FillForSorting(folder);
    // Writing back the comment the series already holds must not count as a change.
    const QString comment = folder.GetComment(0);
    folder.SetComment(0, comment);
    folder.SetPath(QStringLiteral("\\x\\"));
    // SetPath and SetUnit are expected to leave the flag clear as well, although series 1 had unit
    // system 2. SetSelected is the first call here that marks the project.
    folder.SetUnit(1, 0);
    EXPECT_FALSE(doc.IsModified());
    folder.SetSelected(0, true);
    EXPECT_TRUE(doc.IsModified());

    doc.ClearModified();
    folder.SetComment(0, QStringLiteral("other"));
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(folder.GetComment(0), QStringLiteral("other"));

    doc.ClearModified();
    folder.SetZoomY(9, 2); // beyond the count: nothing to set, still marked
    EXPECT_TRUE(doc.IsModified());
}

class FolderWithData : public ::testing::Test
{
protected:
    // Loads one cover block and one corrosion block and sets view state on each that copies and
    // serialisation are expected to carry. It then sorts with mode 4, which leaves Slab before
    // Deck.
    void SetUp() override
    {
        folder.SetPath(QStringLiteral("\\site\\"));
        ASSERT_TRUE(AddBlock(folder, 1, CoverBlock(), QStringLiteral("Slab")));
        ASSERT_TRUE(AddBlock(folder, 2, CorrosionBlock(), QStringLiteral("Deck")));
        TMeasSeries &cover = *folder.GetSeries(0);
        cover.expanded = true;
        cover.zoomX = 4;
        cover.currentView = 3;
        cover.sourceText = QStringLiteral("download");
        TMeasSeries &corrosion = *folder.GetSeries(1);
        corrosion.statMode = 0;
        corrosion.flag2 = true;
        folder.Sort(4);
    }

    CDeviceData folder;
};

TEST_F(FolderWithData, AddingASeriesTakesTheBlocksTimeAndInstrumentTexts)
{
    // Goes through a const reference, so only const access to the folder is used.
    const CDeviceData &f = folder;
    ASSERT_EQ(Names(f), (QStringList{u"Slab"_s, u"Deck"_s}));
    const TMeasSeries &corrosion = *f.GetSeries(1);
    EXPECT_TRUE(corrosion.added);
    EXPECT_EQ(corrosion.addedValue, 0);
    EXPECT_EQ(corrosion.timeStamp, 1'700'000'000u);
    EXPECT_EQ(f.GetProductName(1), QStringLiteral("KR-6"));
    // Stored again, the series carries the texts of its instrument.
    EXPECT_EQ(corrosion.corrosion->GetWriterTexts().Text(4), QStringLiteral("KR-6"));
    EXPECT_EQ(f.GetComment(1), QStringLiteral("corrosion comment"));
}

TEST_F(FolderWithData, ACopyHoldsNewSeriesWithTheSameDataAndState)
{
    CDeviceDoc doc;
    folder.SetOwner(&doc);
    // The copy keeps the same owner document and path but holds its own series objects, as the
    // pointer comparisons below check.
    CDeviceData copy(folder);
    EXPECT_EQ(copy.GetOwner(), &doc);
    EXPECT_EQ(copy.GetPath(), folder.GetPath());
    EXPECT_EQ(copy.GetSortMode(), 4);
    ASSERT_EQ(Names(copy), Names(folder));
    for (int i = 0; i < 2; ++i) {
        EXPECT_NE(copy.GetSeries(i), folder.GetSeries(i));
    }
    EXPECT_TRUE(copy.IsExpanded(0));
    EXPECT_EQ(copy.GetZoomX(0), 4);
    EXPECT_EQ(copy.GetCurrentView(0), 3);
    EXPECT_EQ(copy.GetSeries(0)->sourceText, QStringLiteral("download"));
    EXPECT_EQ(copy.GetStatMode(1), 0);
    EXPECT_TRUE(copy.GetSeries(1)->flag2);
    EXPECT_EQ(copy.GetSeries(1)->corrosion->GetComments().size(), 2u);
    // Same data, byte for byte, as the folder block shows them.
    EXPECT_EQ(FolderBytes(copy), FolderBytes(folder));

    CDeviceData assigned;
    assigned = folder;
    EXPECT_EQ(FolderBytes(assigned), FolderBytes(folder));
    assigned = assigned; // a folder assigned to itself keeps its series
    EXPECT_EQ(assigned.GetSeriesCount(), 2);
}

TEST_F(FolderWithData, AFolderBlockWithADamagedRecordAddsNothing)
{
    // good holds both series of the fixture folder. target already owns one series and has sort
    // mode 0, which a failed load must leave untouched.
    const QByteArray good = FolderBytes(folder);
    CDeviceData target;
    ASSERT_TRUE(AddBlock(target, 2, CorrosionBlock(), QStringLiteral("kept")));

    // Cut inside the second series' block, and a record of an unknown kind.
    CDeviceData single;
    ASSERT_TRUE(AddBlock(single, 1, CoverBlock(1, 5), QStringLiteral("x")));
    QByteArray singleBytes = FolderBytes(single);
    // count(4) sort(1) name "x"(1+2+2) source ""(3) expanded(1) view(1) flag(1) zooms(4) -> kind
    const int kindOffset = 4 + 1 + 5 + 3 + 1 + 1 + 1 + 4;
    // The byte at offset 20 (4+1+5+3+1+1+1+4) is the kind of the single series, 1 for a cover
    // series, and 3 is written over it.
    ASSERT_EQ(singleBytes.at(kindOffset), 1);
    singleBytes[kindOffset] = 3;

    // One input is cut ten bytes short inside the second series, the other has the bad kind. Both
    // must make Serialize with version 5 return false without appending any series or changing the
    // sort mode.
    for (const QByteArray &bad : {good.left(good.size() - 10), singleBytes}) {
        auto archive = LoadArchive(bad);
        EXPECT_FALSE(target.Serialize(*archive, 5));
        EXPECT_EQ(Names(target), QStringList{u"kept"_s});
        EXPECT_EQ(target.GetSortMode(), 0);
    }
    // A successful load appends after the existing series and takes the sort mode stored in the
    // block, 4 here.
    auto archive = LoadArchive(good);
    EXPECT_TRUE(target.Serialize(*archive, 5));
    EXPECT_EQ(Names(target), (QStringList{u"kept"_s, u"Slab"_s, u"Deck"_s}));
    EXPECT_EQ(target.GetSortMode(), 4);
}

TEST_F(FolderWithData, ASelectionWritesOnlyTheChosenSeries)
{
    // With this selection only the second series, Deck, is written and read back.
    const CDeviceData::TSelection selection{0, 1};
    const QByteArray bytes = FolderBytes(folder, &selection);
    CDeviceData target;
    auto archive = LoadArchive(bytes);
    ASSERT_TRUE(target.Serialize(*archive, 5));
    EXPECT_EQ(Names(target), QStringList{u"Deck"_s});
}

TEST_F(FolderWithData, CoverValuesOnlyAtBarPeaks)
{
    CCovermeterData &store = *folder.GetSeries(0)->cover;
    TCoverReading *peak = store.GetReading(1, 50);
    ASSERT_NE(peak, nullptr);
    ASSERT_FALSE(peak->IsPeak());
    double value = -1;
    bool masked = true;
    EXPECT_FALSE(folder.GetCoverValue(0, 1, 50, &value, &masked));
    EXPECT_EQ(value, 255.0);
    EXPECT_FALSE(masked);

    // Once the reading is marked as a peak, the stored cover of 345 comes back as 34.5, a tenth of
    // the raw value, and the masked mark is reported.
    peak->barState = BarStatePeak;
    peak->cover = 345;
    peak->marks |= MarkMasked;
    EXPECT_TRUE(folder.GetCoverValue(0, 1, 50, &value, &masked));
    EXPECT_DOUBLE_EQ(value, 34.5);
    EXPECT_TRUE(masked);

    // A position past the line's readings returns false with value 255, and a corrosion series
    // returns false.
    EXPECT_FALSE(folder.GetCoverValue(0, 1, 5000, &value));
    EXPECT_EQ(value, 255.0);
    EXPECT_FALSE(folder.GetCoverValue(1, 0, 0, &value)) << "a corrosion series has no covers";

    std::int32_t first = -1;
    std::int32_t last = -1;
    folder.GetPositionRange(0, 0, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 199);
    folder.GetPositionRange(0, 1, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
}

} // namespace

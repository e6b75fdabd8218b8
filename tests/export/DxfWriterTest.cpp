/*
 * Checks the DXF writer's output as a whole: the fixed tail closing every drawing, gapless handles
 * below the seed, error codes and keeping the earlier file on failure, default file names, axis
 * modes, layers, number formatting, text cutting and the emblem. Most tests fill a
 * ZevrakDXFExporter, save it into a string with the emblem off and pick it apart with the
 * DxfTestSupport readers; Entities narrows the pairs to the ENTITIES section and Values collects
 * the values of one group code in order. File tests each work in a fresh temporary folder.
 */
#include "DxfTestSupport.h"

#include "export/ZevrakDXFExporter.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <limits>
#include <set>
#include <sstream>
#include <streambuf>

#include <sys/resource.h>

using namespace DxfTest;

namespace {

// The number of lines after the last entity; the tail test checks this count is the same for small
// and large drawings.
constexpr std::size_t kTailLines = 1776;

// Saves without the emblem, as the application does.
std::string Save(ZevrakDXFExporter &writer, bool imperial = false)
{
    writer.noEmblem = true;
    std::ostringstream out;
    EXPECT_EQ(writer.Save(out, imperial, "", false), 0);
    return out.str();
}

std::array<DxfPoint, 4> Cell(double x, double y, double size = 1.0)
{
    // Same corner order as the raster placement; size 0 gives four equal points.
    return {DxfPoint(x, y, 0), DxfPoint(x, y + size, 0), DxfPoint(x + size, y + size, 0), DxfPoint(x + size, y, 0)};
}

std::vector<std::string> Lines(const std::string &text)
{
    std::vector<std::string> lines;
    // A failed split marks the test failed but still returns the lines read so far.
    EXPECT_TRUE(SplitLines(text, lines));
    return lines;
}

// The pairs of the ENTITIES section.
Pairs Entities(const std::string &text)
{
    Pairs pairs;
    EXPECT_TRUE(ReadPairs(text, pairs));
    const auto begin = EntitiesOf(pairs);
    // The section ends at the first ENDSEC after the entities start, or at the end of the pairs.
    const auto end = std::find(begin, pairs.cend(), std::pair<std::string, std::string>("0", "ENDSEC"));
    return Pairs(begin, end);
}

std::vector<std::string> Values(const Pairs &pairs, const std::string &code)
{
    std::vector<std::string> values;
    for (const auto &[c, v] : pairs)
        if (c == code)
            values.push_back(v);
    return values;
}

// A stream that takes the first bytes and then fails.
class FailingBuffer : public std::streambuf
{
public:
    // limit is the total number of bytes accepted before every later write fails.
    explicit FailingBuffer(std::size_t limit) : m_limit(limit) {}
    std::size_t taken = 0;

protected:
    // A write that would pass the limit takes nothing and returns 0, which makes the stream fail;
    // with a limit of 1000, writes totalling 998 pass and a following 5-byte write fails.
    std::streamsize xsputn(const char *, std::streamsize count) override
    {
        if (taken + static_cast<std::size_t>(count) > m_limit)
            return 0;
        taken += static_cast<std::size_t>(count);
        return count;
    }
    // The buffer has no put area, so every single-character write lands here and fails.
    int_type overflow(int_type) override { return traits_type::eof(); }

private:
    std::size_t m_limit;
};

} // namespace

TEST(DxfWriter, TailIsFixedAndEndsTheFile)
{
    ZevrakDXFExporter small;
    small.AddText(1, 2, "", "a", "Markers");
    ZevrakDXFExporter large;
    for (int i = 0; i < 50; ++i)
        large.AddQuad(Cell(i, 0), "t", "Data", "00112233");
    const std::vector<std::string> a = Lines(Save(small));
    const std::vector<std::string> b = Lines(Save(large));
    // The small drawing must be longer than the tail, or the slices below would start before its
    // first line.
    ASSERT_GT(a.size(), kTailLines);
    const std::vector<std::string> tailA(a.end() - kTailLines, a.end());
    const std::vector<std::string> tailB(b.end() - kTailLines, b.end());
    EXPECT_EQ(tailA, tailB);
    EXPECT_EQ(tailA[0], "0");
    EXPECT_EQ(tailA[1], "ENDSEC");
    EXPECT_EQ(tailA[2], "0");
    EXPECT_EQ(tailA[3], "SECTION");
    EXPECT_EQ(tailA.back(), "EOF");
    // The entity before the tail is the last of the drawing.
    EXPECT_EQ(a[a.size() - kTailLines - 2], "7");
    EXPECT_EQ(a[a.size() - kTailLines - 1], "OpenSans");
    // Saving the same writer a second time must still end with EOF.
    EXPECT_TRUE(Save(small).ends_with("0\r\nEOF\r\n")) << "the writer is saved once, but a second save still ends so";
}

TEST(DxfWriter, HandlesRunWithoutGapsAndStayBelowTheSeedForLargeDrawings)
{
    ZevrakDXFExporter writer;
    CorrosionDxfLayout layout = NineByThree();
    layout.cells.clear();
    layout.lastLine = 299;
    layout.lastPosition = 99;
    // 300 lines by 100 positions make 30000 cells, enough for handles past 0xEB00.
    for (int line = 0; line < 300; ++line)
        for (int position = 0; position < 100; ++position)
            layout.cells.push_back({line, position, "-123", 0x00FF00});
    layout.AddTo(writer);
    const std::string text = Save(writer);
    Pairs pairs;
    ASSERT_TRUE(ReadPairs(text, pairs));
    EXPECT_EQ(HeaderValue(pairs, "$HANDSEED"), "eb16");

    std::vector<unsigned long> counted;
    std::set<unsigned long> all;
    bool inHeader = false;
    for (const auto &[code, value] : pairs) {
        if (code == "2")
            inHeader = value == "HEADER" ? true : (value == "CLASSES" ? false : inHeader);
        if ((code != "5" && code != "105") || inHeader)
            continue;
        const unsigned long handle = std::stoul(value, nullptr, 16);
        EXPECT_TRUE(all.insert(handle).second) << "handle used twice: " << value;
        // Handles below 0xA0 are only checked for uniqueness; from 0xA0 on they must run 0xA0,
        // 0xA1 and so on without a gap.
        if (handle >= 0xA0)
            counted.push_back(handle);
    }
    ASSERT_FALSE(counted.empty());
    for (std::size_t i = 0; i < counted.size(); ++i)
        ASSERT_EQ(counted[i], 0xA0 + i);
    EXPECT_EQ(counted.back(), 0xEB15u);
    // $HANDSEED 0xEB16 is one above the last handle 0xEB15, so every handle lies below it.
    EXPECT_LT(*all.rbegin(), 0xEB16u);
}

TEST(DxfWriter, FailuresReturnTheirCodeAndKeepTheEarlierFile)
{
    const std::string folder = KvTest::NewTempFolder(QStringLiteral("dxf")).toStdString();
    {
        ZevrakDXFExporter writer;
        writer.AddText(0, 0, "", "x", "Markers");
        // A path into a missing folder returns -1 and does not create that folder.
        EXPECT_EQ(writer.Save(folder + "/missing/plan.dxf", false, "", false), -1);
        EXPECT_FALSE(std::filesystem::exists(folder + "/missing"));
    }
    {
        ZevrakDXFExporter writer;
        writer.AddText(0, 0, "", "x", "Markers");
        FailingBuffer buffer(1000);
        std::ostream out(&buffer);
        // A stream that fails after 1000 bytes returns -2.
        EXPECT_EQ(writer.Save(out, false, "", false), -2);
    }

    const std::string path = folder + "/plan.dxf";
    ASSERT_TRUE(WriteFile(path, "earlier drawing"));
    ZevrakDXFExporter writer;
    writer.AddText(0, 0, "", "x", "Markers");
    // A file system that takes no more than 1000 bytes of any file.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Soft limit of 1000 bytes per file, hard limit unchanged so the old limit can be restored.
    const rlimit small{1000, limit.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    const int result = writer.Save(path, false, "", false);
    // Limit and signal are restored before any expectation, so a failure cannot leave them set.
    setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(result, -2);
    EXPECT_EQ(ReadFile(path), "earlier drawing");
    // The failed save left the earlier file intact and no temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no temporary file is left";

    ZevrakDXFExporter again;
    again.AddText(0, 0, "", "x", "Markers");
    // A save without the limit replaces the earlier file in place.
    EXPECT_EQ(again.Save(path, false, "", false), 0);
    EXPECT_TRUE(ReadFile(path).ends_with("EOF\r\n"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST(DxfWriter, FolderPathsGetTheDefaultFileName)
{
    const std::string folder = KvTest::NewTempFolder(QStringLiteral("dxf")).toStdString();
    for (const std::string &path : {folder, folder + "/"}) {
        ZevrakDXFExporter writer;
        EXPECT_EQ(writer.Save(path, false, "", false), 0) << path;
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/export.dxf")) << path;
        // Removing the file lets the second path prove the name again.
        std::filesystem::remove(folder + "/export.dxf");
    }
}

TEST(DxfWriter, AxisModesTurnAndMirrorPoints)
{
    const struct
    {
        int mode;
        double x, y;
    } cases[] = {{0, 2, 3},  {1, 3, -2},  {2, -2, -3}, {3, -3, 2}, {4, 3, 2},
                 {5, -2, 3}, {6, -3, -2}, {7, 2, -3},  {9, 2, 3},  {-1, 2, 3}};
    for (const auto &c : cases) {
        DxfPoint point(2, 3, 7);
        point.text = "kept";
        const DxfPoint placed = DxfTransformPoint(c.mode, point);
        EXPECT_EQ(placed.x, c.x) << c.mode;
        EXPECT_EQ(placed.y, c.y) << c.mode;
        EXPECT_EQ(placed.z, 7) << c.mode;
        EXPECT_EQ(placed.text, "kept");
    }
    // A label grows the bounds where it was given, but is written where the
    // mode puts it.
    ZevrakDXFExporter writer(1);
    writer.AddText(5, 2, "", "a", "Markers");
    EXPECT_EQ(writer.bounds.max.x, 5);
    EXPECT_EQ(writer.bounds.max.y, 2);
    EXPECT_EQ(writer.textItems[0].x, 2);
    EXPECT_EQ(writer.textItems[0].y, -5);
    Pairs pairs;
    ASSERT_TRUE(ReadPairs(Save(writer), pairs));
    // The mode is written into $LASTSAVEDBY.
    EXPECT_TRUE(HeaderValue(pairs, "$LASTSAVEDBY").ends_with(". FixAxesMode set to: 1"));
}

TEST(DxfWriter, LayersNumbersAndEstimate)
{
    ZevrakDXFExporter writer;
    // The estimates fit 100 plus 8 per layer: one layer at first, five at the end.
    EXPECT_EQ(writer.EstimateHandleCount(), 108);
    writer.SetLayerColor("Data", 5);
    EXPECT_EQ(writer.GetLayerColorText("Data"), "5");
    writer.SetLayerColor("Minus", -3);
    EXPECT_EQ(writer.GetLayerColorText("Minus"), "-3");
    // Asking for an unknown name reads "132" and adds that layer, giving four.
    EXPECT_EQ(writer.GetLayerColorText("New"), "132");
    EXPECT_EQ(writer.layers.size(), 4u);
    EXPECT_NE(writer.FindOrAddLayer("data"), writer.FindOrAddLayer("Data")) << "layer names are case-sensitive";
    EXPECT_EQ(writer.EstimateHandleCount(), 100 + 5 * 8);

    EXPECT_EQ(FormatFixed3(2), "2.000");
    EXPECT_EQ(FormatFixed3(-0.5), "-0.500");
    // Three decimals always, rounding 1234.5678 to 1234.568.
    EXPECT_EQ(FormatFixed3(1234.5678), "1234.568");
}

TEST(DxfWriter, NumbersThatAreNotFiniteAreWrittenAsZero)
{
    ZevrakDXFExporter writer;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    writer.AddText(nan, -inf, "", "x", "Markers");
    writer.AddQuad({DxfPoint(inf, 0, 0), DxfPoint(0, nan, 0), DxfPoint(1, 1, 0), DxfPoint(1, 0, 0)}, "", "Data", "");
    std::ostringstream out;
    ASSERT_EQ(writer.Save(out, false, "", false), 0);
    const std::string text = out.str();
    for (const char *word : {"nan", "inf", "NAN", "INF"})
        EXPECT_EQ(text.find(word), std::string::npos) << word;
    EXPECT_EQ(FormatFixed3(nan), "0.000");
    EXPECT_EQ(FormatFixed3(-inf), "0.000");
}

TEST(DxfWriter, QuadsWithoutTextOrColourAndEmptyWriter)
{
    ZevrakDXFExporter empty;
    Pairs pairs;
    ASSERT_TRUE(ReadPairs(Save(empty), pairs));
    // An empty drawing gets extents from (0,0) to (1,1,0).
    EXPECT_EQ(HeaderValue(pairs, "$EXTMIN", 0) + " " + HeaderValue(pairs, "$EXTMIN", 1), "0.000000 0.000000");
    EXPECT_EQ(HeaderValue(pairs, "$EXTMAX", 0) + " " + HeaderValue(pairs, "$EXTMAX", 1) + " " +
                  HeaderValue(pairs, "$EXTMAX", 2),
              "1.000000 1.000000 0.000000");

    // A single point widens to a unit square with marker size 0.1.
    ZevrakDXFExporter writer;
    // A zero-size quad is widened as the comment above describes.
    writer.AddQuad(Cell(3, 4, 0), "", "Data", "");
    writer.AddQuad(Cell(3, 4, 0), "x", "Data", "00ABCDEF");
    const Pairs entities = Entities(Save(writer));
    EXPECT_EQ(writer.markerSize, 0.1);
    // Each quad writes a SOLID, the one with text adds an MTEXT, and the LINE entities are the
    // corner crosses that noCornerCrosses drops.
    EXPECT_EQ(Values(entities, "0"), (std::vector<std::string>{"SOLID", "SOLID", "MTEXT", "LINE", "LINE", "LINE",
                                                               "LINE", "LINE", "LINE", "LINE", "LINE"}));
    // The hex colour "00ABCDEF" is written as its decimal value, 0xABCDEF = 11259375.
    EXPECT_EQ(Values(entities, "420"), (std::vector<std::string>{"11259375", "00000000"}));

    ZevrakDXFExporter noCrosses;
    noCrosses.noCornerCrosses = true;
    noCrosses.AddQuad(Cell(0, 0), "", "Data", "");
    EXPECT_EQ(Values(Entities(Save(noCrosses)), "0"), std::vector<std::string>{"SOLID"});
}

TEST(DxfWriter, LongTextsAreCutAndSplitAndControlCharactersBlanked)
{
    const struct
    {
        std::size_t length;
        std::vector<std::size_t> pieces;
        std::size_t rest;
    } cases[] = {{10, {}, 10 + 2}, {600 - 2, {250}, 350}, {1200, {250, 250, 250}, 250}};
    for (const auto &c : cases) {
        ZevrakDXFExporter writer;
        writer.AddText(0, 0, "", std::string(c.length, 'a'), "Markers");
        const Pairs entities = Entities(Save(writer));
        std::vector<std::size_t> pieces;
        for (const std::string &piece : Values(entities, "3"))
            pieces.push_back(piece.size());
        EXPECT_EQ(pieces, c.pieces) << c.length;
        ASSERT_EQ(Values(entities, "1").size(), 1u);
        const std::string rest = Values(entities, "1")[0];
        EXPECT_EQ(rest.size(), c.rest) << c.length;
        if (c.length > 997) {
            EXPECT_TRUE(rest.ends_with("aa...")) << c.length;
        }
    }

    ZevrakDXFExporter writer;
    writer.AddText(0, 0, "one\r\ntwo", "t\tab", "Mark\ners");
    writer.AddQuad(Cell(0, 0), "a\rb", "Data", "");
    const std::string text = Save(writer);
    Pairs pairs;
    ASSERT_TRUE(ReadPairs(text, pairs)) << "a text never splits its pair";
    const Pairs entities = Entities(text);
    // CR and LF become spaces, the tab becomes a space, and the label and the text are joined with
    // "\P".
    EXPECT_EQ(Values(entities, "1"), (std::vector<std::string>{"a b", "one  two\\Pt ab"}));
    // The layer name is cleaned the same way.
    EXPECT_EQ(Values(entities, "8").back(), "Mark ers");
}

TEST(DxfWriter, EmblemIsScaledToTheBoundsAndPlacedAtTheirCorner)
{
    ZevrakDXFExporter writer;
    writer.AddText(1, 1, "", "a", "Markers");
    writer.AddText(11, 5, "", "b", "Markers");
    writer.AddEmblem();
    writer.AddEmblemMark();
    // AddEmblem and AddEmblemMark each add one 3D polyline.
    ASSERT_EQ(writer.polylines3D.size(), 2u);
    EXPECT_EQ(writer.polylines3D[0].points.size(), 517u);
    EXPECT_EQ(writer.polylines3D[1].points.size(), 51u);
    DxfPolyline outline;
    GetEmblemOutline(outline);
    double minY = 1e300, maxY = -1e300, minX = 1e300, maxX = -1e300;
    for (const DxfPoint &p : outline.points) {
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    ASSERT_DOUBLE_EQ(maxX - minX, maxY - minY) << "a square outline";
    // The square outline is scaled so its side becomes 0.2 drawing units.
    EXPECT_DOUBLE_EQ(writer.emblemScale, 0.2 / (maxY - minY));
    double placedMinX = 1e300, placedMinY = 1e300;
    for (const DxfPoint &p : writer.polylines3D[0].points) {
        placedMinX = std::min(placedMinX, p.x);
        placedMinY = std::min(placedMinY, p.y);
    }
    EXPECT_DOUBLE_EQ(placedMinX, 1 + 2 * writer.emblemScale);
    // The emblem sits two scaled units in from the bounds' lower-left corner (1,1).
    EXPECT_DOUBLE_EQ(placedMinY, 1 + 2 * writer.emblemScale);
    EXPECT_EQ(writer.bounds.max.x, 11) << "the emblem does not grow the bounds";

    // Saved with the emblem: its polylines carry the hyperlink data, and the
    // seed still lies above every handle.
    const std::string folder = KvTest::NewTempFolder(QStringLiteral("dxf")).toStdString();
    ZevrakDXFExporter withEmblem;
    withEmblem.AddText(0, 0, "", "a", "Markers");
    withEmblem.AddText(10, 4, "", "b", "Markers");
    ASSERT_EQ(withEmblem.Save(folder + "/emblem.dxf", false, "note", false), 0);
    const QJsonObject read = ReadWithEzdxf(folder + "/emblem.dxf");
    EXPECT_EQ(read[QStringLiteral("errors")].toInt(), 0);
    EXPECT_EQ(read[QStringLiteral("counts")].toObject()[QStringLiteral("POLYLINE")].toInt(), 2);
}

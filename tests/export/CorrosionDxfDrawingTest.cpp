/*
 * Checks the DXF export of a corrosion series byte for byte and through the ezdxf reader.
 * SaveToText renders a layout to text, and ReadPairs splits that text into group code/value pairs,
 * which HeaderValue and EntitiesOf search. ReadWithEzdxf gives a written file to the reader and
 * returns what it found as JSON. The tests cover the exact layer table and header, the first
 * cell's geometry and label, metres against feet, colour text, and a series without readings.
 */
#include "DxfTestSupport.h"

#include "tests/support/TestEnv.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace DxfTest;

namespace {

// The lines of one record as the file must hold them.
std::string Record(std::initializer_list<const char *> lines)
{
    // Every line, the last included, ends in CR LF, so records placed one after another match a
    // contiguous stretch of the file.
    std::string text;
    for (const char *line : lines)
        text += std::string(line) + "\r\n";
    return text;
}

std::string WriterLayer(const char *handle, const char *name, const char *colour)
{
    // Writer-made layers pad group codes to three characters (e.g. "  0"), unlike the template's
    // layer 0 record in the test below, which uses bare codes.
    return Record({"  0", "LAYER",
                   "  5", handle,
                   "330", "1",
                   "100", "AcDbSymbolTableRecord",
                   "100", "AcDbLayerTableRecord",
                   "  2", name,
                   " 70", "0",
                   " 62", colour,
                   "6",   "Continuous",
                   "370", "-3",
                   "390", "13",
                   "347", "21"});
}

using Texts = std::vector<std::string>;

Texts Strings(const QJsonValue &value)
{
    // A value that is not an array gives an empty list.
    Texts list;
    for (const QJsonValue &item : value.toArray())
        list.push_back(item.toString().toStdString());
    return list;
}

} // namespace

TEST(CorrosionDxfDrawing, LayerTableHeaderAndNumbersAreWrittenExactly)
{
    const std::string text = SaveToText(NineByThree());
    Pairs pairs;
    ASSERT_TRUE(ReadPairs(text, pairs)) << "every line must end in CR LF and pair up";

    // The layer table must appear as one block: the template's layer 0 with colour 7 and bare
    // codes, then the five writer layers with handles a0 to a4, then ENDTAB.
    const std::string layers = Record({"0",   "LAYER",
                                       "5",   "27",
                                       "330", "1",
                                       "100", "AcDbSymbolTableRecord",
                                       "100", "AcDbLayerTableRecord",
                                       "2",   "0",
                                       "70",  "0",
                                       "62",  "7",
                                       "6",   "Continuous",
                                       "370", "-3",
                                       "390", "13",
                                       "347", "21"}) +
                               WriterLayer("a0", "Indicators", "0") + WriterLayer("a1", "Data", "0") +
                               WriterLayer("a2", "Markers", "132") + WriterLayer("a3", "ReportURL", "132") +
                               WriterLayer("a4", "BoundingBox", "7") + Record({"  0", "ENDTAB"});
    EXPECT_NE(text.find(layers), std::string::npos);
    EXPECT_NE(text.find(Record({"  0", "APPID", "  5", "a5", "330", "3", "100", "AcDbSymbolTableRecord", "100",
                                "AcDbRegAppTableRecord", "  2", "PE_URL", " 70", "0"})),
              std::string::npos);
    // The comment group, then the head.
    EXPECT_EQ(text.find("999\r\nZevrakDXFExporter_"), 0u);
    // "999\r\n" fills offsets 0 to 4, so searching from 5 finds the CR LF that ends the comment
    // text, and the head starts just after it.
    const std::size_t head = text.find("\r\n", 5) + 2;
    EXPECT_EQ(text.find(Record({"0", "SECTION", "  2", "HEADER", "  9", "$ACADVER", "  1", "AC1027"})), head);

    EXPECT_EQ(HeaderValue(pairs, "$HANDSEED"), "c483");
    EXPECT_EQ(HeaderValue(pairs, "$INSUNITS"), "6");
    EXPECT_EQ(HeaderValue(pairs, "$MEASUREMENT"), "1");
    EXPECT_EQ(HeaderValue(pairs, "$DWGCODEPAGE"), "ANSI_1252");
    EXPECT_EQ(HeaderValue(pairs, "$EXTMIN", 0), "0.000000");
    // 0.45 and 1.35 are three and nine cells of 0.15, the cell size the first cell's corners show.
    EXPECT_EQ(HeaderValue(pairs, "$EXTMAX", 0), "0.450000");
    EXPECT_EQ(HeaderValue(pairs, "$EXTMAX", 1), "1.350000");
    EXPECT_EQ(HeaderValue(pairs, "$LIMMAX", 0), "420.0") << "fixed reals of the template stay as they are";

    // The first cell, line 0 at the top: true colour of pure red, corners in
    // the stored order 0, 1, 3, 2, and its label: marker size 0.045 (a tenth
    // of the width), text height 0.045 x 0.05 x 3, moved left by two of its
    // four letters from the cell's middle.
    const std::string firstCell =
        Record({"0",   "SOLID",    "5",   "a6",        "330", "17",         "100", "AcDbEntity", "8",  "Data",
                "420", "16711680", "100", "AcDbTrace", "10",  "0.000000",   "20",  "1.200000",   "30", "0.000000",
                "11",  "0.000000", "21",  "1.350000",  "31",  "0.000000",   "12",  "0.150000",   "22", "1.200000",
                "32",  "0.000000", "13",  "0.150000",  "23",  "1.350000",   "33",  "0.000000",   "0",  "MTEXT",
                "5",   "a7",       "330", "17",        "100", "AcDbEntity", "8",   "Data",       "72", "1",
                "73",  "0",        "420", "00000000",  "100", "AcDbMText",  "10",  "0.061500",   "20", "1.275000",
                "30",  "0.0",      "40",  "0.006750",  "71",  "4",          "41",  "8.0",        "1",  "-550",
                "7",   "OpenSans"});
    // The label's x 0.0615 is the cell's middle 0.075 minus two letters of 0.00675, and its y
    // 1.275 is the cell's vertical middle. The cell must follow the ENTITIES header directly.
    EXPECT_NE(text.find(Record({"  0", "SECTION", "  2", "ENTITIES"}) + firstCell), std::string::npos);
}

TEST(CorrosionDxfDrawing, EzdxfReadsAndAuditsTheDrawing)
{
    const std::string folder = KvTest::NewTempFolder(QStringLiteral("dxf")).toStdString();
    struct Case
    {
        bool lineZeroAtBottom;
        double firstCellBottom;
        Texts labels;
    };
    const Case cases[] = {
        {false, 1.2, {"\\P0.000m / 0.000m", "\\P0.000m / 1.350m", "\\P0.450m / 0.000m", "\\P0.450m / 1.350m"}},
        {true, 0.0, {"\\P0.000m / 1.350m", "\\P0.000m / 0.000m", "\\P0.450m / 1.350m", "\\P0.450m / 0.000m"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lineZeroAtBottom ? "line 0 at the bottom" : "line 0 at the top");
        const std::string path = folder + "/series.dxf";
        ASSERT_TRUE(WriteFile(path, SaveToText(NineByThree(false, c.lineZeroAtBottom))));
        const QJsonObject read = ReadWithEzdxf(path);
        // A "failure" key means the reader could not load the file; its message is printed with
        // the failed assertion.
        ASSERT_FALSE(read.contains(QStringLiteral("failure")))
            << read[QStringLiteral("failure")].toString().toStdString();
        EXPECT_EQ(read[QStringLiteral("errors")].toInt(), 0);
        const QJsonObject counts = read[QStringLiteral("counts")].toObject();
        // 27 solids, one per cell of the nine-by-three grid; counts.size() of 4 rules out any
        // other entity type.
        EXPECT_EQ(counts[QStringLiteral("SOLID")].toInt(), 27);
        EXPECT_EQ(counts[QStringLiteral("MTEXT")].toInt(), 31);
        EXPECT_EQ(counts[QStringLiteral("LWPOLYLINE")].toInt(), 4);
        EXPECT_EQ(counts[QStringLiteral("LINE")].toInt(), 8);
        EXPECT_EQ(counts.size(), 4);
        const QJsonArray corners = read[QStringLiteral("first_solid")].toArray();
        ASSERT_EQ(corners.size(), 4);
        // Expected corners follow the stored order of the first solid: left bottom, left top,
        // right bottom, right top.
        const double expected[4][2] = {{0, c.firstCellBottom},
                                       {0, c.firstCellBottom + 0.15},
                                       {0.15, c.firstCellBottom},
                                       {0.15, c.firstCellBottom + 0.15}};
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(corners[i].toArray()[0].toDouble(), expected[i][0], 1e-9) << i;
            EXPECT_NEAR(corners[i].toArray()[1].toDouble(), expected[i][1], 1e-9) << i;
        }
        EXPECT_EQ(read[QStringLiteral("solid_colours")].toArray()[0].toInt(), 0xFF0000);
        EXPECT_EQ(Strings(read[QStringLiteral("labels")]), c.labels);
        Texts layers = Strings(read[QStringLiteral("layers")]);
        layers.resize(std::min<std::size_t>(layers.size(), 6)); // the reader may add its own
        EXPECT_EQ(layers, (Texts{"0", "Indicators", "Data", "Markers", "ReportURL", "BoundingBox"}));
    }
}

TEST(CorrosionDxfDrawing, FeetDrawingSaysFeetInUnitsCellsAndLabels)
{
    const std::string text = SaveToText(NineByThree(true));
    Pairs pairs;
    ASSERT_TRUE(ReadPairs(text, pairs));
    // Feet give $INSUNITS 2 instead of 6 for metres, while $MEASUREMENT stays 1.
    EXPECT_EQ(HeaderValue(pairs, "$INSUNITS"), "2");
    EXPECT_EQ(HeaderValue(pairs, "$MEASUREMENT"), "1");
    // The third stored corner of the first cell is its right edge.
    const auto solid = std::find(EntitiesOf(pairs), pairs.cend(), std::pair<std::string, std::string>("0", "SOLID"));
    const auto right = std::find_if(solid, pairs.cend(), [](const auto &p) { return p.first == "12"; });
    ASSERT_NE(right, pairs.cend());
    // 0.15 m / 0.3048 = 0.492126 ft.
    EXPECT_EQ(right->second, "0.492126");

    const std::string folder = KvTest::NewTempFolder(QStringLiteral("dxf")).toStdString();
    ASSERT_TRUE(WriteFile(folder + "/feet.dxf", text));
    const QJsonObject read = ReadWithEzdxf(folder + "/feet.dxf");
    EXPECT_EQ(read[QStringLiteral("errors")].toInt(), 0);
    // 0.45 m is 1.476 ft and 1.35 m is 4.429 ft, each rounded to three places.
    EXPECT_EQ(Strings(read[QStringLiteral("labels")]),
              (Texts{"\\P0.000' / 0.000'", "\\P0.000' / 4.429'", "\\P1.476' / 0.000'", "\\P1.476' / 4.429'"}));
}

TEST(CorrosionDxfDrawing, ColourTextIsRedGreenBlueOfTheWindowsColour)
{
    // The input is a Windows colour 0x00BBGGRR, and the output is "00" then red, green, blue:
    // 0x0000FF has red FF and gives "00FF0000"; 0x123456 has red 56, green 34, blue 12 and gives
    // "00563412".
    EXPECT_EQ(CorrosionDxfLayout::ColourText(0x0000FF), "00FF0000");
    EXPECT_EQ(CorrosionDxfLayout::ColourText(0x123456), "00563412");
}

TEST(CorrosionDxfDrawing, SeriesWithoutReadingsGetsLabelsOverOneCellAndNoCells)
{
    CorrosionDxfLayout layout;
    layout.spacingXmm = 200.0;
    layout.spacingYmm = 100.0;
    const std::string text = SaveToText(layout);
    Pairs pairs;
    ASSERT_TRUE(ReadPairs(text, pairs));
    EXPECT_EQ(std::count(EntitiesOf(pairs), pairs.cend(), std::pair<std::string, std::string>("0", "SOLID")), 0);
    std::vector<std::string> labels;
    // Labels are the group 1 values that start with \P; rfind at position 0 is a starts-with test.
    for (const auto &[code, value] : pairs)
        if (code == "1" && value.rfind("\\P", 0) == 0)
            labels.push_back(value);
    // With no readings the four labels span one cell across, 200 mm giving 0.200 m.
    EXPECT_EQ(labels, (std::vector<std::string>{"\\P0.000m / 0.000m", "\\P0.000m / 0.000m", "\\P0.200m / 0.000m",
                                                "\\P0.200m / 0.000m"}));
}

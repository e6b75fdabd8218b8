#include "CorrosionFixture.h"
#include "TextBoxes.h"

#include "platform/draw/QtDc.h"
#include "platform/draw/RecordingDc.h"
#include "views/CorrosionAreaScan.h"
#include "views/Kardo6Scheme.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <cmath>
#include <set>

namespace {

// Three lines of four readings, 150 mm apart both ways, thresholds -600 and
// 100, the default scale, the dark look.
class CorrosionMap : public ::testing::Test, public CorrosionFixture
{
protected:
    void SetUp() override
    {
        GetColorScheme()->SetDark(true);
        // The colours expected below are those of palette 0.
        Edit([](TCorrosionParams &p) { p.palette = 0; });
        const int values[3][4] = {{-700, -550, -450, 150}, {-100, -300, 1000, 2550}, {-350, -350, -600, 100}};
        for (int line = 0; line < 3; ++line) {
            for (int p = 0; p < 4; ++p) {
                Add(line, p, values[line][p], line == 2 && p < 2 ? 1 : 0);
            }
        }
        SetComment(1, QStringLiteral("Crack"));
    }

    std::unique_ptr<CorrosionAreaScan> MakeMap(bool limitToData = true)
    {
        auto map = std::make_unique<CorrosionAreaScan>(store.get());
        map->SetLimitToData(limitToData);
        // The set is keyed by (line, position), while PointOfCell and GetReading take the position
        // first.
        map->SetSelection([this](int line, int position) { return selected.count({line, position}) != 0; });
        return map;
    }

    // The fill under a point of a reading's cell: the last rectangle drawn
    // with the null pen that holds the point, or none.
    static std::optional<COLORREF> FillAt(const RecordingDc &dc, QPoint point)
    {
        std::optional<COLORREF> fill;
        for (const DcCall &c : dc.Calls(QStringLiteral("Rectangle"))) {
            // A later rectangle covers an earlier one, so the last match is the visible fill.
            if (c.state.pen.IsNull() &&
                CRect(c.args[0], c.args[1], c.args[2], c.args[3]).PtInRect(point.x(), point.y())) {
                fill = c.state.brush.color;
            }
        }
        return fill;
    }

    QPoint Inside(CorrosionAreaScan &map, int position, int line)
    {
        TReadingHit hit;
        map.PointOfCell(position, line, &hit);
        // Four pixels right of the cell's point, and four pixels down when the Y axis is inverted
        // or up otherwise.
        return QPoint(hit.x + 4, hit.y + (map.Grid().IsYAxisInverted() ? 4 : -4));
    }

    static int TextCount(const RecordingDc &dc, const QString &text)
    {
        int n = 0;
        for (const DcCall &c : dc.Calls(QStringLiteral("DrawText"))) {
            n += c.text == text ? 1 : 0;
        }
        return n;
    }

    std::set<std::pair<int, int>> selected{{2, 0}};
};

} // namespace

TEST_F(CorrosionMap, DrawnCellsAgreeWithTheStyles)
{
    auto map = MakeMap();
    RecordingDc dc;
    map->Draw(&dc, 0, 0, 900, 500);
    TCorrosionParams settings;
    store->GetSettings(&settings);
    for (int line = 0; line < 3; ++line) {
        for (int p = 0; p < 4; ++p) {
            const TCorrosionReading *r = store->GetReading(p, line);
            // The style computed without any drawing is the reference for each cell.
            const TCorrosionCellStyle style = CorrosionCellStyle(r, settings, CorrosionColouring::Continuous, false);
            const auto fill = FillAt(dc, Inside(*map, p, line));
            const std::string where = std::to_string(line) + "/" + std::to_string(p);
            if (style.kind == CorrosionCellKind::Hidden) {
                EXPECT_FALSE(fill.has_value()) << where;
                continue;
            }
            ASSERT_TRUE(fill.has_value()) << where;
            // Commented cells are blended, so only uncommented fills are compared exactly.
            if (r->commentId == 0) {
                EXPECT_EQ(*fill, style.colour) << where;
            }
            if (style.labelled) {
                EXPECT_GE(TextCount(dc, style.Text()), 1) << where;
            }
        }
    }
    // Selected and commented: a quarter of 0x09ECF7; commented only: 60 %.
    EXPECT_EQ(FillAt(dc, Inside(*map, 0, 2)), 0x023B3DU);
    EXPECT_EQ(FillAt(dc, Inside(*map, 1, 2)), 0x058D94U);
    EXPECT_EQ(FillAt(dc, Inside(*map, 3, 1)), 0x000000U); // no value: the background
    // The readings 1000 and 2550 get no text label in this drawing.
    EXPECT_EQ(TextCount(dc, QStringLiteral("2550")) + TextCount(dc, QStringLiteral("1000")), 0);

    // The comment once, black on white, at the first cell that carries it.
    int comments = 0;
    TReadingHit first;
    map->PointOfCell(0, 2, &first);
    for (const DcCall &c : dc.Calls(QStringLiteral("DrawText"))) {
        if (c.text == QStringLiteral("Crack")) {
            ++comments;
            EXPECT_NEAR(c.args[0], first.x, 2);
            EXPECT_EQ(c.state.textColor, 0x000000U);
            EXPECT_EQ(c.state.bkColor, 0xFFFFFFU);
            EXPECT_EQ(c.state.bkMode, OPAQUE);
        }
    }
    EXPECT_EQ(comments, 1);
    EXPECT_EQ(map->Legend().Labels().size(), 9);
}

TEST_F(CorrosionMap, StylesDoNotDependOnWhatWasDrawn)
{
    TCorrosionParams settings;
    store->GetSettings(&settings);
    auto styles = [&] {
        QStringList texts;
        for (int line = 0; line < 3; ++line) {
            for (int p = 0; p < 4; ++p) {
                const TCorrosionReading *r = store->GetReading(p, line);
                const auto s = CorrosionCellStyle(r, settings, CorrosionColouring::Continuous, false);
                // Records text, colour and the reading's own text for every cell, so that any
                // change made by drawing shows up.
                texts << QStringLiteral("%1 %2 %3").arg(s.Text()).arg(s.colour).arg(r->text);
            }
        }
        return texts;
    };
    const QStringList before = styles();
    EXPECT_TRUE(before.contains(QStringLiteral("-450 40703 "))); // 0x009EFF
    for (const bool classified : {false, true}) {
        for (const bool fixed : {false, true}) {
            // A small map, where no label fits, and a large one.
            for (const CRect size : {CRect(0, 0, 160, 120), CRect(0, 0, 1600, 900)}) {
                auto map = MakeMap();
                map->SetClassified(classified);
                map->SetFixedLimits(fixed);
                RecordingDc dc;
                map->Draw(&dc, size.left, size.top, size.right, size.bottom);
                if (size.right == 160) {
                    EXPECT_EQ(TextCount(dc, QStringLiteral("-450")), 0) << "no text fits";
                }
            }
        }
    }
    // Drawing in any mode or at any size leaves every cell's style and text unchanged.
    EXPECT_EQ(styles(), before);
}

TEST_F(CorrosionMap, EndsOfRangeOnKR3500Data)
{
    // After SetKR3500, readings at -1000 and 1000 are labelled with a trailing asterisk.
    SetKR3500();
    Add(0, 4, -1000);
    auto map = MakeMap();
    RecordingDc dc;
    map->Draw(&dc, 0, 0, 1000, 500);
    EXPECT_EQ(TextCount(dc, QStringLiteral("1000*")), 1);
    EXPECT_EQ(TextCount(dc, QStringLiteral("-1000*")), 1);
    EXPECT_EQ(FillAt(dc, Inside(*map, 2, 1)), 0xF7726FU);
    // Line 0 at the bottom.
    EXPECT_FALSE(map->Grid().IsYAxisInverted());
    TReadingHit low, high;
    ASSERT_TRUE(map->PointOfCell(0, 0, &low));
    ASSERT_TRUE(map->PointOfCell(0, 2, &high));
    EXPECT_GT(low.y, high.y);
}

TEST_F(CorrosionMap, TickLabelsThinOutAndChangeDecimals)
{
    // Position 80 at 150 mm spacing reaches 12000 mm, so the 12 m view used below stays within the
    // data.
    Add(0, 80, -100); // room for a 12 m view
    auto map = MakeMap(false);
    RecordingDc dc;
    // Make the axes' outer rectangle exactly 600 pixels wide.
    map->Draw(&dc, 0, 0, 800, 400);
    // The margins around the map area are measured from an 800 px draw, so drawing at 600 + extra
    // makes the map area exactly 600 px, as asserted.
    const int extra = 800 - map->MapArea().Width();
    map->Draw(&dc, 0, 0, 600 + extra, 400);
    ASSERT_EQ(map->MapArea().Width(), 600);

    int width = 600;
    auto labelsAt = [&](double x1, double x2, std::initializer_list<double> values) {
        map->PanZoom()->SetViewX(x1, x2);
        map->Draw(&dc, 0, 0, width + extra, 400);
        QStringList out;
        for (double v : values) {
            QString text = QStringLiteral("formatted");
            // A tick that loses its label comes back with empty text, so the preset word shows
            // that the text was overwritten.
            map->FormatXLabel(nullptr, v, text);
            out << text;
        }
        return out;
    };
    // 40 steps of 300 mm in 600 pixels: every fourth tick keeps its label.
    EXPECT_EQ(labelsAt(0, 12000, {300, 600, 1200, -2400, 3600}),
              QStringList(
                  {QString(), QString(), QStringLiteral("1.2 m"), QStringLiteral("-2.4 m"), QStringLiteral("3.6 m")}));
    width = 1200;
    // Over 3000 mm in 1200 px the label gets two decimals; over 6000 mm, one.
    EXPECT_EQ(labelsAt(0, 3000, {1500}), QStringList(QStringLiteral("1.50 m")));
    EXPECT_EQ(labelsAt(0, 6000, {1500}), QStringList(QStringLiteral("1.5 m")));

    Edit([](TCorrosionParams &p) {
        p.metric = false;
        // Imperial units with a 381 mm line spacing; at 304.8 mm to the foot, 3048 mm formats as
        // 10.00 ft.
        p.gridSpacingY = 381;
    });
    map->Draw(&dc, 0, 0, 1200, 400);
    map->PanZoom()->SetViewY(2900, 3300);
    map->Draw(&dc, 0, 0, 1200, 400);
    QString text;
    map->FormatYLabel(nullptr, 3048, text);
    EXPECT_EQ(text, QStringLiteral("10.00 ft"));
}

TEST_F(CorrosionMap, AxisLabelsNeverOverlap)
{
    // The downward Y axis ends where the X axis starts: their labels meet in
    // the bottom-left corner at many sizes.
    auto map = MakeMap();
    RecordingDc dc(RecordingDc::Metric::Font);
    for (const auto &[width, height] : {std::pair{1000, 300}, {800, 400}, {600, 200}, {1200, 260}, {500, 500}}) {
        dc.Clear();
        map->Draw(&dc, 0, 0, width, height);
        std::vector<TextBox> labels;
        for (const TextBox &t : TextBoxes(dc)) {
            // Only texts ending in " m", the axis labels, are checked for overlap.
            if (t.text.endsWith(QStringLiteral(" m"))) {
                labels.push_back(t);
            }
        }
        EXPECT_GE(labels.size(), 4u) << width << "x" << height;
        EXPECT_EQ(FirstOverlap(labels).toStdString(), "") << width << "x" << height;
    }
}

TEST_F(CorrosionMap, HitTests)
{
    Add(1, 5, -200);
    ASSERT_TRUE(store->SetStoreCurrentLine(1));
    auto map = MakeMap();
    RecordingDc dc;
    map->Draw(&dc, 0, 0, 900, 500);
    const CGraphGrid &grid = map->Grid();

    TReadingHit hit;
    EXPECT_TRUE(map->CellAtPoint(grid.ValueToX(160), grid.ValueToY(160), &hit));
    EXPECT_EQ(hit.position, 1);
    EXPECT_EQ(hit.line, 1);
    EXPECT_EQ(hit.reading, store->GetReading(1, 1));

    // -75 mm lies before position 0; a miss sets the position to -1.
    EXPECT_FALSE(map->CellAtPoint(grid.ValueToX(-75), grid.ValueToY(75), &hit));
    EXPECT_EQ(hit.position, -1);
    for (const double rows : {0.5, 1.5}) {
        // Above the map, even with the current line holding a reading there.
        EXPECT_FALSE(map->CellAtPoint(grid.ValueToX(5 * 150 + 10), grid.ValueToY(-rows * 150), &hit)) << rows;
        EXPECT_FALSE(map->CellAtPoint(grid.ValueToX(10), grid.ValueToY(-rows * 150), &hit)) << rows;
        EXPECT_EQ(hit.reading, nullptr);
    }
    EXPECT_FALSE(map->PointOfCell(9, 0, &hit));
}

TEST_F(CorrosionMap, MaxZoom)
{
    // An empty store gives the minimum zoom of 1 in both directions.
    CorrosionFixture empty;
    CorrosionAreaScan map(empty.store.get());
    int x = 0, y = 0;
    map.GetMaxZoom(&x, &y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    Add(20, 40, -100);
    auto filled = MakeMap();
    filled->GetMaxZoom(&x, &y);
    EXPECT_EQ(x, 20); // (40 x 150 + 0.5) / 300
    EXPECT_EQ(y, 10); // 21 x 150 / 300
}

TEST_F(CorrosionMap, BrokenSpacingsNeitherHangNorDivideByZero)
{
    // Fractional, zero, negative, NaN, infinite and huge spacings; with each of them, drawing,
    // zoom and hit tests must finish within a second, and zoom must stay at least 1.
    for (const double spacing : {0.5, 0.0, -150.0, double(NAN), double(INFINITY), 1e12}) {
        Edit([spacing](TCorrosionParams &p) { p.gridSpacingX = p.gridSpacingY = spacing; });
        for (const bool limit : {false, true}) {
            auto map = MakeMap(limit);
            QElapsedTimer timer;
            timer.start();
            RecordingDc dc;
            map->Draw(&dc, 0, 0, 900, 500);
            int x = 0, y = 0;
            map->GetMaxZoom(&x, &y);
            TReadingHit hit;
            map->CellAtPoint(100, 100, &hit);
            EXPECT_LT(timer.elapsed(), 1000) << spacing;
            EXPECT_GE(x, 1);
            EXPECT_GE(y, 1);
        }
    }
}

TEST_F(CorrosionMap, CopyNeedsPixels)
{
    auto map = MakeMap();
    RecordingDc dc;
    map->Draw(&dc, 0, 0, 900, 500);
    QImage out;
    // A RecordingDc holds no pixels, and a null device context fails as well.
    EXPECT_FALSE(map->CopyPlotToBitmap(&dc, &out, 0, 0));
    EXPECT_FALSE(map->CopyPlotToBitmap(nullptr, &out, 0, 0));
    QImage image(900, 500, QImage::Format_RGB32);
    QtDc qdc(image);
    map->Draw(&qdc, 0, 0, 900, 500);
    ASSERT_TRUE(map->CopyPlotToBitmap(&qdc, &out, 0, 0));
    CRect plot;
    map->GetPlotRect(&plot);
    // The copy has the plot rectangle's size.
    EXPECT_EQ(out.size(), QSize(plot.Width(), plot.Height()));
}

TEST_F(CorrosionMap, SmallMovesDoNotPan)
{
    auto map = MakeMap(false);
    RecordingDc dc;
    map->Draw(&dc, 0, 0, 900, 500);
    CRect plot;
    map->GetPlotRect(&plot);
    const int x = (plot.left + plot.right) / 2;
    const int y = (plot.top + plot.bottom) / 2;
    double x1 = 0, x2 = 0;
    map->PanZoom()->GetViewX(&x1, &x2);
    // A press inside the map area is accepted and starts a drag.
    EXPECT_TRUE(map->OnMouseDown(x, y));
    // An 8 px drag leaves the view where it was, while the 60 px move below pans it.
    map->OnMouseMove(x + 8, y - 8);
    double a = 0, b = 0;
    map->PanZoom()->GetViewX(&a, &b);
    EXPECT_EQ(a, x1);
    map->OnMouseMove(x + 60, y);
    map->PanZoom()->GetViewX(&a, &b);
    EXPECT_NE(a, x1);
    map->OnMouseUp(x, y, x + 60, y);
    EXPECT_FALSE(map->OnMouseDown(2, 2)); // outside the map area
}

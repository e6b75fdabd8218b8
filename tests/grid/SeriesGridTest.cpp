/*
 * Builds a cover document with one series, puts a series cell in the third row of a two-column
 * grid, and drives that cell through real paints on the offscreen window. The test checks that
 * expanding the row grows its height in fixed steps across repaints. It then checks that the
 * opened cell registers the expected hot-spot codes, draws its view and captions, renders to an
 * image and prints to a one-page PDF. Finally it checks that collapsing shrinks the row in the
 * same steps. The three panels are local Panel objects that report a fixed size.
 */
#include "SpyViews.h"

#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "grid/GridCellSeries.h"
#include "grid/GridCtrl.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

namespace {

// Reports the same size whether measuring or painting, so layout sees identical sizes on both
// passes; when painting it fills a rectangle inset by 4 pixels on the right and bottom.
struct Panel : ISeriesPanel
{
    explicit Panel(QSize size) : size(size) {}
    QSize Paint(CGridCellSeries &, Dc *dc, int x, int y, int, bool measureOnly) override
    {
        if (!measureOnly) {
            dc->FillSolidRect(CRect(x, y, x + size.width() - 4, y + size.height() - 4), RGB(255, 240, 200));
        }
        return size;
    }
    QSize size;
};

// Series cells in their detail rows of a grid on the offscreen platform:
// the rows open and close one step per paint, the cell shows its header
// band, zoom selectors, view and captions, and the grid prints and renders.
TEST(SeriesGridTest, DetailRowsOpenShowTheSeriesAndPrint)
{
    // Three lines of 120 readings each, spaced 30 apart; cover values cycle through 180..479, e.g.
    // p = 25 gives 325 % 300 = 25, so 205.
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCover);
    CCovermeterData *cover = series->Cover();
    cover->SetMeasurementMode(2);
    TCoverReading reading;
    reading.barState = BarStatePeak;
    for (int line = 0; line < 3; ++line) {
        for (int p = 0; p < 120; ++p) {
            reading.cover = static_cast<std::uint16_t>(180 + (p * 13) % 300);
            cover->InsertReading(line, p * 30, reading);
        }
    }
    CDeviceDoc doc;
    auto folder = std::make_unique<CDeviceData>();
    folder->AppendSeries(std::move(series));
    // The raw pointer is read before folder is handed to AddFolder, so SetCurrentFolder does not
    // depend on what AddFolder leaves in folder.
    CDeviceData *raw = folder.get();
    doc.AddFolder(QStringLiteral("\\"), folder);
    doc.SetCurrentFolder(raw, QStringLiteral("\\"), true);

    SpyFactory views;
    Panel stats{QSize(200, 150)};
    Panel spacing{QSize(180, 150)};
    Panel settings{QSize(300, 400)};
    GridCtrl grid;
    grid.resize(1100, 700);
    grid.SetColumnCount(2);
    grid.SetRowCount(3);
    grid.SetFixedRowCount(1);
    grid.SetColumnWidth(0, 40);
    grid.SetColumnWidth(1, 1000);
    grid.SetItemText(0, 1, QStringLiteral("Series"));
    grid.SetItemText(1, 1, QStringLiteral("Series 1"));
    // The cell factory is given the spy factory, so the cell's views are SpyView objects that the
    // static_cast further down relies on.
    grid.SetCellType(2, 1, [&] { return std::make_unique<CGridCellSeries>(nullptr, &views); });
    auto *cell = dynamic_cast<CGridCellSeries *>(grid.GetCell(2, 1));
    ASSERT_NE(cell, nullptr);
    cell->SetSeries(&doc, 0);
    cell->SetPanel(CGridCellSeries::Panel::Statistics, &stats);
    cell->SetPanel(CGridCellSeries::Panel::Spacing, &spacing);
    cell->SetPanel(CGridCellSeries::Panel::Settings, &settings);
    // Height 0 makes the detail row start closed, so the opening sequence below starts from zero.
    grid.SetRowHeight(2, 0);
    grid.show();
    // Without an exposed window the synchronous repaints below might not paint, and the row
    // heights would never change.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));

    // Repaints six times, synchronously, and records the height of row 2 after each paint, so each
    // entry is one step of the animation.
    auto paintSteps = [&] {
        std::vector<int> heights;
        for (int i = 0; i < 6; ++i) {
            grid.viewport()->repaint();
            heights.push_back(grid.GetRowHeight(2));
        }
        return heights;
    };
    cell->ExpandRow(false);
    const std::vector<int> opening = paintSteps();
    // The wanted height is read after the row has opened. Together with the expected steps, it
    // must lie above 802 and no more than 1202.
    const int full = cell->WantedHeight();
    ASSERT_GT(full, 800);
    // The first paint gives the row its first 2 pixels; each one after
    // draws the cell and opens the row by a step.
    EXPECT_EQ(opening, (std::vector<int>{2, 402, 802, full, full, full}));
    EXPECT_TRUE(cell->IsExpanded());

    // Header band, zoom selectors, view and scrolling captions.
    std::set<int> codes;
    // Samples every third pixel of the opened cell across the 1000-pixel column and collects each
    // hot-spot code hit, without asking for the first output.
    for (int y = 0; y < full; y += 3) {
        for (int x = 0; x < 1000; x += 3) {
            int code = 0;
            if (cell->HotSpots().HitTest(x, y, nullptr, &code)) {
                codes.insert(code);
            }
        }
    }
    // View link, splitter, plot area, scroll thumb and the track right of it.
    for (int code : {2, 33, 36, 28, 30}) {
        EXPECT_TRUE(codes.count(code)) << code;
    }
    EXPECT_NE(cell->ZoomX(), nullptr);
    EXPECT_NE(cell->ZoomY(), nullptr);
    const auto *view = static_cast<const SpyView *>(cell->CurrentEntry()->view);
    ASSERT_FALSE(view->draws.empty());
    // A width above 500 shows the view was given most of the 1000-pixel column rather than a
    // narrow strip.
    EXPECT_GT(view->draws.back().Width(), 500);
    EXPECT_TRUE(cell->CaptionsScroll());
    EXPECT_EQ(cell->Captions().positions.front(), QStringLiteral("L: 1"));

    const QImage image = grid.RenderToImage();
    ASSERT_FALSE(image.isNull());
    // Rows 0 and 1 are expected at 22 pixels each, plus the opened row; e.g. a full height of 850
    // gives an image 894 high.
    EXPECT_EQ(image.height(), 22 * 2 + full);
    // The image is only written to the system temp directory for inspection; nothing reads it
    // back.
    image.save(QDir::temp().filePath(QStringLiteral("series-grid.png")));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("series.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(grid.Print(printer, GridPrintHeader{}));
    QProcess info;
    // Needs the pdfinfo tool on the PATH and waits up to 10 seconds for it. A "Pages: 1" line
    // means the whole grid printed on a single page.
    info.start(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_TRUE(info.waitForFinished(10000));
    EXPECT_TRUE(
        QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));

    cell->CollapseRow(false);
    const std::vector<int> closing = paintSteps();
    // Closing moves 400 pixels per paint and then drops straight to 0 once at most 400 remain;
    // e.g. a full height of 1000 gives 600, 200, 0.
    EXPECT_EQ(closing, (std::vector<int>{full - 400, full - 800, 0, 0, 0, 0}));
    EXPECT_FALSE(cell->IsExpanded());
}

} // namespace

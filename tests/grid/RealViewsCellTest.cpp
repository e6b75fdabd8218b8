/*
 * Builds a series cell over a cover or a corrosion series with the real views, draws it into
 * images and checks the views it creates, the slider hot spots of the line view's legend in
 * signal-strength display, and that a unit switch reaches the views. ScannedLines supplies the
 * cover data. Render draws a cell twice, the second time at the height the cell wants after the
 * first draw. FixedPanel fills the settings panel with a fixed square. When KV_RENDER_DIR is set,
 * the rendered images are also saved there as PNG files.
 */
#include "SeriesProject.h"

#include "data/CorrosionData.h"
#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "grid/GridCellSeries.h"
#include "platform/draw/QtDc.h"
#include "views/AreaScanView.h"
#include "views/CorrCumulativeDistView.h"
#include "views/CorrDistributionView.h"
#include "views/CorrosionAreaScan.h"
#include "views/CrossScanView.h"
#include "views/LineScanView.h"
#include "views/SignalView.h"
#include "views/SnapshotStatView.h"
#include "views/SnapshotView.h"
#include "views/StatisticalView.h"

#include <QDir>
#include <QImage>

#include <cmath>

#include <gtest/gtest.h>

namespace {

// Always reports 300 by 300 pixels; it paints only when measureOnly is false, and then only a 296
// pixel square in its colour, so the right and bottom four pixels stay unpainted.
struct FixedPanel : ISeriesPanel
{
    QSize Paint(CGridCellSeries &, Dc *dc, int x, int y, int, bool measureOnly) override
    {
        if (!measureOnly) {
            dc->FillSolidRect(CRect(x, y, x + 296, y + 296), RGB(255, 240, 200));
        }
        return QSize(300, 300);
    }
};

// Three lines of 200 cover readings each, 10 apart (positions 0 to 1990), plus four snapshots per
// line at 100, 500, 900 and 1300.
std::unique_ptr<TMeasSeries> ScannedLines()
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCover);
    CCovermeterData *cover = series->Cover();
    cover->SetMeasurementMode(2);
    for (int line = 0; line < 3; ++line) {
        for (int i = 0; i < 200; ++i) {
            TCoverReading reading;
            // Every 25th reading from i = 12 on (12, 37, 62, ...) is a peak; all others get bar
            // state 1.
            reading.barState = i % 25 == 12 ? BarStatePeak : 1;
            reading.cover = static_cast<std::uint16_t>(250 + 60 * std::sin(i / 20.0 + line));
            reading.signal1 = static_cast<float>(40 + 30 * std::cos(i * 0.25));
            reading.signal2 = reading.signal1 * 0.8f;
            cover->InsertReading(line, i * 10, reading);
        }
        for (int s = 0; s < 4; ++s) {
            TSnapshotReading snapshot;
            snapshot.cover = static_cast<std::uint16_t>(220 + 40 * s + line);
            snapshot.diameter = 16;
            cover->InsertSnapshot(line, 100 + 400 * s, snapshot);
        }
    }
    return series;
}

// Draws the cell into a white image of its wanted height.
QImage Render(CGridCellSeries &cell, int width)
{
    // The first draw goes into a throwaway 100 pixel probe, so WantedHeight is read only after the
    // cell has been drawn once at this width.
    QImage probe(width, 100, QImage::Format_RGB32);
    {
        QtDc dc(probe);
        cell.Draw(&dc, 1, 1, CRect(0, 0, width, 100));
    }
    QImage image(width, cell.WantedHeight(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QtDc dc(image);
    cell.Draw(&dc, 1, 1, CRect(0, 0, width, cell.WantedHeight()));
    return image;
}

} // namespace

// The cell with the real cover views in signal-strength display: the
// legend of the line view carries the sharpen box and the two sliders.
TEST(RealViewsCellTest, LineViewInSignalStrengthShowsItsControls)
{
    Project project(ScannedLines());
    CGridCellSeries cell;
    cell.SetSeries(&project.doc, 0);
    FixedPanel settings;
    cell.SetPanel(CGridCellSeries::Panel::Settings, &settings);
    // Rendered once before CurrentEntry is read; the assertion below requires the current entry to
    // have a view by then.
    Render(cell, 1000);
    CBaseView *view = cell.CurrentEntry()->view;
    ASSERT_NE(view, nullptr);
    // Mode 2 is the signal-strength display; the cell is rendered again so the legend rectangle
    // and the hot spots reflect it.
    view->SetDisplayMode(2);
    const QImage image = Render(cell, 1000);
    CRect legend;
    view->GetLegendRect(&legend);
    ASSERT_FALSE(legend.IsRectEmpty());
    // Returns the second id of the hot spot hit at (x, y), or 0 when nothing is hit.
    auto codeAt = [&](int x, int y) {
        int second = 0;
        return cell.HotSpots().HitTestId(0, x, y, nullptr, &second) ? second : 0;
    };
    bool offset = false;
    bool gain = false;
    for (int y = legend.top; y < legend.bottom; ++y) {
        // The scan runs 48 pixels past the legend's right edge, so hot spots reaching beyond the
        // legend are found too; 26 and 27 are the codes the test expects for the offset and gain
        // sliders.
        for (int x = legend.left; x < legend.right + 48; ++x) {
            offset = offset || codeAt(x, y) == 26;
            gain = gain || codeAt(x, y) == 27;
        }
    }
    EXPECT_TRUE(offset && gain);
    if (const QByteArray dir = qgetenv("KV_RENDER_DIR"); !dir.isEmpty()) {
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("series-cell-signal.png")));
        // The second saved image shows the cell after switching the current view of series 0 to
        // entry 1.
        project.Folder().SetCurrentView(0, 1);
        Render(cell, 1000).save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("series-cell-single.png")));
    }
}

// A cell made without a factory gets the series' own views, each of the
// class its entry names; the three maps differ only in their colouring.
TEST(RealViewsCellTest, CellsGetTheSeriesOwnViewsByDefault)
{
    using K = SeriesViewKind;
    // A templated lambda, so each call names its view class explicitly through operator()<View>.
    auto isA = []<class View>(const CViewInfo &entry) { return dynamic_cast<View *>(entry.view) != nullptr; };
    // Yields -1 for any entry whose view is not a CorrosionAreaScan.
    auto colouring = [](const CViewInfo &entry) {
        auto *map = dynamic_cast<CorrosionAreaScan *>(entry.view);
        return map != nullptr ? static_cast<int>(map->Colouring()) : -1;
    };
    {
        Project project(ScannedLines());
        CGridCellSeries cell;
        cell.SetSeries(&project.doc, 0);
        Render(cell, 1000);
        const auto &entries = cell.Views().Entries();
        // A cover series lists four views in this order; the area, cross and snapshot statistics
        // views are reached by kind instead.
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_TRUE(isA.operator()<CLineScanView>(entries[0]));
        EXPECT_TRUE(isA.operator()<CSignalView>(entries[1]));
        EXPECT_TRUE(isA.operator()<CStatisticalView>(entries[2]));
        EXPECT_TRUE(isA.operator()<CSnapshotView>(entries[3]));
        EXPECT_TRUE(dynamic_cast<CAreaScanView *>(cell.Views().View(K::Area)) != nullptr);
        EXPECT_TRUE(dynamic_cast<CCrossScanView *>(cell.Views().View(K::Cross)) != nullptr);
        EXPECT_TRUE(dynamic_cast<CSnapshotStatView *>(cell.Views().View(K::SnapshotStatistics)) != nullptr);
    }
    auto corrosion = std::make_unique<TMeasSeries>(TMeasSeries::KindCorrosion);
    corrosion->Corrosion()->SetMeasurementMode(5);
    for (int line = 0; line < 3; ++line) {
        for (int position = 0; position < 5; ++position) {
            auto reading = std::make_unique<TCorrosionReading>();
            reading->potential = -100 * line - 20 * position;
            corrosion->Corrosion()->AddReading(std::move(reading), position, false, line, 0, true, true);
        }
    }
    Project project(std::move(corrosion));
    CGridCellSeries cell;
    cell.SetSeries(&project.doc, 0);
    FixedPanel settings;
    cell.SetPanel(CGridCellSeries::Panel::Settings, &settings);
    const QImage image = Render(cell, 1000);
    const auto &entries = cell.Views().Entries();
    // A corrosion series lists three area-scan maps, told apart only by their colouring, followed
    // by the distribution and cumulative views.
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(colouring(entries[0]), static_cast<int>(CorrosionColouring::Continuous));
    EXPECT_EQ(colouring(entries[1]), static_cast<int>(CorrosionColouring::Chipping));
    EXPECT_EQ(colouring(entries[2]), static_cast<int>(CorrosionColouring::ChippingAstm));
    EXPECT_TRUE(isA.operator()<CCorrDistributionView>(entries[3]));
    EXPECT_TRUE(isA.operator()<CCorrCumulativeDistView>(entries[4]));
    if (const QByteArray dir = qgetenv("KV_RENDER_DIR"); !dir.isEmpty()) {
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("series-cell-corrosion.png")));
    }
}

// Switching the unit system hands every cover view its new units and leaves
// the signal view's curve as it was.
TEST(RealViewsCellTest, UnitSwitchReachesTheViewsAndKeepsTheCurve)
{
    Project project(ScannedLines());
    // Entry 1 is made current so CurrentEntry below yields the signal view.
    project.Folder().SetCurrentView(0, 1);
    CGridCellSeries cell;
    cell.SetSeries(&project.doc, 0);
    Render(cell, 1000);
    auto *signal = dynamic_cast<CSignalView *>(cell.CurrentEntry()->view);
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(signal->Grid().Params().xUnit, QStringLiteral(" m"));
    // Curve mode 2 is set before the unit switch and is expected to survive it.
    signal->SetCurveMode(2, true);
    project.Folder().SetUnit(0, 2);
    // Drawn again so the views are checked after the cell has run with the new unit.
    Render(cell, 1000);
    EXPECT_EQ(signal->GetCurveMode(), 2);
    EXPECT_EQ(signal->Grid().Params().xUnit, QStringLiteral(" ft"));
}

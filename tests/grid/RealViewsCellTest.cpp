#include "SeriesProject.h"

#include "data/CovermeterData.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "grid/GridCellSeries.h"
#include "platform/draw/QtDc.h"
#include "views/AreaScanView.h"
#include "views/CovermeterStore.h"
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

// The cover views themselves, each on a store adapter of the series.
class CoverViews : public CSeriesViewFactory
{
public:
    std::unique_ptr<CBaseView> Create(SeriesViewKind kind, TMeasSeries &series) override
    {
        if (series.Cover() == nullptr) {
            return nullptr;
        }
        stores.push_back(std::make_unique<CCovermeterStore>(series.Cover()));
        ICoverStore *store = stores.back().get();
        switch (kind) {
        case SeriesViewKind::Signal: return std::make_unique<CSignalView>(store);
        case SeriesViewKind::Line: return std::make_unique<CLineScanView>(store);
        case SeriesViewKind::Cross: return std::make_unique<CCrossScanView>(store);
        case SeriesViewKind::Area: return std::make_unique<CAreaScanView>(store);
        case SeriesViewKind::Snapshot: return std::make_unique<CSnapshotView>(store);
        case SeriesViewKind::Statistics: return std::make_unique<CStatisticalView>(store);
        case SeriesViewKind::SnapshotStatistics: return std::make_unique<CSnapshotStatView>(store);
        default: return nullptr;
        }
    }
    std::vector<std::unique_ptr<CCovermeterStore>> stores;
};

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

std::unique_ptr<TMeasSeries> ScannedLines()
{
    auto series = std::make_unique<TMeasSeries>(TMeasSeries::KindCover);
    CCovermeterData *cover = series->Cover();
    cover->SetMeasurementMode(2);
    for (int line = 0; line < 3; ++line) {
        for (int i = 0; i < 200; ++i) {
            TCoverReading reading;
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
    CoverViews factory;
    CGridCellSeries cell(nullptr, &factory);
    cell.SetSeries(&project.doc, 0);
    FixedPanel settings;
    cell.SetPanel(CGridCellSeries::Panel::Settings, &settings);
    Render(cell, 1000);
    CBaseView *view = cell.CurrentEntry()->view;
    ASSERT_NE(view, nullptr);
    view->SetDisplayMode(2);
    const QImage image = Render(cell, 1000);
    CRect legend;
    view->GetLegendRect(&legend);
    ASSERT_FALSE(legend.IsRectEmpty());
    auto codeAt = [&](int x, int y) {
        int second = 0;
        return cell.HotSpots().HitTestId(0, x, y, nullptr, &second) ? second : 0;
    };
    bool offset = false;
    bool gain = false;
    for (int y = legend.top; y < legend.bottom; ++y) {
        for (int x = legend.left; x < legend.right + 48; ++x) {
            offset = offset || codeAt(x, y) == 26;
            gain = gain || codeAt(x, y) == 27;
        }
    }
    EXPECT_TRUE(offset && gain);
    if (const QByteArray dir = qgetenv("KV_RENDER_DIR"); !dir.isEmpty()) {
        image.save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("series-cell-signal.png")));
        project.Folder().SetCurrentView(0, 1);
        Render(cell, 1000).save(QDir(QString::fromLocal8Bit(dir)).filePath(QStringLiteral("series-cell-single.png")));
    }
}

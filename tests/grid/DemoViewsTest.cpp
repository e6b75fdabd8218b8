#include "data/CorrosionData.h"
#include "data/CorrosionSettings.h"
#include "data/DeviceData.h"
#include "data/DeviceDoc.h"
#include "data/MeasSeries.h"
#include "grid/CorrMerge.h"
#include "grid/GridCellSeries.h"
#include "platform/StringTable.h"
#include "platform/draw/QtDc.h"
#include "streams/StreamTable.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QProcess>

#include <map>
#include <set>

namespace {

// The demo project as `scripts/run --demo` writes it.
QString WriteDemo()
{
    const QString out = KvTest::NewTempFolder(QStringLiteral("demo"));
    QProcess tool;
    tool.start(QStringLiteral(KV_MAKE_DEMO_PROGRAM), {QStringLiteral("--out"), out});
    EXPECT_TRUE(tool.waitForFinished(60000));
    EXPECT_EQ(tool.exitCode(), 0);
    return out + QStringLiteral("/Demo.zvm");
}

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

// The share of the plot's pixels in colours other than its two commonest
// (the background and the grid lines): what the view drew of its data or
// of a note that it has none.
double DrawnShare(const QImage &image, const CRect &plot)
{
    std::map<QRgb, int> counts;
    int total = 0;
    for (int y = std::max(plot.top, 0); y < std::min(plot.bottom, image.height()); ++y) {
        for (int x = std::max(plot.left, 0); x < std::min(plot.right, image.width()); ++x) {
            ++counts[image.pixel(x, y)];
            ++total;
        }
    }
    std::vector<int> sorted;
    for (const auto &[colour, count] : counts) {
        sorted.push_back(count);
    }
    std::sort(sorted.rbegin(), sorted.rend());
    int rest = total;
    for (std::size_t i = 0; i < std::min<std::size_t>(2, sorted.size()); ++i) {
        rest -= sorted[i];
    }
    return total > 0 ? static_cast<double>(rest) / total : 0.0;
}

class DemoViewsTest : public ::testing::Test
{
protected:
    void SetUp() override { StreamIO::InitStreamIO(); }
    void TearDown() override
    {
        doc.Clear();
        StreamIO::ShutdownStreamIO();
    }
    CDeviceDoc doc;
};

// Every view of every demo series shows something in its plot: no black
// box, no empty frame.
TEST_F(DemoViewsTest, EveryViewOfEveryDemoSeriesDrawsInItsPlot)
{
    ASSERT_TRUE(doc.OpenProject(WriteDemo(), false));
    const QByteArray renderDir = qgetenv("KV_RENDER_DIR");
    int views = 0;
    for (const auto &[key, folderPtr] : doc.GetFolders()) {
        CDeviceData *folder = folderPtr.get();
        doc.SetCurrentFolder(folder, key, true);
        for (int i = 0; i < folder->GetSeriesCount(); ++i) {
            const QString name = folder->GetSeries(i)->name;
            CGridCellSeries cell;
            cell.SetSeries(&doc, i);
            Render(cell, 1000);
            const std::size_t count = cell.Views().Entries().size();
            ASSERT_GE(count, 2u) << name.toStdString();
            for (std::size_t v = 0; v < count; ++v) {
                folder->SetCurrentView(i, static_cast<std::uint8_t>(v));
                const QImage image = Render(cell, 1000);
                const CViewInfo *entry = cell.CurrentEntry();
                ASSERT_NE(entry, nullptr);
                ASSERT_NE(entry->view, nullptr);
                CRect plot;
                entry->view->GetPlotRect(&plot);
                SCOPED_TRACE(name.toStdString() + " / " + entry->title.toStdString());
                ASSERT_GT(plot.Width(), 100);
                ASSERT_GT(plot.Height(), 60);
                EXPECT_GT(DrawnShare(image, plot), 0.003);
                if (!renderDir.isEmpty()) {
                    image.save(QDir(QString::fromLocal8Bit(renderDir))
                                   .filePath(QStringLiteral("demo-%1-%2.png").arg(name).arg(v).replace(u' ', u'_')));
                }
                ++views;
            }
        }
    }
    EXPECT_GT(views, 40);
}

// The two parts of the demo's deck lie on one grid: placed side by side
// they merge into one map holding both.
TEST_F(DemoViewsTest, TheDeckPartsMerge)
{
    ASSERT_TRUE(doc.OpenProject(WriteDemo(), false));
    CDeviceData *deck = doc.LookupFolder(QStringLiteral("\\Bridge\\Deck\\"));
    ASSERT_NE(deck, nullptr);
    ASSERT_EQ(deck->GetSeriesCount(), 2);
    CCorrosionData *west = deck->GetSeries(0)->Corrosion();
    CCorrosionData *east = deck->GetSeries(1)->Corrosion();
    ASSERT_TRUE(west != nullptr && east != nullptr);
    const int all = CCorrosionData::AllLines;
    const int before = west->GetReadingCount(all) + east->GetReadingCount(all);

    CCorrosionSettings settings(west, 0);
    settings.SetUnitSystem(0);
    const double width = 16 * settings.GetGridSpacing(0) / 1000.0;
    using namespace CorrMerge;
    const TStepResult result = ApplyStep(*west, *east, {QString::number(width), QStringLiteral("0"), 0, 0, false}, {});
    ASSERT_EQ(result.outcome, EStepOutcome::Built) << ToNumber(result.message);
    // Side by side: every reading of both parts is kept, none overlaps.
    EXPECT_GE(west->GetReadingCount(all), before);
}

// The titles of the tips over the cell's header band and the view's right
// edge, where its picture buttons sit.
std::set<QString> TipTitles(const CGridCellSeries &cell, int width)
{
    std::set<QString> titles;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < width; ++x) {
            CRect rect;
            QString title;
            QString text;
            if (cell.GetHotRect(x, y, &rect, &title, &text) && !title.isEmpty()) {
                EXPECT_FALSE(text.isEmpty()) << title.toStdString();
                titles.insert(title);
            }
        }
    }
    return titles;
}

// Every picture button of a series names its command in a tip: the zoom
// boxes and the zoom reset of a cover scan, the range switch and the merge
// step of a corrosion distribution.
TEST_F(DemoViewsTest, PictureButtonsNameTheirCommandsInTips)
{
    ASSERT_TRUE(doc.OpenProject(WriteDemo(), false));
    CDeviceData *root = doc.LookupFolder(QStringLiteral("\\"));
    ASSERT_NE(root, nullptr);
    doc.SetCurrentFolder(root, QStringLiteral("\\"), true);
    int floor = -1;
    int parking = -1;
    for (int i = 0; i < root->GetSeriesCount(); ++i) {
        floor = root->GetSeries(i)->name == u"Floor" ? i : floor;
        parking = root->GetSeries(i)->name == u"Parking" ? i : parking;
    }
    ASSERT_GE(floor, 0);
    ASSERT_GE(parking, 0);
    const auto title = [](StringId id) { return LoadResString(id); };

    root->SetZoomX(floor, 2);
    CGridCellSeries cover;
    cover.SetSeries(&doc, floor);
    Render(cover, 1000);
    const std::set<QString> coverTips = TipTitles(cover, 1000);
    for (const StringId id : {IdsTipResetZoom, IdsTipZoomX, IdsTipZoomY}) {
        EXPECT_EQ(coverTips.count(title(id)), 1u) << title(id).toStdString();
    }

    root->SetCurrentView(parking, 3); // the distribution
    CGridCellSeries corrosion;
    corrosion.SetSeries(&doc, parking);
    Render(corrosion, 1000);
    ASSERT_TRUE(corrosion.CurrentEntry() != nullptr && corrosion.CurrentEntry()->hasRangeToggle);
    const std::set<QString> corrosionTips = TipTitles(corrosion, 1000);
    for (const StringId id : {IdsTipRange, IdsTipMerge}) {
        EXPECT_EQ(corrosionTips.count(title(id)), 1u) << title(id).toStdString();
    }
}

} // namespace

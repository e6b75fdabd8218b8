#include "app/DxfExportWiring.h"
#include "data/DocumentHooks.h"
#include "grid/GridCellDetailGripper.h"
#include "grid/GridCtrl.h"
#include "grid/TabGrid.h"
#include "platform/UiHooks.h"
#include "tests/grid/ListFixture.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QFile>

TEST(DxfExportWiring, ExportCommandOfThePageWritesTheCorrosionSeriesAndOpensItsRow)
{
    CDeviceDoc doc;
    std::vector<std::unique_ptr<TMeasSeries>> series;
    series.push_back(KvTest::CoverSeries(QStringLiteral("Deck")));
    series.push_back(KvTest::CorrosionSeries(QStringLiteral("Wall")));
    KvTest::FillDocument(doc, std::move(series));
    CTabGrid page(nullptr, &doc);
    doc.UpdateAllViews(nullptr, -1);

    EXPECT_EQ(page.OnExportDxf(), 1) << "nothing installed";
    const auto keptExport = CTabGrid::DxfExportSlot().Keep();
    InstallDxfExport();

    const QString path = KvTest::NewTempFolder(QStringLiteral("wiring")) + QStringLiteral("/Wall.dxf");
    std::vector<StringId> shown;
    const auto boxes = MessageBoxSlot().Override([&](const MessageBoxRequest &box) {
        shown.push_back(box.stringId);
        return 1;
    });
    DocumentHooks hooks;
    hooks.saveFileDialog = [&](const QString &, const QString &, const QString &) { return path; };
    const auto scripted = DocumentHooksSlot().Override(std::move(hooks));

    page.Grid()->SelectAllCells();
    EXPECT_EQ(page.OnExportDxf(), 0);
    EXPECT_EQ(shown, std::vector<StringId>{IdsNonCorrosionDataAmong});
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(doc.GetCurrentFolder()->IsExpanded(1));
    EXPECT_FALSE(doc.GetCurrentFolder()->IsExpanded(0));
    auto *gripper = dynamic_cast<CGridCellDetailGripper *>(page.Grid()->GetCell(3, 0));
    ASSERT_NE(gripper, nullptr);
    EXPECT_TRUE(gripper->IsExpanded());
}
